#include "base/Json.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string_view>

namespace tiko {
namespace {

enum class Mood { Calm = 0, Loud = 2 };

struct Inner {
  int count = 0;
  template <class F>
  void Fields(F& f) {
    f("count", count);
  }
  bool operator==(const Inner&) const = default;
};

struct Sample {
  std::string name = "preset";
  int lane = 0;
  double time = 0;
  float volume = 0;
  bool flag = false;
  std::int64_t big = 0;
  Mood mood = Mood::Calm;
  std::vector<int> marks;
  std::optional<std::vector<double>> path;
  std::optional<std::string> label;
  Inner inner;
  std::vector<Inner> inners;
  template <class F>
  void Fields(F& f) {
    f("name", name);
    f("lane", lane);
    f("time", time);
    f("volume", volume);
    f("flag", flag);
    f("big", big);
    f("mood", mood);
    f("marks", marks);
    f("path", path);
    f("label", label);
    f("inner", inner);
    f("inners", inners);
  }
  bool operator==(const Sample&) const = default;
};

TEST(JsonRecord, AbsentKeysKeepDeclaredDefaults) {
  auto sample = JsonRead<Sample>("{}");
  EXPECT_EQ(sample.name, "preset");
  EXPECT_FALSE(sample.path.has_value());
  EXPECT_TRUE(sample.marks.empty());
}

TEST(JsonRecord, NullReadsAsAbsentAndUnknownKeysAreIgnored) {
  auto sample = JsonRead<Sample>(R"({"name":null,"path":null,"whatever":[1,{"a":2}],"lane":3})");
  EXPECT_EQ(sample.name, "preset");
  EXPECT_FALSE(sample.path.has_value());
  EXPECT_EQ(sample.lane, 3);
}

TEST(JsonRecord, EmptyListStaysPresent) {
  auto sample = JsonRead<Sample>(R"({"path":[]})");
  ASSERT_TRUE(sample.path.has_value());
  EXPECT_TRUE(sample.path->empty());
}

TEST(JsonRecord, ReadIntoKeepsWhatAbsentKeysDoNotReplace) {
  Sample sample;
  sample.lane = 2;
  sample.marks = {1, 2, 3};
  sample.inner.count = 9;
  JsonReadInto(R"({"marks":[7],"time":1.5})", sample);
  EXPECT_EQ(sample.lane, 2);
  EXPECT_EQ(sample.marks, std::vector<int>{7});
  EXPECT_EQ(sample.time, 1.5);
  EXPECT_EQ(sample.inner.count, 9);
}

TEST(JsonRecord, DuplicateKeysLastWins) { EXPECT_EQ(JsonRead<Sample>(R"({"lane":1,"lane":2})").lane, 2); }

TEST(JsonRecord, IntegerFieldsTakeOnlyIntegralNumbersInRange) {
  EXPECT_EQ(JsonRead<Sample>(R"({"lane":3.0})").lane, 3);
  EXPECT_EQ(JsonRead<Sample>(R"({"lane":-2147483648})").lane, -2147483648);
  EXPECT_EQ(JsonRead<Sample>(R"({"big":9007199254740993})").big, 9007199254740993LL);
  for (const char* text :
       {R"({"lane":3.5})", R"({"lane":2147483648})", R"({"lane":"3"})", R"({"lane":true})", R"({"lane":1e300})"})
    EXPECT_THROW(JsonRead<Sample>(text), InvalidData) << text;
}

TEST(JsonRecord, FloatFieldsTakeOnlyNumbersInFloatRange) {
  constexpr float kMax = std::numeric_limits<float>::max();
  struct Case {
    const char* text;
    std::optional<float> volume;  // nullopt: refused
  };
  const Case cases[] = {
      {R"({"volume":3.4028235e38})", kMax},  // the shortest text of the largest float
      {R"({"volume":-3.4028235e38})", -kMax}, {R"({"volume":3.40282356e38})", kMax},  // still rounds down to it
      {R"({"volume":1e-50})", 0.0f},  // too small rounds to zero, which writes back
      {R"({"volume":0.25})", 0.25f},          {R"({"volume":3.4028236e38})", std::nullopt},  // rounds to infinity
      {R"({"volume":3.5e38})", std::nullopt}, {R"({"volume":-3.5e38})", std::nullopt},
      {R"({"volume":1e300})", std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.volume) {
      EXPECT_EQ(JsonRead<Sample>(c.text).volume, *c.volume) << c.text;
      continue;
    }
    try {
      JsonRead<Sample>(c.text);
      ADD_FAILURE() << c.text << " was read";
    } catch (const InvalidData& error) {
      EXPECT_STREQ(error.what(), "JSON field \"volume\" is not a number in float range") << c.text;
    }
  }
  EXPECT_EQ(JsonRead<Sample>(R"({"time":3.5e38})").time, 3.5e38);  // a double field keeps its range
}

TEST(JsonRecord, TypeMismatchesAreInvalidData) {
  for (const char* text : {R"({"name":5})", R"({"flag":1})", R"({"time":"1"})", R"({"marks":{}})", R"({"inner":[]})",
                           R"({"path":[1,"x"]})", R"([])", R"({"a":)", "", "nan"})
    EXPECT_THROW(JsonRead<Sample>(text), InvalidData) << text;
}

TEST(JsonRecord, InvalidUtf8AndDeepNestingAreInvalidData) {
  EXPECT_THROW(JsonRead<Sample>("{\"name\":\"\xC3\x28\"}"), InvalidData);
  std::string deep = "{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_THROW(JsonRead<Sample>(deep), InvalidData);
  std::string fine = "{\"x\":" + std::string(20, '[') + std::string(20, ']') + "}";
  EXPECT_NO_THROW(JsonRead<Sample>(fine));
}

// The written text of what a reader made of text, or its message.
template <class Read>
std::string Outcome(Read read) {
  try {
    return JsonWrite(read());
  } catch (const InvalidData& error) {
    return std::string("refused: ") + error.what();
  }
}

TEST(JsonRecord, ReadingFromEventsGivesWhatTheTreeGives) {
  Sample start;
  start.lane = 2;
  start.marks = {1, 2};
  start.inner.count = 9;
  for (const char* text : {
           R"({"lane":"x","lane":2})",                          // the last of a repeated key wins
           R"({"marks":[1],"marks":null})",                     // ... even a null
           R"({"inner":{"count":1,"count":null}})",             // ... in a nested record too
           R"({"inners":[{"count":1},null,{"count":3}]})",      // a null item is a default item
           R"({"x":{"lane":"bad","y":[1,{"z":2}]},"lane":4})",  // unknown keys are skipped whole
           R"({"path":[1,null,2.5],"label":"a","mood":2})",
           R"({"inner":{},"big":-5,"flag":true,"volume":1})",  // a present record replaces it whole
           R"({"lane":"x",)",                                  // a mismatch before a syntax error
           R"({"lane":1} {"lane":2})",
           R"({"marks":[1,[2]]})",
           R"({"inners":[{"count":1.5}]})",
           R"(17)",
       }) {
    auto tree = [&] {
      Sample sample = start;
      FromJsonInto(JsonParse(text), sample);
      return sample;
    };
    auto events = [&] {
      Sample sample = start;
      JsonReadInto(text, sample);
      return sample;
    };
    EXPECT_EQ(Outcome(events), Outcome(tree)) << text;
    EXPECT_EQ(Outcome([&] { return JsonRead<Sample>(text); }), Outcome([&] {
                Sample fresh;
                FromJsonInto(JsonParse(text), fresh);
                return fresh;
              }))
        << text;
  }
}

Sample ReadThroughTree(std::string_view text) {
  Sample sample;
  FromJsonInto(JsonParse(text), sample);
  return sample;
}

constexpr std::string_view kLeftToTree = "left to the tree reader";

// What a tokenizer's events make of text over a fresh record, or that it left the text to the tree.
template <class Tokenize>
std::string EventOutcome(std::string_view text, Tokenize tokenize) {
  Sample sample;
  try {
    tokenize(text, sample);
  } catch (const InvalidData&) {
    return std::string(kLeftToTree);
  }
  return Outcome([&] { return sample; });
}

std::string OwnTokenizerOutcome(std::string_view text) {
  return EventOutcome(text, [](std::string_view t, Sample& s) { json_detail::ReadStrict(t, s); });
}

// The tokenizer settles text only where the tree reads the same record from it; any text the tree
// refuses, and the few it reads that the tokenizer does not decide alike, are left to the tree.
TEST(JsonRecord, OwnTokenizerSettlesOnlyWhatTheTreeReadsAlike) {
  using namespace std::literals;
  const std::string deepest = "{\"x\":" + std::string(63, '[') + std::string(63, ']') + "}";
  const std::string tooDeep = "{\"x\":" + std::string(64, '[') + std::string(64, ']') + "}";
  // 1e4 written with a hundred thousand places and an exponent beyond them
  const std::string farExponent = "{\"time\":0." + std::string(100000, '0') + "1e100005}";
  struct Case {
    std::string_view text;
    bool settles;
  };
  const Case cases[] = {
      // escapes and surrogates
      {R"({"name":"a\"b\\c\/d\b\f\n\r\t"})", true},
      {R"({"name":"\u00e4\u20AC\u0000x\u007f"})", true},
      {R"({"name":"\ud83c\udfb5 \uD834\uDD1E"})", true},
      {R"({"l\u0061ne":3,"label":"\\"})", true},
      {R"({"lan":1,"lanes":2,"Lane":3,"lane":4,"labe":"x","label":"y"})", true},  // near misses of a name
      {"{\"name\":\"Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x8E\xB5 \xE2\x82\xAC \x7F\"}", true},
      {"{\"name\":\"\xF4\x8F\xBF\xBF \xEE\x80\x80 \xED\x9F\xBF\"}", true},  // the highest and the edges
      {R"({"name":"\ud83c"})", false},                                      // a lone high surrogate
      {R"({"name":"\udfb5"})", false},                                      // a lone low surrogate
      {R"({"name":"\ud83c\u0041"})", false},
      {R"({"name":"\ud83cx"})", false},
      {R"({"name":"\x41"})", false},
      {R"({"name":"\u12G4"})", false},
      {R"({"name":"\u12"})", false},
      {"{\"name\":\"a\x01\"}", false},  // a raw control byte
      {"{\"name\":\"long enough to be read by words\x1F and then some\"}", false},
      {"{\"name\":\"long enough to be read by words \\\" and \xC3\xA4 and \\u00e4 then\"}", true},
      {"{\"name\":\"a\tb\"}", false},
      {R"({"name":"open)", false},
      {R"({"name":"ends in a backslash\)", false},
      // invalid UTF-8: a lone continuation, overlong forms, surrogates, beyond U+10FFFF, cut short
      {"{\"name\":\"\x80\"}", false},
      {"{\"name\":\"\xC3\x28\"}", false},
      {"{\"name\":\"\xC0\x80\"}", false},
      {"{\"name\":\"\xC1\xBF\"}", false},
      {"{\"name\":\"\xE0\x80\x80\"}", false},
      {"{\"name\":\"\xED\xA0\x80\"}", false},
      {"{\"name\":\"\xF0\x80\x80\x80\"}", false},
      {"{\"name\":\"\xF4\x90\x80\x80\"}", false},
      {"{\"name\":\"\xF5\x80\x80\x80\"}", false},
      {"{\"name\":\"\xFF\"}", false},
      {"{\"name\":\"\xE2\x82\"}", false},
      {"{\"name\":\"\xE2\x82", false},
      {"{\"x\xC3\":1}", false},  // in a key too
      // numbers: integers to the 64-bit edges, beyond them doubles, -0, exponent forms
      {R"({"big":9223372036854775807,"lane":-2147483648})", true},
      {R"({"big":-9223372036854775808})", true},
      {R"({"time":18446744073709551615})", true},
      {R"({"time":18446744073709551616})", true},
      {R"({"time":-9223372036854775809})", true},
      {R"({"time":123456789012345678901234567890})", true},
      {R"({"time":-0})", true},  // an integer: reads as +0
      {R"({"time":-0.0,"marks":[-0]})", true},
      {R"({"time":1E5,"volume":2e-3,"lane":1e2})", true},
      {R"({"time":1e+2,"path":[0.1e-2,-1.5E+3,0e0,-0E-0]})", true},
      {R"({"time":2.2250738585072014e-308})", true},
      {R"({"time":1.7976931348623157e308})", true},
      {R"({"time":5e-324,"path":[2e-320]})", true},  // subnormal
      {R"({"time":9007199254740992e-22,"path":[9007199254740993e0,1e22,1e23,-1e-22,0.1,7.0e-10]})", true},
      {R"({"time":0.30000000000000004441,"volume":3.4028235e38})", true},
      {R"({"time":1.00000000000000011102230246251565404236316680908203125})", true},  // a tie
      {R"({"time":9007199254740992e22,"path":[-9007199254740992e-22,1234567890123456789e-5,0.0000000000000000000001]})",
       true},  // the edges of what a double holds exactly
      {farExponent, true},
      {R"({"big":18446744073709551615})", false},  // unsigned, not in a signed field's range
      {R"({"lane":1.5})", false},
      {R"({"volume":3.5e38})", false},
      {R"({"time":1e400})", false},  // the library refuses an infinite double
      {R"({"time":-1e400})", false},
      {R"({"time":01})", false},
      {R"({"time":1.})", false},
      {R"({"time":.5})", false},
      {R"({"time":-})", false},
      {R"({"time":1e})", false},
      {R"({"time":1e+})", false},
      {R"({"time":+1})", false},
      {R"({"time":0x10})", false},
      {R"({"time":NaN})", false},
      {R"({"time":Infinity})", false},
      {R"({"time":1 2})", false},
      // literals, structure, nesting
      {R"({"flag":true,"label":null,"whatever":[false,null,{"a":[]},{}]})", true},
      {" \t\r\n{ \"lane\" : 1 , \"marks\" : [ 1 , 2 ] ,\"inners\":[ {\"count\":2} ] } \n", true},
      {deepest, true},
      {tooDeep, false},
      {R"({"flag":tru})", false},
      {R"({"flag":True})", false},
      {R"({"label":nul})", false},
      {R"({"label":nullx})", false},
      {R"({"marks":[1,]})", false},
      {R"({"marks":[,1]})", false},
      {R"({"lane":1,})", false},
      {R"({,"lane":1})", false},
      {R"({"lane" 1})", false},
      {R"({"lane":1 "time":2})", false},
      {R"({lane:1})", false},
      {R"({'lane':1})", false},
      {R"({"marks":[1})", false},
      {R"({"marks":1]})", false},
      {R"({"lane":1}})", false},
      // whatever follows the record, a byte-order mark, empty text
      {R"({"lane":1}x)", false},
      {R"({"lane":1},)", false},
      {R"({"lane":1} {"lane":2})", false},
      {"{\"lane\":1}\0"sv, false},
      {"\0{\"lane\":1}"sv, false},
      {R"({"lane":1} // note)", false},
      {"\xEF\xBB\xBF{\"lane\":1}", true},
      {"\xEF\xBB\xBF \xEF\xBB\xBF{\"lane\":1}", false},
      {"\xEF\xBB{\"lane\":1}", false},
      {" \xEF\xBB\xBF{\"lane\":1}", false},
      {"", false},
      {" \n", false},
      // rules the tree decides, though it reads the text: a repeated key, a double flushed to zero
      {R"({"lane":1,"lane":2})", false},
      {R"({"time":1e-400})", false},
  };
  for (const Case& c : cases) {
    const std::string tree = Outcome([&] { return ReadThroughTree(c.text); });
    const std::string own = OwnTokenizerOutcome(c.text);
    if (c.settles) {
      EXPECT_EQ(own, tree) << c.text;
      EXPECT_EQ(tree.rfind("refused", 0), std::string::npos) << c.text;
    } else {
      EXPECT_EQ(own, kLeftToTree) << c.text << " gave " << own << ", the tree " << tree;
    }
    EXPECT_EQ(Outcome([&] { return JsonRead<Sample>(c.text); }), tree) << c.text;
  }
}

// Numbers of every length and power of ten read to the same double as the library reads them.
TEST(JsonRecord, OwnTokenizerRoundsNumbersAsTheLibraryDoes) {
  std::mt19937_64 random(15);
  for (int round = 0; round < 20000; ++round) {
    std::string number = random() % 2 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 20);
    const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    for (int k = 0; k < digits; ++k) {
      if (k == point && k > 0) number += '.';
      number += static_cast<char>('0' + (k == 0 && digits > 1 && point != 1 ? 1 + random() % 9 : random() % 10));
    }
    if (random() % 2 == 0) number += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    const std::string text = R"({"time":)" + number + "}";
    const std::string own = OwnTokenizerOutcome(text);
    if (own == kLeftToTree) continue;
    EXPECT_EQ(own, Outcome([&] { return ReadThroughTree(text); })) << text;
  }
}

// Texts made by changing a few bytes of a record's text: wherever the tokenizer settles one, the
// tree reads the same record from it.
TEST(JsonRecord, OwnTokenizerAgreesWithTheTreeOnMutatedTexts) {
  const std::string original =
      "{\"name\":\"a\\u00e4\\ud83c\\udfb5\xC3\xA4\",\"lane\":-3,\"time\":1.5e-3,\"volume\":0.25,\"flag\":true,"
      "\"big\":9223372036854775807,\"mood\":2,\"marks\":[1,-0,3],\"path\":[0.5,null,-2E+2],\"label\":null,"
      "\"inner\":{\"count\":4},\"inners\":[{\"count\":1},null],\"other\":[{\"deep\":[[\"x\"]]}]}";
  const std::string alphabet = std::string("{}[]\",:\\u0123456789.eE+-nulltruefalse \t\x80\xBF\xC3\xED\xF4\xFF\0", 44);
  std::mt19937 random(15);
  int settled = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text = original;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < changes; ++k) {
      const std::size_t at = random() % text.size();
      const char byte = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text[at] = byte;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte);
          break;
        default:
          text.erase(at, 1);
      }
    }
    const std::string own = OwnTokenizerOutcome(text);
    if (own == kLeftToTree) continue;
    ++settled;
    EXPECT_EQ(own, Outcome([&] { return ReadThroughTree(text); })) << text;
  }
  EXPECT_GT(settled, 200);  // both ways are taken often
  EXPECT_LT(settled, 3800);
}

TEST(JsonRecord, ByteOrderMarkIsSkipped) { EXPECT_EQ(JsonRead<Sample>("\xEF\xBB\xBF{\"lane\":1}").lane, 1); }

TEST(JsonRecord, CanonicalWriteInDeclaredOrder) {
  Sample sample;
  sample.volume = 0.65f;
  sample.time = 0.1;
  sample.mood = Mood::Loud;
  sample.inners = {Inner{4}};
  EXPECT_EQ(JsonWrite(sample),
            R"({"name":"preset","lane":0,"time":0.1,"volume":0.65,"flag":false,"big":0,"mood":2,"marks":[],)"
            R"("path":null,"label":null,"inner":{"count":0},"inners":[{"count":4}]})");
}

TEST(JsonRecord, RoundTripGivesEqualRecordsAndEqualText) {
  Sample sample;
  sample.name = "Grüße 🎵";
  sample.time = 1.0 / 3.0;
  sample.volume = 0.1f;
  sample.path = std::vector<double>{0.25, -1e-7};
  sample.label = "";
  auto text = JsonWrite(sample);
  auto back = JsonRead<Sample>(text);
  EXPECT_EQ(back, sample);
  EXPECT_EQ(JsonWrite(back), text);
  EXPECT_EQ(JsonWrite(back, true), JsonWrite(sample, true));
}

TEST(JsonRecord, DirectTextEqualsTheTreeDump) {
  Sample sample;
  sample.name = "quote \" backslash \\ tab \t bell \x07 nul-free \u00e4\u20ac\U0001F3B5";
  sample.lane = -7;
  sample.time = 1e21;
  sample.volume = 3.0f;
  sample.big = -9007199254740993LL;
  sample.marks = {1, -2, 3};
  sample.path = std::vector<double>{};
  sample.label = "x";
  sample.inners = {Inner{1}, Inner{2}};
  for (double value : {0.0, -0.0, 1e-7, 123456789012345680.0, 0.1 + 0.2, 5e-324}) {
    sample.time = value;
    for (bool pretty : {false, true}) EXPECT_EQ(JsonWrite(sample, pretty), JsonDump(ToJson(sample), pretty)) << value;
  }
}

TEST(JsonRecord, EveryByteWhereverItStandsIsWrittenAsTheTreeDumpsIt) {
  // Texts are scanned eight bytes at a time: each byte that needs an escape or a UTF-8 check is put
  // at every place of a word, and texts long enough to grow the buffer several times.
  const std::vector<std::string> specials = {"\"",   "\\", "\x01",   "\x1f",   "\n",
                                             "\x7f", " ",  "\u00e4", "\u20ac", "\U0001F3B5"};
  Sample sample;
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at < 17; ++at) {
      sample.name = std::string(at, 'a') + special + std::string(at % 9, 'z');
      ASSERT_EQ(JsonWrite(sample), JsonDump(ToJson(sample))) << at;
    }
  }
  sample.name.clear();
  for (int i = 0; i < 3000; ++i) sample.name += specials[static_cast<std::size_t>(i) % specials.size()] + "lane";
  sample.marks.assign(5000, -123456);
  for (bool pretty : {false, true}) EXPECT_EQ(JsonWrite(sample, pretty), JsonDump(ToJson(sample), pretty));
}

TEST(JsonRecord, WriteIntoAKeptBufferHoldsOnlyTheNewText) {
  Sample longer;
  longer.marks.assign(2000, 7);
  Sample shorter;
  shorter.name = "kurz";
  std::string kept;
  JsonWriteInto(kept, longer);
  EXPECT_EQ(kept, JsonWrite(longer));
  JsonWriteInto(kept, shorter);
  EXPECT_EQ(kept, JsonWrite(shorter));
  // A write that fails leaves no stale bytes of the one before behind what it wrote.
  shorter.time = std::numeric_limits<double>::infinity();
  JsonWriteInto(kept, longer);
  EXPECT_THROW(JsonWriteInto(kept, shorter), InvalidData);
  Sample finite = shorter;
  finite.time = 0;
  EXPECT_EQ(kept, JsonWrite(finite).substr(0, kept.size()));
  EXPECT_EQ(kept.find("7,7"), std::string::npos);
}

TEST(JsonRecord, InvalidUtf8IsNeverWritten) {
  for (const char* text : {"\xC3\x28", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    Sample sample;
    sample.name = text;
    EXPECT_THROW(JsonWrite(sample), InvalidData);
  }
}

TEST(JsonRecord, NonFiniteNumbersAreNeverWritten) {
  Sample sample;
  sample.time = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(JsonWrite(sample), InvalidData);
  sample.time = 0;
  sample.volume = std::numeric_limits<float>::infinity();
  EXPECT_THROW(JsonWrite(sample), InvalidData);
}

}  // namespace
}  // namespace tiko
