#pragma once
// A small deterministic generator (SplitMix64): every generated asset draws from one seeded from
// a fixed text, so two builds produce the same bytes.

#include <cstdint>
#include <string_view>

namespace tiko::content {

// 64-bit FNV-1a of a text: a stable seed for a name.
constexpr std::uint64_t SeedOf(std::string_view text) noexcept {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) noexcept : state_(seed) {}
  explicit SeededRandom(std::string_view name) noexcept : state_(SeedOf(name)) {}

  std::uint64_t Next() noexcept {
    state_ += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() noexcept { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double low, double high) noexcept { return low + (high - low) * Unit(); }
  // Uniform in 0 .. count - 1; count must be positive.
  int Below(int count) noexcept { return static_cast<int>(Next() % static_cast<std::uint64_t>(count)); }
  // White noise sample in [-1, 1).
  float Noise() noexcept { return static_cast<float>(Unit() * 2.0 - 1.0); }

 private:
  std::uint64_t state_;
};

}  // namespace tiko::content
