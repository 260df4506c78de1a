#include "base/Random.h"

#include <algorithm>
#include <climits>

#include <openssl/rand.h>

#include "base/Errors.h"
#include "base/Sha256.h"

namespace tiko {

void RandomFill(std::span<std::uint8_t> bytes) {
  // RAND_bytes takes an int count, so large requests go in pieces.
  while (!bytes.empty()) {
    std::size_t piece = std::min<std::size_t>(bytes.size(), INT_MAX);
    if (RAND_bytes(bytes.data(), static_cast<int>(piece)) != 1) throw InvalidOperation("Random generator failed");
    bytes = bytes.subspan(piece);
  }
}

std::vector<std::uint8_t> RandomBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  RandomFill(bytes);
  return bytes;
}

std::string NewGuid() {
  std::uint8_t bytes[16];
  RandomFill(bytes);
  // Version 4 (random) and the RFC 4122 variant, as every GUID generator marks them.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  return HexLower(bytes);
}

}  // namespace tiko
