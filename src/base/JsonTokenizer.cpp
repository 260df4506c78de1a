// A strict JSON tokenizer that sends the record reader's events (base/Json.h). It settles only text
// the JSON library would read to exactly the same values; at anything else it gives up with
// InvalidData and the reader reads the text again through the library's tree, so every message and
// rule stays the library's. Strings without escapes are passed on as views into the text, which
// spares the copies that made the library's tokenizer most of a chart's reading time.

#include <array>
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

[[noreturn]] void Unsettled() { throw InvalidData("JSON text is left to the tree reader"); }

// Bytes a string holds as they are: printable ASCII other than the quote and the backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  Unsettled();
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

class Tokenizer {
 public:
  Tokenizer(std::string_view text, EventReader& reader)
      : p_(text.data()), end_(text.data() + text.size()), reader_(reader) {}

  void Run() {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    ReadValue();
    while (depth_ > 0) NextInContainer();
    SkipSpace();
    if (p_ != end_) Unsettled();
  }

 private:
  char Peek() const { return p_ < end_ ? *p_ : '\0'; }  // a NUL byte is wrong wherever Peek looks

  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void Expect(char c) {
    if (Peek() != c) Unsettled();
    ++p_;
  }

  // Inside an open object or list: its end, or the next item (after a comma unless it is the first).
  void NextInContainer() {
    SkipSpace();
    const bool object = inObject_[static_cast<std::size_t>(depth_)];
    const char c = Peek();
    if (c == (object ? '}' : ']')) {
      ++p_;
      CloseContainer();
      return;
    }
    if (!first_) Expect(',');
    first_ = false;
    if (object) ReadKey();
    ReadValue();
  }

  void OpenContainer(bool object) {
    reader_.Open(object);  // the reader refuses nesting beyond the limit
    if (depth_ >= kJsonMaxDepth) Unsettled();
    inObject_[static_cast<std::size_t>(++depth_)] = object;
    first_ = true;
  }

  void CloseContainer() {
    reader_.Close();
    --depth_;
    first_ = false;
  }

  void ReadKey() {
    SkipSpace();
    Expect('"');
    reader_.Key(ReadString());
    SkipSpace();
    Expect(':');
  }

  // One value; an object or a list is opened, and NextInContainer reads what it holds.
  void ReadValue() {
    SkipSpace();
    Scalar scalar;
    switch (Peek()) {
      case '{':
      case '[':
        OpenContainer(*p_++ == '{');
        return;
      case '"':
        ++p_;
        scalar.kind = Scalar::Kind::String;
        scalar.text = ReadString();
        break;
      case 't':
        ReadLiteral("true");
        scalar.kind = Scalar::Kind::Boolean;
        scalar.boolean = true;
        break;
      case 'f':
        ReadLiteral("false");
        scalar.kind = Scalar::Kind::Boolean;
        break;
      case 'n':
        ReadLiteral("null");
        break;
      default:
        ReadNumber(scalar);
    }
    reader_.Value(scalar);
  }

  void ReadLiteral(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) Unsettled();
    p_ += word.size();
  }

  void SkipDigits() {
    if (!IsDigit(Peek())) Unsettled();
    while (IsDigit(Peek())) ++p_;
  }

  // The library's number rule: a whole number that fits 64 bits is an integer (signed when
  // negative, -0 included), anything else a correctly rounded double, refused when infinite.
  void ReadNumber(Scalar& scalar) {
    const char* start = p_;
    const bool negative = Peek() == '-';
    if (negative) ++p_;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (Peek() == '0') {
      ++p_;
    } else {
      if (!IsDigit(Peek())) Unsettled();
      while (IsDigit(Peek())) {
        const auto digit = static_cast<std::uint64_t>(*p_++ - '0');
        overflow = overflow || magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10;
        magnitude = magnitude * 10 + digit;
      }
    }
    bool whole = true;
    if (Peek() == '.') {
      ++p_;
      whole = false;
      SkipDigits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++p_;
      whole = false;
      if (Peek() == '+' || Peek() == '-') ++p_;
      SkipDigits();
    }
    constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
    if (whole && !overflow && !negative) {
      scalar.kind = Scalar::Kind::Unsigned;
      scalar.whole = magnitude;
    } else if (whole && !overflow && magnitude <= kMostNegative) {
      scalar.kind = Scalar::Kind::Integer;
      scalar.integer = static_cast<std::int64_t>(0 - magnitude);  // two's complement: -2^63 included
    } else {
      scalar.kind = Scalar::Kind::Float;
      // Out of range (infinite, or flushed to zero) is left to the library's rounding and message.
      const auto result = std::from_chars(start, p_, scalar.real);
      if (result.ec != std::errc{} || result.ptr != p_ || !std::isfinite(scalar.real)) Unsettled();
    }
  }

  // The text of a string after its opening quote, up to and past its closing one: a view into the
  // text, or into scratch_ when the string has escapes.
  std::string_view ReadString() {
    const char* start = p_;
    for (;;) {
      while (p_ < end_ && kPlainBytes[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_) Unsettled();
      const auto byte = static_cast<unsigned char>(*p_);
      if (byte == '"') {
        const std::string_view text(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return text;
      }
      if (byte == '\\') {
        scratch_.assign(start, p_);
        return ReadEscapedRest();
      }
      SkipUtf8Sequence();  // a control byte is refused there too
    }
  }

  std::string_view ReadEscapedRest() {
    for (;;) {
      const char* run = p_;
      while (p_ < end_ && kPlainBytes[static_cast<unsigned char>(*p_)]) ++p_;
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

  void ReadEscape() {
    static constexpr std::string_view kEscaped = "\"\\/bfnrt";
    static constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
    const char c = Peek();
    ++p_;
    if (c == 'u') return AppendUtf8(scratch_, ReadCodePoint());
    const std::size_t at = kEscaped.find(c);
    if (at == std::string_view::npos) Unsettled();
    scratch_.push_back(kMeant[at]);
  }

  std::uint32_t ReadHex4() {
    if (end_ - p_ < 4) Unsettled();
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) code = code * 16 + static_cast<std::uint32_t>(HexDigit(*p_++));
    return code;
  }

  // After "\u": one code point, a surrogate pair joined; a lone surrogate is refused.
  std::uint32_t ReadCodePoint() {
    const std::uint32_t code = ReadHex4();
    if (code >= 0xDC00 && code <= 0xDFFF) Unsettled();
    if (code < 0xD800 || code > 0xDBFF) return code;
    Expect('\\');
    Expect('u');
    const std::uint32_t low = ReadHex4();
    if (low < 0xDC00 || low > 0xDFFF) Unsettled();
    return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }

  // One well-formed UTF-8 sequence of two to four bytes (no overlong form, surrogate or code point
  // beyond U+10FFFF), as the library checks them.
  void SkipUtf8Sequence() {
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

  const char* p_;
  const char* end_;
  EventReader& reader_;
  std::string scratch_;
  std::array<bool, kJsonMaxDepth + 1> inObject_{};
  int depth_ = 0;
  bool first_ = false;
};

}  // namespace

void Tokenize(std::string_view text, EventReader& reader) { Tokenizer(text, reader).Run(); }

}  // namespace tiko::json_detail
