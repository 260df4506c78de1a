#pragma once
// The transfer options every web request of the engine shares: https only, TLS verified against
// the trusted CA file ("" = the system's), redirects never followed, no signals.

#include <string>

namespace engine {

// Sets up the client library once per process, before the first handle is made.
void InitialiseTransfers();
// easy is a CURL* handle.
void ConfigureSecureTransfer(void* easy, const std::string& url, const std::string& caFile);

}  // namespace engine
