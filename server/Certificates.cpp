#include "server/Certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/Errors.h"

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Require(bool ok, const char* what) {
  if (!ok) throw InvalidOperation(std::string("Certificate step failed: ") + what);
}

Key MakeKey() {
  Key key(EVP_RSA_gen(2048));
  Require(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Require(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

Cert MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                     bool authority) {
  Cert cert(X509_new());
  Require(cert != nullptr, "certificate");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (authority) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  Require(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

// Certificates are public; the private key is readable by its owner only (mode 0600 from the
// first byte, never widened after the fact).
template <class WriteFn>
void WritePem(const std::string& path, mode_t mode, WriteFn write) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
  if (!file) {
    if (descriptor >= 0) ::close(descriptor);
    throw IoError(path, "Cannot create file");
  }
  bool ok = write(file) == 1;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) throw IoError(path, "Cannot write PEM");
}

CertificateFiles FilesIn(const std::string& folder) {
  return {folder + "/ca.pem", folder + "/server.pem", folder + "/server-key.pem"};
}

void WriteNewSet(const CertificateFiles& files) {
  Key caKey = MakeKey();
  Cert ca = MakeCertificate(caKey.get(), "Stand-in server test CA", nullptr, nullptr, 1, true);
  Key serverKey = MakeKey();
  Cert server = MakeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), 2, false);
  WritePem(files.caCertificate, 0644, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
  WritePem(files.serverCertificate, 0644, [&](FILE* f) { return PEM_write_X509(f, server.get()); });
  WritePem(files.serverKey, 0600,
           [&](FILE* f) { return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

bool Complete(const CertificateFiles& files) {
  return fs::exists(files.caCertificate) && fs::exists(files.serverCertificate) && fs::exists(files.serverKey);
}

// The folder is ours to fill only when it is missing or an empty folder: a file, a link or a folder
// holding anything else belongs to someone and stays as it is.
void RequireFreePlace(const std::string& folder) {
  std::error_code error;
  auto status = fs::symlink_status(folder, error);
  if (status.type() == fs::file_type::not_found) return;
  if (status.type() != fs::file_type::directory)
    throw IoError(folder, "Not a certificate folder (something else is there)");
  if (!fs::is_empty(folder, error) || error)
    throw IoError(folder, "The certificate folder holds other files and no complete certificate set");
}

}  // namespace

CertificateFiles EnsureCertificates(const std::string& folder) {
  CertificateFiles files = FilesIn(folder);
  if (Complete(files)) return files;
  RequireFreePlace(folder);
  // Made in a private folder and renamed into place, so parallel test processes never see half a set.
  std::string staging = folder + ".staging-" + std::to_string(::getpid());
  std::error_code error;
  fs::remove_all(staging, error);
  fs::create_directories(staging, error);
  if (error) throw IoError(staging, error.message());
  try {
    WriteNewSet(FilesIn(staging));
  } catch (...) {
    fs::remove_all(staging, error);
    throw;
  }
  // rename(2) replaces a missing name or an empty folder and nothing else: a file put there in the
  // meantime, or a complete set another process renamed first, makes it fail and stays untouched.
  fs::rename(staging, folder, error);
  if (!error) return files;
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  if (Complete(files)) return files;  // another process won the race; its set is complete
  throw IoError(folder, "Cannot put the certificate folder in place (" + error.message() + ")");
}

}  // namespace tiko::server
