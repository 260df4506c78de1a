/*
 * Initialises curl once per process and puts the common options on an easy handle, which the
 * callers then extend with limits and callbacks of their own.
 */
#include "engine/web/SecureTransfer.h"

#include <curl/curl.h>

#include <mutex>

namespace engine {

void InitialiseTransfers() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ConfigureSecureTransfer(void* handle, const std::string& url, const std::string& caFile) {
  CURL* easy = static_cast<CURL*>(handle);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  // A 3xx answer therefore ends as a normal transfer, and the callers judge it by its status.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
}

}  // namespace engine
