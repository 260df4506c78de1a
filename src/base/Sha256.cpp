/*
 * Computes SHA-256 digests through OpenSSL's EVP interface and writes them as lower-case hex. The
 * one-call helpers for memory and files each create their own Sha256, feed it through Update and
 * end with FinishHex, which turns the raw digest into text with HexLower. A finished flag, checked
 * by both Update and Finish, limits an object to one digest. OpenSSL failures surface as
 * InvalidOperation, file failures as IoError.
 */
#include "base/Sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include <openssl/evp.h>

#include "base/Errors.h"

namespace tiko {
namespace {

// Large enough that system calls cost nothing next to hashing.
constexpr std::size_t kFileChunk = 1 << 20;

[[noreturn]] void DigestFailed() { throw InvalidOperation("SHA-256 digest failed"); }

}  // namespace

// Defined here rather than in the header, so that includers of the header do not need OpenSSL's
// types.
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  bool finished = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    // A constructor that throws never reaches the destructor, so the context has to be released
    // here. Freeing a null context does nothing.
    EVP_MD_CTX_free(state_->context);
    DigestFailed();
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  if (state_->finished) throw InvalidOperation("SHA-256 digest already finished");
  if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) DigestFailed();
}

void Sha256::Update(std::string_view bytes) {
  Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  if (state_->finished) throw InvalidOperation("SHA-256 digest already finished");
  // Set before the final call, so the object is closed even when that call fails.
  state_->finished = true;
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->context, digest.data(), &size) != 1 || size != digest.size()) DigestFailed();
  return digest;
}

std::string Sha256::FinishHex() { return HexLower(Finish()); }

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  Sha256 digest;
  digest.Update(bytes);
  return digest.FinishHex();
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 digest;
  digest.Update(bytes);
  return digest.FinishHex();
}

std::string Sha256FileHex(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IoError(path, std::system_category().message(errno));
  // Closes the descriptor on every way out, including exceptions from the buffer allocation, a
  // read or the digest.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Sha256 digest;
  std::vector<std::uint8_t> buffer(kFileChunk);
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal interrupted the call before any data arrived, so repeating the read skips
      // nothing.
      if (errno == EINTR) continue;
      throw IoError(path, std::system_category().message(errno));
    }
    if (got == 0) break;
    // A read may return less than a full buffer; only the bytes received are hashed, and the loop
    // runs until a read gives 0.
    digest.Update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  return digest.FinishHex();
}

std::string HexLower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // The high half goes first, so 0xAF becomes "af".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

bool IsSha256Hex(std::string_view text) noexcept {
  // Accepts just the form HexLower writes for a digest; upper-case hex is rejected.
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace tiko
