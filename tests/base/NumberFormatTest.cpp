/*
 * Checks how numbers turn into text in two cultures, invariant and German, by comparing the output
 * with literal strings. Tables of doubles go through ExpectTable, which formats a row once per
 * culture; integers and floats are passed in their own types, because the overload that runs
 * decides the precision. Two rounding rules live side by side and must not be mixed: custom
 * patterns such as 0.0 round a decimal text of limited length, standard formats such as N1 round
 * the exact binary value. Strings are compared byte for byte, so the minus sign U+2212 and the
 * ASCII hyphen count as different results.
 */
#include "base/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/Errors.h"

namespace tiko {
namespace {

// Both helpers pass on a reference, and the culture test compares addresses, so the library has to
// return the same object on every call.
const NumberFormat& Invariant() { return NumberFormat::Invariant(); }
const NumberFormat& German() { return NumberFormat::German(); }

// The value is a double, so integer literals in these tables are converted and take the double
// path. Tests of the integer path need a row type of their own.
struct Case {
  double value;
  const char* format;
  const char* invariant;
  const char* german;
};

// EXPECT instead of ASSERT lets the remaining rows run after a mismatch. A failure is reported at
// a line of this helper, so the streamed value and format are what identify the row.
void ExpectTable(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Invariant().Format(c.value, c.format), c.invariant) << c.value << " " << c.format;
    EXPECT_EQ(German().Format(c.value, c.format), c.german) << c.value << " " << c.format;
  }
}

// 1.005 is stored slightly below its written value, but cut to 15 digits it is 1.00500000000000
// again and rounds up to 1.01. Rounding can carry into a new digit, as 99.95 does on its way to
// 100.0.
TEST(NumberFormat, CustomFormatsCutTo15DigitsThenRoundHalfAway) {
  ExpectTable({
      {0.35, "0.0", "0.4", "0,4"},  // the double lies just below 0.35; 15 digits make it 0.35
      {0.15, "0.0", "0.2", "0,2"},
      {0.25, "0.0", "0.3", "0,3"},
      {0.45, "0.0", "0.5", "0,5"},
      {2.5, "0", "3", "3"},
      {3.5, "0", "4", "4"},
      {-2.5, "0", "-3", "-3"},
      {0.125, "0.00", "0.13", "0,13"},
      {1.005, "0.00", "1.01", "1,01"},
      {99.95, "0.0", "100.0", "100,0"},
      {0.5, "+0;−0;0", "+1", "+1"},
      {-0.5, "+0;−0;0", "−1", "−1"},
  });
}

TEST(NumberFormat, StandardFormatsRoundTheExactValueHalfToEven) {
  ExpectTable({
      {0.35, "N1", "0.3", "0,3"},  // exactly 0.34999999999999997779...
      {0.25, "N1", "0.2", "0,2"},
      {0.75, "N1", "0.8", "0,8"},
      {0.45, "N1", "0.5", "0,5"},  // exactly 0.45000000000000001110...
      {0.5, "N0", "0", "0"},
      {1.5, "N0", "2", "2"},
      {2.5, "N0", "2", "2"},
      {3.5, "N0", "4", "4"},
      {999.5, "N0", "1,000", "1.000"},
      {0.125, "F2", "0.12", "0,12"},
      {0.375, "F2", "0.38", "0,38"},
      {1.005, "F2", "1.00", "1,00"},
      {-2.5, "N0", "-2", "-2"},
  });
}

// Sections are split by semicolons into positive, negative and zero, and the rounded value picks
// one. A negative section replaces the culture's minus sign, so -7 under 0;(0) is (7) without a
// hyphen.
TEST(NumberFormat, SignsAndTheZeroSection) {
  ExpectTable({
      {5, "+0;−0;0", "+5", "+5"},
      {-5, "+0;−0;0", "−5", "−5"},  // the format's own minus sign U+2212
      {0, "+0;−0;0", "0", "0"},
      {-0.4, "+0;−0;0", "0", "0"},  // rounds to zero: the zero section
      {0.4, "+0;−0;0", "0", "0"},
      {-0.0, "+0;−0;0", "0", "0"},
      {-3, "+0;-0;0", "-3", "-3"},
      {-0.25, "+0.0;−0.0", "−0.3", "−0,3"},
      {0, "+0.0;−0.0", "+0.0", "+0,0"},
      // Without a zero section a negative value that rounds to zero falls back to the first section
      // and keeps the culture's minus sign in front, as the platform writes it.
      {-0.04, "+0.0;−0.0", "-+0.0", "-+0,0"},
      {-0.4, "0", "-0", "-0"},
      {-0.0, "0.0", "-0.0", "-0,0"},
      {-0.4, "N0", "-0", "-0"},
      {-0.0, "G", "-0", "-0"},
      {-1234.5, "N1", "-1,234.5", "-1.234,5"},  // German minus of a plain number: ASCII hyphen-minus
      {-7, "0", "-7", "-7"},
      {-7, "0;(0)", "(7)", "(7)"},
      {7, "0;;'nichts'", "7", "7"},  // an empty negative section uses the first
      {-7, "0;;'nichts'", "-7", "-7"},
      {0, "0;;'nichts'", "nichts", "nichts"},
  });
}

// A 0 forces a digit while # drops an insignificant one, so zero under # is empty text. Scaling
// comes before rounding: 0.256 under 0% becomes 25.6 and then 26, and 1234567890 under 0,, becomes
// 1234.56789 and then 1235. E+00 writes the exponent's sign in both directions, E-00 only when it
// is negative. A semicolon inside quotes does not split sections.
TEST(NumberFormat, CustomPlaceholdersGroupingAndLiterals) {
  ExpectTable({
      {1.5, "0.0", "1.5", "1,5"},
      {1572864.0 / 1048576.0, "0.0", "1.5", "1,5"},
      {59.94, "0.0", "59.9", "59,9"},
      {0.1234, "0.000", "0.123", "0,123"},
      {5, "00", "05", "05"},
      {123, "00", "123", "123"},
      {3600, "0", "3600", "3600"},
      {0, "#", "", ""},
      {0.5, "#.##", ".5", ",5"},
      {1.5, "0.##", "1.5", "1,5"},
      {2, "0.##", "2", "2"},
      {1234567, "#,##0", "1,234,567", "1.234.567"},
      {1234567, "#,#", "1,234,567", "1.234.567"},
      {123, "#,##0.00", "123.00", "123,00"},
      {1234567890, "0,,", "1235", "1235"},  // commas before the point scale by 1000 each
      {0.256, "0%", "26%", "26%"},
      {0.0256, "0.0‰", "25.6‰", "25,6‰"},
      {12, "0 'Pkt.'", "12 Pkt.", "12 Pkt."},
      {12, "0 \"V\"", "12 V", "12 V"},
      {5, "\\#0", "#5", "#5"},
      {5, "'0;'0", "0;5", "0;5"},
      {42, "Wert: 0 ms", "Wert: 42 ms", "Wert: 42 ms"},
      {12345, "0.00E+00", "1.23E+04", "1,23E+04"},
      {0.00012, "0.0e0", "1.2e-4", "1,2e-4"},
      {12345, "0.0E-00", "1.2E04", "1,2E04"},
  });
}

// R, G and the empty format give the fewest digits that read back as the same double. Plain
// notation reaches from 0.0001 to 1e16 in these rows, with 0.00001 and 1e17 already in exponent
// form. A precision counts significant digits instead: 12345.678 under G3 has exponent 4, which is
// not below 3, and becomes 1.23E+04.
TEST(NumberFormat, RoundTripIsTheShortestText) {
  ExpectTable({
      {0.1, "R", "0.1", "0,1"},
      {0.1, "G", "0.1", "0,1"},
      {0.1, "", "0.1", "0,1"},
      {1.0 / 3.0, "R", "0.3333333333333333", "0,3333333333333333"},
      {0.1 + 0.2, "R", "0.30000000000000004", "0,30000000000000004"},
      {100, "R", "100", "100"},
      {-60, "R", "-60", "-60"},
      {12345.678, "R", "12345.678", "12345,678"},
      {0.0001, "R", "0.0001", "0,0001"},
      {0.00001, "R", "1E-05", "1E-05"},
      {1.5e-7, "R", "1.5E-07", "1,5E-07"},
      {-1.5e-7, "G", "-1.5E-07", "-1,5E-07"},
      {1e15, "R", "1000000000000000", "1000000000000000"},
      {1e16, "R", "10000000000000000", "10000000000000000"},
      {1e17, "R", "1E+17", "1E+17"},
      {123456789012345680.0, "R", "1.2345678901234568E+17", "1,2345678901234568E+17"},
      {1e21, "R", "1E+21", "1E+21"},
      {1.5e300, "R", "1.5E+300", "1,5E+300"},
      {std::numeric_limits<double>::max(), "R", "1.7976931348623157E+308", "1,7976931348623157E+308"},
      {std::numeric_limits<double>::denorm_min(), "R", "5E-324", "5E-324"},
      {0, "R", "0", "0"},
      {1e-5, "r", "1e-05", "1e-05"},
      {12345.678, "G3", "1.23E+04", "1,23E+04"},
      {0.000123456, "G3", "0.000123", "0,000123"},
      {2.5, "G1", "2", "2"},
      {0.1, "G17", "0.10000000000000001", "0,10000000000000001"},
  });
}

// N groups and F does not, and both write two decimals when no precision is given. 0.05 under N1
// is not a tie, because the stored double lies slightly above 0.05, so it rounds up to 0.1.
TEST(NumberFormat, NumberFormatGroupsThousands) {
  ExpectTable({
      {1234567, "N0", "1,234,567", "1.234.567"},
      {999, "N0", "999", "999"},
      {0, "N0", "0", "0"},
      {1234.5678, "N", "1,234.57", "1.234,57"},
      {0.05, "N1", "0.1", "0,1"},
      {0.007, "N1", "0.0", "0,0"},
      {1e21, "N0", "1,000,000,000,000,000,000,000", "1.000.000.000.000.000.000.000"},
      {1234.5, "F1", "1234.5", "1234,5"},
      {1234, "F", "1234.00", "1234,00"},
  });
}

// Neither the pattern nor the precision shows in these results; minus infinity is the culture's
// minus sign followed by its symbol.
TEST(NumberFormat, SpecialValuesUseTheCultureSymbols) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ExpectTable({
      {nan, "0.0", "NaN", "NaN"},
      {inf, "N0", "Infinity", "∞"},
      {-inf, "R", "-Infinity", "-∞"},
  });
}

// Integers must not pass through double: 9007199254740993 is 2^53 + 1 and would come out ending in
// 992. The smallest int64 has no positive counterpart in its type, so its digits cannot be had by
// plain negation. D3 pads the digits without counting the sign, so -5 becomes -005.
TEST(NumberFormat, IntegersFormatExactly) {
  struct IntCase {
    std::int64_t value;
    const char* format;
    const char* invariant;
    const char* german;
  };
  // The last two rows scale by a comma before the point: 1500 becomes 1.5, and 2500 becomes 2.5,
  // which rounds away from zero to 3.
  for (auto c : {
           IntCase{12345, "N0", "12,345", "12.345"},
           IntCase{-2147483648LL, "N0", "-2,147,483,648", "-2.147.483.648"},
           IntCase{std::numeric_limits<std::int64_t>::min(), "N0", "-9,223,372,036,854,775,808",
                   "-9.223.372.036.854.775.808"},
           IntCase{9007199254740993LL, "0", "9007199254740993", "9007199254740993"},  // beyond double
           IntCase{0, "G", "0", "0"},
           IntCase{1000, "G", "1000", "1000"},
           IntCase{-42, "", "-42", "-42"},
           IntCase{5, "D3", "005", "005"},
           IntCase{-5, "D3", "-005", "-005"},
           IntCase{123456, "G3", "1.23E+05", "1,23E+05"},
           IntCase{7, "00", "07", "07"},
           IntCase{0, "+0;−0;0", "0", "0"},
           IntCase{-12, "+0;−0;0", "−12", "−12"},
           IntCase{0, "0.0", "0.0", "0,0"},
           IntCase{1500, "0,.0", "1.5", "1,5"},
           IntCase{2500, "0,", "3", "3"},
       }) {
    EXPECT_EQ(Invariant().Format(c.value, c.format), c.invariant) << c.value << " " << c.format;
    EXPECT_EQ(German().Format(c.value, c.format), c.german) << c.value << " " << c.format;
  }
  EXPECT_EQ(German().Format(12345, "N0"), "12.345");  // plain int overload
  EXPECT_EQ(German().Format(short{-3}), "-3");
  // 2^64 - 1 does not fit a signed 64-bit integer; taken as one it would print as -1.
  EXPECT_EQ(German().Format(std::numeric_limits<std::uint64_t>::max(), "N0"), "18.446.744.073.709.551.615");
  EXPECT_EQ(Invariant().Format(std::size_t{1048576}), "1048576");
}

// A float keeps its own precision. Widened to double first, 0.1f would print as
// 0.10000000149011612.
TEST(NumberFormat, FloatsFormatInSinglePrecision) {
  EXPECT_EQ(Invariant().Format(0.1f), "0.1");
  EXPECT_EQ(Invariant().Format(16777216.0f), "16777216");
  EXPECT_EQ(Invariant().Format(1e10f), "1E+10");
  EXPECT_EQ(German().Format(59.95f, "0.0"), "60,0");  // 7 digits: 59.95000
  EXPECT_EQ(German().Format(0.35f, "0.0"), "0,4");
  EXPECT_EQ(Invariant().Format(0.35f, "N1"), "0.3");  // exactly 0.3499999940...
}

// A culture without its own entry here, such as fr-FR, falls back to German, while the empty name
// selects the invariant culture.
TEST(NumberFormat, DeviceCultureDefaultsToGerman) {
  EXPECT_EQ(&NumberFormat::ForCulture("de-DE"), &German());
  EXPECT_EQ(&NumberFormat::ForCulture("de"), &German());
  EXPECT_EQ(&NumberFormat::ForCulture("fr-FR"), &German());
  EXPECT_EQ(&NumberFormat::ForCulture(""), &Invariant());
  EXPECT_EQ(NumberFormat::ForCulture("de-DE").Format(1.5, "0.0"), "1,5");
}

TEST(NumberFormat, RefusesBadFormats) {
  EXPECT_THROW(Invariant().Format(1.0, "Q"), ArgumentError);
  EXPECT_THROW(Invariant().Format(1.0, "D2"), ArgumentError);  // D is for integers only
  // R is refused for integers, the counterpart of D being refused for doubles.
  EXPECT_THROW(Invariant().Format(1, "R"), ArgumentError);
  EXPECT_THROW(Invariant().Format(1.0, "N100"), ArgumentOutOfRange);
  // 99 is the largest precision that passes: one digit, the point and 99 decimals make 101
  // characters.
  EXPECT_EQ(Invariant().Format(1.0, "N99").size(), 101u);
}

}  // namespace
}  // namespace tiko
