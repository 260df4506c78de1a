// The strict JSON tokenizer of the record reader (base/Json.h). It settles only text the JSON
// library would read to exactly the same values; at anything else it gives up with InvalidData and
// the reader reads the text again through the library's tree, so every message and rule stays the
// library's. Strings without escapes are passed on as views into the text, which spares the copies
// that made the library's tokenizer most of a chart's reading time.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "base/Json.h"

namespace tiko::json_detail {

namespace {

// Bytes a string holds as they are: printable ASCII other than the quote and the backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Past the plain bytes from p: eight at a time while eight are left (on a little-endian machine
// the lowest flagged byte of a word is the first one in the text), then one at a time.
const char* SkipPlain(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    // The high bit of each byte below `bound`, exact up to the first such byte.
    auto below = [](std::uint64_t word, std::uint64_t bound) { return (word - bound * kOnes) & ~word & kHighs; };
    while (end - p >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t special =
          below(word ^ ('"' * kOnes), 1) | below(word ^ ('\\' * kOnes), 1) | below(word, 0x20) | (word & kHighs);
      if (special != 0) return p + std::countr_zero(special) / 8;
      p += 8;
    }
  }
  while (p < end && kPlainBytes[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  JsonCursor::Unsettled();
}

// The digits from first to last as a 64-bit number, false when it does not fit.
bool CheckedMagnitude(const char* first, const char* last, std::uint64_t& out) {
  std::uint64_t magnitude = 0;
  for (; first < last; ++first) {
    const auto digit = static_cast<std::uint64_t>(*first - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  out = magnitude;
  return true;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

void JsonCursor::Unsettled() { throw InvalidData("JSON text is left to the tree reader"); }

KeyPattern::KeyPattern(std::string_view fieldName)
    : name(fieldName),
      usable(std::all_of(name.begin(), name.end(), [](char c) { return kPlainBytes[static_cast<unsigned char>(c)]; })) {
  const std::size_t head8 = std::min<std::size_t>(name.size(), sizeof head);
  std::memcpy(&head, name.data(), head8);
  std::memset(&mask, 0xFF, head8);
}

bool JsonCursor::Boolean() {
  const char c = Next();
  const std::string_view word = c == 't' ? "true" : "false";
  if ((c != 't' && c != 'f') || static_cast<std::size_t>(end_ - p_) < word.size() ||
      std::memcmp(p_, word.data(), word.size()) != 0)
    Unsettled();
  p_ += word.size();
  return c == 't';
}

void JsonCursor::Begin() {
  if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
}

void JsonCursor::Finish() {
  SkipSpace();
  if (p_ != end_) Unsettled();
}

void JsonCursor::SkipValue() {
  switch (Next()) {
    case '{':
      Open('{');
      return Items('}', [this] {
        Key();
        SkipValue();
      });
    case '[':
      Open('[');
      return Items(']', [this] { SkipValue(); });
    case '"':
      String();
      return;
    case 't':
    case 'f':
      Boolean();
      return;
    case 'n':
      TakeNull();
      return;
    default: {
      Scalar number;
      Number(number);
    }
  }
}

// The library's number rule: a whole number that fits 64 bits is an integer (signed when
// negative, -0 included), anything else a correctly rounded double, refused when infinite.
void JsonCursor::Number(Scalar& out) {
  SkipSpace();
  const char* const start = p_;
  const char* p = p_;
  const bool negative = p < end_ && *p == '-';
  if (negative) ++p;
  if (p == end_ || !IsDigit(*p)) Unsettled();
  // Every digit goes into one mantissa; up to 19 digits it cannot overflow. The point and the
  // exponent give its power of ten.
  std::uint64_t mantissa = 0;
  std::ptrdiff_t count = 0;
  auto digits = [&] {
    const char* first = p;
    for (; p < end_ && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    if (p == first) Unsettled();
    count += p - first;
    return p - first;
  };
  const char* const integral = p;
  if (*p == '0')
    ++p;
  else
    digits();
  const char* const integralEnd = p;
  bool whole = true;
  bool exact = true;  // the mantissa holds every digit and the power is the true one
  std::ptrdiff_t power = 0;
  if (p < end_ && *p == '.') {
    ++p;
    whole = false;
    power = -digits();
  }
  if (p < end_ && (*p == 'e' || *p == 'E')) {
    ++p;
    whole = false;
    const bool below = p < end_ && *p == '-';
    if (p < end_ && (*p == '+' || *p == '-')) ++p;
    const char* first = p;
    constexpr std::ptrdiff_t kFar = 100000;  // far beyond any double: the library settles such a number
    std::ptrdiff_t exponent = 0;
    for (; p < end_ && IsDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), kFar);
    if (p == first) Unsettled();
    exact = exponent < kFar;
    power += below ? -exponent : exponent;
  }
  p_ = p;
  exact = exact && count <= 19;
  if (whole && !exact) exact = CheckedMagnitude(integral, integralEnd, mantissa);  // 20 digits may fit
  constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
  if (whole && exact && !negative) {
    out.kind = Scalar::Kind::Unsigned;
    out.whole = mantissa;
  } else if (whole && exact && mantissa <= kMostNegative) {
    out.kind = Scalar::Kind::Integer;
    out.integer = static_cast<std::int64_t>(0 - mantissa);  // two's complement: -2^63 included
  } else {
    out.kind = Scalar::Kind::Float;
    ReadFloat(start, power, exact ? mantissa : ~std::uint64_t{0}, negative, out.real);
  }
}

// A mantissa and power of ten that a double holds exactly give the correctly rounded result in one
// operation; anything else is rounded by the standard library, and out of range (infinite, or
// flushed to zero) is left to the library's rounding and message.
void JsonCursor::ReadFloat(const char* start, std::ptrdiff_t power, std::uint64_t mantissa, bool negative,
                           double& out) {
  constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
  constexpr auto kExactPower = static_cast<std::ptrdiff_t>(kExactPowers.size()) - 1;
  if (mantissa <= kExactMantissa && power >= -kExactPower && power <= kExactPower) {
    const auto value = static_cast<double>(mantissa);
    const double scaled = power < 0 ? value / kExactPowers[static_cast<std::size_t>(-power)]
                                    : value * kExactPowers[static_cast<std::size_t>(power)];
    out = negative ? -scaled : scaled;
    return;
  }
  const auto result = std::from_chars(start, p_, out);
  if (result.ec != std::errc{} || result.ptr != p_ || !std::isfinite(out)) Unsettled();
}

// The text of a string up to and past its closing quote: a view into the text, or into scratch_
// when the string has escapes.
std::string_view JsonCursor::String() {
  Expect('"');
  const char* start = p_;
  for (;;) {
    p_ = SkipPlain(p_, end_);
    if (p_ == end_) Unsettled();
    const auto byte = static_cast<unsigned char>(*p_);
    if (byte == '"') {
      const std::string_view text(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      return text;
    }
    if (byte == '\\') return ReadEscapedRest(start);
    SkipUtf8Sequence();  // a control byte is refused there too
  }
}

std::string_view JsonCursor::ReadEscapedRest(const char* start) {
  scratch_.assign(start, p_);
  for (;;) {
    const char* run = p_;
    p_ = SkipPlain(p_, end_);
    scratch_.append(run, p_);
    if (p_ == end_) Unsettled();
    const char c = *p_;
    if (c == '"') {
      ++p_;
      return scratch_;
    }
    if (c == '\\') {
      ++p_;
      ReadEscape();
      continue;
    }
    const char* sequence = p_;
    SkipUtf8Sequence();
    scratch_.append(sequence, p_);
  }
}

void JsonCursor::ReadEscape() {
  static constexpr std::string_view kEscaped = "\"\\/bfnrt";
  static constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
  const char c = p_ < end_ ? *p_ : '\0';
  ++p_;
  if (c == 'u') return AppendUtf8(scratch_, ReadCodePoint());
  const std::size_t at = kEscaped.find(c);
  if (at == std::string_view::npos) Unsettled();
  scratch_.push_back(kMeant[at]);
}

std::uint32_t JsonCursor::ReadHex4() {
  if (end_ - p_ < 4) Unsettled();
  std::uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = code * 16 + static_cast<std::uint32_t>(HexDigit(*p_++));
  return code;
}

// After "\u": one code point, a surrogate pair joined; a lone surrogate is refused.
std::uint32_t JsonCursor::ReadCodePoint() {
  const std::uint32_t code = ReadHex4();
  if (code >= 0xDC00 && code <= 0xDFFF) Unsettled();
  if (code < 0xD800 || code > 0xDBFF) return code;
  if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') Unsettled();
  p_ += 2;
  const std::uint32_t low = ReadHex4();
  if (low < 0xDC00 || low > 0xDFFF) Unsettled();
  return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
}

// One well-formed UTF-8 sequence of two to four bytes (no overlong form, surrogate or code point
// beyond U+10FFFF), as the library checks them.
void JsonCursor::SkipUtf8Sequence() {
  const auto lead = static_cast<unsigned char>(*p_);
  int length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    Unsettled();
  }
  if (end_ - p_ < length) Unsettled();
  const auto second = static_cast<unsigned char>(p_[1]);
  if (second < low || second > high) Unsettled();
  for (int i = 2; i < length; ++i)
    if ((static_cast<unsigned char>(p_[i]) & 0xC0) != 0x80) Unsettled();
  p_ += length;
}

}  // namespace tiko::json_detail
