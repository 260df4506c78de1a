#pragma once
// Randomness from the operating system's cryptographic generator: for ids, tokens and anything
// another party must not guess.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tiko {

// Fills bytes; raises InvalidOperation when the generator fails.
void RandomFill(std::span<std::uint8_t> bytes);
std::vector<std::uint8_t> RandomBytes(std::size_t count);

// A new random (version 4) GUID as 32 lower-case hex digits without separators.
std::string NewGuid();

}  // namespace tiko
