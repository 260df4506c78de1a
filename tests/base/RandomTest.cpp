/*
 * Checks random identifiers and byte buffers by their form and by collisions too improbable to
 * occur, because the values themselves cannot be predicted.
 */
#include "base/Random.h"

#include <set>

#include <gtest/gtest.h>

namespace tiko {
namespace {

bool IsLowerHex(const std::string& text) { return text.find_first_not_of("0123456789abcdef") == std::string::npos; }

TEST(Random, GuidsAreVersionFourLowerHexAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string guid = NewGuid();
    ASSERT_EQ(guid.size(), 32u);
    ASSERT_TRUE(IsLowerHex(guid)) << guid;
    EXPECT_EQ(guid[12], '4') << guid;
    // The variant digit has its two high bits fixed at 10, which leaves 8, 9, a and b.
    EXPECT_NE(std::string("89ab").find(guid[16]), std::string::npos) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(Random, BytesAreFilledAndDiffer) {
  EXPECT_TRUE(RandomBytes(0).empty());
  std::vector<std::uint8_t> a = RandomBytes(64), b = RandomBytes(64);
  ASSERT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  // Every byte value shows up in a large sample: nothing is left zero or stuck.
  std::vector<std::uint8_t> large = RandomBytes(1 << 16);
  // 65536 draws give a value about 256 hits on average.
  std::set<std::uint8_t> values(large.begin(), large.end());
  EXPECT_EQ(values.size(), 256u);
}

}  // namespace
}  // namespace tiko
