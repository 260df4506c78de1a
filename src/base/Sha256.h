#pragma once
// SHA-256 digests as 64 lower-case hex characters, of bytes in memory or of a file read in
// chunks.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tiko {

// Incremental digest: Update any number of times, then Finish once.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::string_view bytes);
  // The 32-byte digest; the object cannot be updated afterwards.
  std::array<std::uint8_t, 32> Finish();
  std::string FinishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string Sha256Hex(std::string_view bytes);
// Digest of a whole file; raises IoError when it cannot be opened or read.
std::string Sha256FileHex(const std::string& path);

// Lower-case hex text of bytes.
std::string HexLower(std::span<const std::uint8_t> bytes);
// True for exactly 64 characters of 0-9 and a-f.
bool IsSha256Hex(std::string_view text) noexcept;

}  // namespace tiko
