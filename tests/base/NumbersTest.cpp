/*
 * Fixes the edge behaviour of rounding, checked int32 arithmetic and clamping. Inputs sit on or
 * next to a boundary, such as a half, the ends of int32 or the ends of the clamp range. Results
 * outside int32 must raise OverflowError, except in the saturating conversion, which returns the
 * nearest bound.
 */
#include "base/Numbers.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

TEST(Rounding, HalvesToEvenAndAwayFromZero) {
  struct Case {
    double value, even, away;
  };
  for (auto c : {Case{0.5, 0, 1}, Case{1.5, 2, 2}, Case{2.5, 2, 3}, Case{-0.5, -0.0, -1}, Case{-1.5, -2, -2},
                 Case{-2.5, -2, -3}, Case{2.4999999, 2, 2}, Case{2.5000001, 3, 3}, Case{0, 0, 0}}) {
    // The comparison treats -0.0 and 0.0 as equal, so the sign of a zero result is not checked.
    EXPECT_EQ(RoundHalfEven(c.value), c.even) << c.value;
    EXPECT_EQ(RoundHalfAway(c.value), c.away) << c.value;
  }
  // 0.125 is exact in binary and therefore a real tie between 0.12 and 0.13.
  EXPECT_EQ(RoundHalfEven(0.125, 2), 0.12);
  EXPECT_EQ(RoundHalfAway(0.125, 2), 0.13);
}

TEST(CheckedArithmetic, RaisesOverflowOutsideInt32) {
  EXPECT_EQ(CheckedAdd(2147483646, 1), 2147483647);
  EXPECT_THROW(CheckedAdd(2147483647, 1), OverflowError);
  EXPECT_THROW(CheckedSub(-2147483647 - 1, 1), OverflowError);
  // The product is 2^31, one above the largest int32; its negative below is exactly the smallest
  // and fits.
  EXPECT_THROW(CheckedMul(65536, 32768), OverflowError);
  EXPECT_EQ(CheckedMul(-65536, 32768), -2147483647 - 1);
  EXPECT_THROW(CheckedToInt32(std::int64_t{1} << 31), OverflowError);
  // The fraction is cut towards zero, so -2.9 does not become -3.
  EXPECT_EQ(CheckedToInt32(-2.9), -2);
  EXPECT_THROW(CheckedToInt32(std::numeric_limits<double>::quiet_NaN()), OverflowError);
  EXPECT_THROW(CheckedToInt32(2147483648.0), OverflowError);
  EXPECT_EQ(SaturateToInt32(std::int64_t{1} << 40), 2147483647);
}

TEST(Clamping, KeepsTheRangeAndTurnsNaNIntoTheUpperEnd) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double value, clamped;
  };
  for (auto c :
       {Case{"inside", 0.25, 0.25}, Case{"below", -3, -1}, Case{"above", 7, 2}, Case{"low end", -1, -1},
        Case{"high end", 2, 2}, Case{"minus infinity", -kInf, -1}, Case{"infinity", kInf, 2}, Case{"NaN", kNaN, 2}})
    EXPECT_EQ(Clamp(c.value, -1, 2), c.clamped) << c.name;
  EXPECT_EQ(Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Clamp01(-0.5f), 0.0f);
  EXPECT_EQ(Clamp01(std::numeric_limits<float>::quiet_NaN()), 1.0f);
  EXPECT_EQ(Clamp01(0.75), 0.75);
}

}  // namespace
}  // namespace tiko
