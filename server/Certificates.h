#pragma once
// A private certificate authority and a server certificate for 127.0.0.1 and localhost, made on
// the machine that runs the server (never committed). Clients trust the CA file as a setting.

#include <string>

namespace tiko::server {

struct CertificateFiles {
  std::string caCertificate;  // PEM, the file clients trust
  std::string serverCertificate;
  std::string serverKey;
};

// The three files in a folder; made there when the folder is missing or empty. Anything else in
// its place (a file, a link, a folder with other files) is left as it is and raises IoError;
// a failed step raises InvalidOperation.
CertificateFiles EnsureCertificates(const std::string& folder);

}  // namespace tiko::server
