/*
 * Fixes how UTF-8 text is measured, converted, trimmed, compared, encoded and parsed into numbers,
 * with much of the weight on ill-formed bytes and the ends of number ranges. Most tests walk a
 * table and stream the input or a name, so a failure tells its row. Ill-formed bytes follow two
 * rules: conversions and encoding replace them with U+FFFD, while trimming keeps them as they are.
 * The parsers come in two shapes, one returning an optional and one filling a variable, and both
 * must refuse the same texts.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tiko {
namespace {

// A code point up to U+FFFF is one unit, a higher one is two. An ill-formed sequence counts one
// unit per maximal subpart: E2 82 could still have become a character and counts once, whereas
// after ED the byte A0 is not allowed, so the encoded surrogate falls into three parts.
TEST(Text, Utf16LengthCountsUnitsAndIllFormedSubsequences) {
  struct Case {
    const char* text;
    std::size_t units;
  };
  for (auto c : {
           Case{"", 0}, Case{"abc", 3}, Case{"Mädchen", 7}, Case{"€", 1}, Case{"😀", 2}, Case{"a😀b", 4},
           Case{"\xFF", 1},              // never a UTF-8 byte
           Case{"\x80\x80", 2},          // stray continuation bytes, one each
           Case{"\xC3", 1},              // truncated two-byte character
           Case{"\xE2\x82", 1},          // truncated three-byte character: one maximal subpart
           Case{"\xF0\x9F\x98", 1},      // truncated four-byte character
           Case{"\xE2\x82x", 2},         // the byte that cannot continue starts the next character
           Case{"\xC0\xAF", 2},          // overlong form
           Case{"\xED\xA0\x80", 3},      // encoded surrogate
           Case{"\xF4\x90\x80\x80", 4},  // above U+10FFFF
       }) {
    EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
  }
}

TEST(Text, Utf16ConversionsReplaceWhatCannotBeEncoded) {
  std::string text = "Grüße 😀 €";
  EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
  EXPECT_EQ(ToUtf16("a\xFF"), std::u16string(u"a\uFFFD"));
  // A lone surrogate has no UTF-8 form; EF BF BD is U+FFFD in UTF-8.
  EXPECT_EQ(FromUtf16(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
  // The expected literal is split because a hex escape takes as many hex digits as follow, and the
  // letter a would be read as part of the last one.
  EXPECT_EQ(FromUtf16(std::u16string{char16_t{0xDC00}, u'a'}),
            "\xEF\xBF\xBD"
            "a");
}

// Looking blank is not enough: U+200B, U+180E, U+2060 and U+FEFF are not white space, while U+0085
// and U+00A0 are.
TEST(Text, WhiteSpaceIsTheFullUnicodeSet) {
  struct Case {
    char32_t c;
    bool white;
  };
  for (auto c : {
           Case{U' ', true},    Case{U'\t', true},   Case{U'\n', true},   Case{U'\v', true},   Case{U'\f', true},
           Case{U'\r', true},   Case{0x85, true},    Case{0xA0, true},    Case{0x1680, true},  Case{0x2000, true},
           Case{0x2007, true},  Case{0x200A, true},  Case{0x2028, true},  Case{0x2029, true},  Case{0x202F, true},
           Case{0x205F, true},  Case{0x3000, true},  Case{U'a', false},   Case{0x00, false},   Case{0x08, false},
           Case{0x0E, false},   Case{0x1F, false},   Case{0x200B, false}, Case{0x180E, false}, Case{0x2060, false},
           Case{0xFEFF, false}, Case{0xFFFD, false},
       }) {
    // The cast prints the code point as a hex number; a char32_t cannot be streamed to a narrow
    // stream since C++20.
    EXPECT_EQ(IsWhiteSpace(c.c), c.white) << std::hex << static_cast<unsigned>(c.c);
  }
}

// White space has to be matched as whole decoded characters. E2 80 also begins U+2028, so
// comparing single bytes could cut a truncated character apart.
TEST(Text, TrimAndBlank) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  for (auto c : {
           Case{"", ""}, Case{"  a b  ", "a b"}, Case{"\t\r\n", ""}, Case{"\u00A0Titel\u3000", "Titel"},
           Case{"\u2028x\u2029", "x"}, Case{"\u200Bx", "\u200Bx"},  // zero-width space is not white space
           Case{" x\xFF ", "x\xFF"},                                // ill-formed bytes are kept as they are
           Case{"\xE2\x80 ", "\xE2\x80"},  // a truncated character is not mistaken for white space
       }) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
    // IsBlank has to agree with Trim: a text is blank exactly when trimming leaves nothing.
    EXPECT_EQ(IsBlank(c.text), std::string_view(c.trimmed).empty()) << c.text;
  }
}

// The flagged ranges are U+0000 to U+001F, U+007F to U+009F, the embeddings and overrides up to
// U+202E, and the isolates from U+2066 to U+2069. Rows just outside, U+202F and U+2065, hold the
// borders, and the mark U+200E stays permitted.
TEST(Text, ControlCharactersAndDirectionOverrides) {
  struct Case {
    const char* name;
    // A std::string carries its length, which the NUL row needs; a plain pointer would end the
    // text at the zero.
    std::string text;
    bool control;
  };
  const Case cases[] = {
      {"plain", "Nebel über Kröpelin", false},
      {"empty", "", false},
      {"emoji and CJK", "\U0001F3B5 \u6B4C", false},
      {"Arabic letters", "\u0633\u0644\u0627\u0645", false},
      {"left-to-right mark", "a\u200Eb", false},
      {"no-break space", "a\u00A0b", false},
      {"NUL", std::string("a\0b", 3), true},
      {"tab", "a\tb", true},
      {"line feed", "a\nb", true},
      {"unit separator", "a\x1F", true},
      {"delete", "a\x7F", true},
      {"first C1 control", "a\u0080", true},
      {"last C1 control", "a\u009F", true},
      {"left-to-right embedding", "\u202Aa", true},
      {"right-to-left override", "abc\u202E", true},
      {"narrow no-break space after the overrides", "a\u202Fb", false},
      {"left-to-right isolate", "\u2066a", true},
      {"pop directional isolate", "a\u2069", true},
      {"the code point before the isolates", "a\u2065", false},
      {"ill-formed bytes", "a\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasControlCharacters(c.text), c.control) << c.name;
}

// One code point maps to one code point, so ß stays because its upper case would be two letters.
// An ill-formed byte does not survive the mapping and comes out as U+FFFD.
TEST(Text, UpperCaseIsTheSimpleInvariantMapping) {
  struct Case {
    const char* text;
    const char* upper;
  };
  for (auto c : {
           Case{"refrain", "REFRAIN"},
           Case{"höhepunkt", "HÖHEPUNKT"},
           Case{"öäü", "ÖÄÜ"},
           Case{"straße", "STRAßE"},  // no one-to-one upper case: stays
           Case{"ı", "ı"},            // dotless i stays in the invariant culture
           Case{"i", "I"},
           Case{"ǆ", "Ǆ"},
           Case{"ﬁ", "ﬁ"},                    // ligature: only a full mapping would split it
           Case{"\U00010428", "\U00010400"},  // above the BMP
           Case{"a\xFF", "A\xEF\xBF\xBD"},
       }) {
    EXPECT_EQ(ToUpperInvariant(c.text), c.upper) << c.text;
  }
}

// Only case is ignored: ä differs from a, and ß differs from SS, in line with the one-to-one
// mapping above.
TEST(Text, OrdinalIgnoreCaseComparisons) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  for (auto c : {
           Case{"Refrain", "REFRAIN", true},
           Case{"Höhepunkt", "HÖHEPUNKT", true},
           Case{"Straße", "STRASSE", false},
           Case{"Schlager", "Schläger", false},
           Case{"a", "ab", false},
           Case{"", "", true},
       }) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  // An empty part counts as found, and accents matter here as well.
  struct Find {
    const char* text;
    const char* part;
    bool found;
  };
  for (auto c : {
           Find{"Großer Refrain", "refrain", true},
           Find{"Der Höhepunkt", "HÖHE", true},
           Find{"Drop", "", true},
           Find{"Chorus", "chorusx", false},
           Find{"Hook", "höök", false},
       }) {
    EXPECT_EQ(ContainsIgnoreCase(c.text, c.part), c.found) << c.text << " / " << c.part;
  }
}

// Encoding works on the UTF-8 bytes, so ä, which is C3 A4, takes two escapes. A space becomes %20
// and not a plus sign. An ill-formed byte is replaced first, hence %EF%BF%BD and not %FF.
TEST(Text, PercentEncodingKeepsOnlyUnreservedCharacters) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  for (auto c : {
           Case{"abcXYZ019-._~", "abcXYZ019-._~"},
           Case{"a b", "a%20b"},
           Case{"a+b&c=d/e?f#g", "a%2Bb%26c%3Dd%2Fe%3Ff%23g"},
           Case{"!*'()", "%21%2A%27%28%29"},
           Case{"ä", "%C3%A4"},
           Case{"😀", "%F0%9F%98%80"},
           Case{"%", "%25"},
           Case{"\xFF", "%EF%BF%BD"},
           Case{"", ""},
       }) {
    EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;
  }
}

// Values are compared exactly, so the parser has to round to the nearest double. A zero mantissa
// stays zero whatever the exponent, so an exponent too large for an integer type must not lead to
// a refusal.
TEST(Text, ParseDoubleAccepts) {
  struct Case {
    const char* text;
    double value;
  };
  for (auto c : {
           Case{"1", 1},
           Case{" 1.5 ", 1.5},
           Case{"+2", 2},
           Case{"-0.25", -0.25},
           Case{"1e3", 1000},
           Case{"1E+3", 1000},
           Case{"2.5e-3", 0.0025},
           Case{".5", 0.5},
           Case{"5.", 5},
           Case{"\t\n7\r\v\f", 7},
           Case{"0001.000", 1},
           Case{"0.1", 0.1},
           Case{"1e+0010", 1e10},
           Case{"123456789012345678901234567890", 1.2345678901234568e29},
           Case{"1.7976931348623157e308", std::numeric_limits<double>::max()},
           Case{"4.9e-324", std::numeric_limits<double>::denorm_min()},
           Case{"1e-400", 0},  // below the range reads as zero
           Case{"0e999999999999", 0},
           Case{"-60", -60},
       }) {
    auto parsed = ParseDouble(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
  // Equality cannot tell -0 from 0, so the sign bit is read directly, also for a negative value
  // too small to represent.
  EXPECT_TRUE(std::signbit(*ParseDouble("-0")));
  EXPECT_TRUE(std::signbit(*ParseDouble("-1e-400")));
}

// Only ASCII white space may surround a number, so U+00A0 and U+2028 are refused although Trim
// removes them. The range is treated unevenly: 1e309 is refused, while 1e-400 in the test above
// reads as zero.
TEST(Text, ParseDoubleRefuses) {
  for (const char* text : {"",    " ",     "+",      "-",   ".",   "e5",      "1e",      "1e+",      "1 2",
                           "1,5", "1.5.2", "--1",    "+-1", "- 1", "0x10",    "NaN",     "Infinity", "-Infinity",
                           "inf", "1e309", "-1e400", "1d",  "1f",  "\u00A01", "1\u2028", "\u0661",   "1e5.5"}) {
    EXPECT_FALSE(ParseDouble(text).has_value()) << text;
    // 42 is a marker that shows a refusal leaves the caller's variable unwritten.
    double value = 42;
    EXPECT_FALSE(TryParseDouble(text, value)) << text;
    EXPECT_EQ(value, 42) << text;
  }
  double value = 0;
  EXPECT_TRUE(TryParseDouble(" -12.5e1 ", value));
  EXPECT_EQ(value, -125);
}

// Leading zeros are accepted in any number tried here, so the length of the text must not decide
// about overflow.
TEST(Text, ParseInt32ChecksTheRange) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  for (auto c : {
           Case{"0", 0},
           Case{" 42 ", 42},
           Case{"+7", 7},
           Case{"-7", -7},
           Case{"-0", 0},
           Case{"2147483647", 2147483647},
           Case{"-2147483648", -2147483647 - 1},
           Case{"00000000000000000000012", 12},
       }) {
    auto parsed = ParseInt32(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
  // The range is uneven by one: 2147483648 is refused while -2147483648 passes, so a magnitude
  // read before the sign is applied needs a wider type. Fractions and exponents are refused even
  // when the value is whole, as with 1.0 and 1e3.
  for (const char* text : {"", " ", "-", "+", "2147483648", "-2147483649", "99999999999999999999", "1.0", "1e3", "12a",
                           "0x1", "\u0663", "1 2", "--1"}) {
    EXPECT_FALSE(ParseInt32(text).has_value()) << text;
    std::int32_t value = 5;
    EXPECT_FALSE(TryParseInt32(text, value)) << text;
    EXPECT_EQ(value, 5) << text;
  }
}

}  // namespace
}  // namespace tiko
