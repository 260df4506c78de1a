#include "base/Json.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace tiko {

namespace {

// The DOM builder with a nesting limit: counting in the SAX events costs nothing, where the
// parser's callback interface doubles the parse time of a chart.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<JsonValue> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<JsonValue>;
  explicit DepthLimitedBuilder(JsonValue& root) : Base(root, true) {}

  bool start_object(std::size_t elements) {
    Enter();
    return Base::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t elements) {
    Enter();
    return Base::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  void Enter() {
    if (++depth_ > kJsonMaxDepth)
      throw InvalidData("JSON nesting is deeper than " + std::to_string(kJsonMaxDepth) + " levels");
  }
  int depth_ = 0;
};

}  // namespace

JsonValue JsonParse(std::string_view text) {
  // The parser skips a UTF-8 byte-order mark and rejects invalid UTF-8 inside strings.
  JsonValue root;
  DepthLimitedBuilder builder(root);
  try {
    JsonValue::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception& error) {
    throw InvalidData(std::string("Invalid JSON: ") + error.what());
  }
  return root;
}

std::string JsonDump(const JsonValue& value, bool pretty) {
  try {
    return value.dump(pretty ? 4 : -1);
  } catch (const nlohmann::json::exception& error) {
    throw InvalidData(std::string("JSON cannot be written: ") + error.what());
  }
}

namespace json_detail {

void Mismatch(std::string_view key, std::string_view expected) {
  throw InvalidData("JSON field \"" + std::string(key) + "\" is not " + std::string(expected));
}

JsonValue DoubleValue(double value, std::string_view key) {
  if (!std::isfinite(value)) throw InvalidData("JSON field \"" + std::string(key) + "\" is not a finite number");
  return JsonValue(value);
}

namespace {

// The shortest text of the float, read back as a double: the JSON writer writes that double with
// the same digits (a double has more precision than the float's shortest text needs).
double WidenedFloat(float value, std::string_view key) {
  if (!std::isfinite(value)) throw InvalidData("JSON field \"" + std::string(key) + "\" is not a finite number");
  std::array<char, 32> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  double widened = 0;
  std::from_chars(buffer.data(), result.ptr, widened);
  return widened;
}

constexpr bool Plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Whether any of the eight bytes of the word is not Plain. Each test is exact about whether some
// byte matches (only which byte it is may be blurred by a borrow), which is all the question needs.
constexpr bool AnyNotPlain(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  auto anyBelow = [](std::uint64_t x, std::uint64_t n) { return (x - kOnes * n) & ~x & kHigh; };
  auto anyZero = [&](std::uint64_t x) { return anyBelow(x, 1); };
  return ((word & kHigh) | anyBelow(word, 0x20) | anyZero(word ^ (kOnes * '"')) | anyZero(word ^ (kOnes * '\\'))) != 0;
}

// How many bytes from `from` on are Plain; eight at a time while they last, as texts are long runs
// of them.
std::size_t PlainEnd(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if (AnyNotPlain(word)) break;
  }
  while (i < text.size() && Plain(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

}  // namespace

JsonValue FloatValue(float value, std::string_view key) { return JsonValue(WidenedFloat(value, key)); }

TextWriter::TextWriter(std::string& out, bool pretty) : out_(&out), pretty_(pretty) {
  // The text replaces what out held, in the storage it already has (a kept buffer is neither grown
  // nor cleared again).
  out.resize(std::max(out.capacity(), std::size_t{64}));
  at_ = out.data();
  end_ = out.data() + out.size();
}

TextWriter::~TextWriter() { out_->resize(static_cast<std::size_t>(at_ - out_->data())); }

void TextWriter::Grow(std::size_t n) {
  auto used = static_cast<std::size_t>(at_ - out_->data());
  out_->resize(std::max(out_->size() * 2, used + n));
  at_ = out_->data() + used;
  end_ = out_->data() + out_->size();
}

void TextWriter::Put(std::string_view text) {
  std::memcpy(Room(text.size()), text.data(), text.size());
  at_ += text.size();
}

void TextWriter::Newline() {
  auto indent = static_cast<std::size_t>(depth_) * 4;
  char* at = Room(indent + 1);
  *at = '\n';
  std::memset(at + 1, ' ', indent);
  at_ += indent + 1;
}

void TextWriter::Open(char bracket) {
  Put(bracket);
  ++depth_;
  first_ = true;
}

void TextWriter::Close(char bracket, bool empty) {
  --depth_;
  if (!empty && pretty_) Newline();
  Put(bracket);
  first_ = false;
}

void TextWriter::String(std::string_view text) {
  // Printable ASCII without quote or backslash, nearly every text, is copied whole.
  char* at = Room(text.size() + 2);
  *at++ = '"';
  std::memcpy(at, text.data(), text.size());
  std::size_t plain = PlainEnd(text, 0);
  at_ = at + plain;
  if (plain < text.size()) EscapedString(text, plain);
  Put('"');
}

void TextWriter::EscapedString(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    std::size_t plain = PlainEnd(text, i);
    if (plain > i) {
      Put(text.substr(i, plain - i));
      i = plain;
      continue;
    }
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // Copy one whole, valid UTF-8 sequence; anything else cannot be written.
      int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
      if (length == 0 || i + length > text.size()) throw InvalidData("JSON text is not valid UTF-8");
      std::uint32_t code = byte & (0x7F >> length);
      for (int k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) throw InvalidData("JSON text is not valid UTF-8");
        code = (code << 6) | (next & 0x3F);
      }
      bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
      if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        throw InvalidData("JSON text is not valid UTF-8");
      Put(text.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
      continue;
    }
    switch (byte) {
      case '"':
        Put("\\\"");
        break;
      case '\\':
        Put("\\\\");
        break;
      case '\b':
        Put("\\b");
        break;
      case '\f':
        Put("\\f");
        break;
      case '\n':
        Put("\\n");
        break;
      case '\r':
        Put("\\r");
        break;
      case '\t':
        Put("\\t");
        break;
      default: {
        // Only control characters are left here.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        Put(escaped);
      }
    }
    ++i;
  }
}

void TextWriter::Double(double value, std::string_view key) {
  if (!std::isfinite(value)) throw InvalidData("JSON field \"" + std::string(key) + "\" is not a finite number");
  constexpr std::size_t kLongest = 64;  // the library's shortest text of any double is far shorter
  char* at = Room(kLongest);
  at_ = nlohmann::detail::to_chars(at, at + kLongest, value);
}

void TextWriter::Float(float value, std::string_view key) { Double(WidenedFloat(value, key), key); }

void TextWriter::Integer(std::int64_t value) {
  constexpr std::size_t kLongest = 24;
  char* at = Room(kLongest);
  at_ = std::to_chars(at, at + kLongest, value).ptr;
}

void TextWriter::Unsigned(std::uint64_t value) {
  constexpr std::size_t kLongest = 24;
  char* at = Room(kLongest);
  at_ = std::to_chars(at, at + kLongest, value).ptr;
}

float NarrowToFloat(double value, std::string_view key) {
  // Halfway between the largest float and the next power of two: anything from here on rounds to
  // infinity, which no record can write back. Below it, the shortest text of the largest float
  // (3.4028235e38, a little above it as a double) still reads as that float.
  constexpr double kFloatOverflow = 0x1.ffffffp127;
  if (std::fabs(value) >= kFloatOverflow) Mismatch(key, "a number in float range");
  return static_cast<float>(value);
}

int FindField(const std::vector<FieldEntry>& entries, int expected, std::string_view key) {
  // Field names are short: comparing them in place beats a call to memcmp per key.
  auto same = [key](std::string_view name) {
    if (name.size() != key.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (name[i] != key[i]) return false;
    return true;
  };
  const int count = static_cast<int>(entries.size());
  if (expected < count && same(entries[static_cast<std::size_t>(expected)].name)) return expected;
  for (int i = 0; i < count; ++i)
    if (same(entries[static_cast<std::size_t>(i)].name)) return i;
  return -1;
}

double Scalar::AsDouble() const {
  switch (kind) {
    case Kind::Integer:
      return static_cast<double>(integer);
    case Kind::Unsigned:
      return static_cast<double>(whole);
    default:
      return real;
  }
}

Scalar ScalarOf(const JsonValue& value) {
  Scalar scalar;
  if (value.is_boolean()) {
    scalar.kind = Scalar::Kind::Boolean;
    scalar.boolean = value.get<bool>();
  } else if (value.is_number_unsigned()) {
    scalar.kind = Scalar::Kind::Unsigned;
    scalar.whole = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    scalar.kind = Scalar::Kind::Integer;
    scalar.integer = value.get<std::int64_t>();
  } else if (value.is_number_float()) {
    scalar.kind = Scalar::Kind::Float;
    scalar.real = value.get<double>();
  } else if (value.is_string()) {
    scalar.kind = Scalar::Kind::String;
    scalar.text = value.get_ref<const std::string&>();
  }
  return scalar;
}

std::int64_t ReadInteger(const Scalar& value, std::string_view key, std::int64_t min, std::uint64_t max) {
  switch (value.kind) {
    case Scalar::Kind::Unsigned:
      if (value.whole > max) Mismatch(key, "an integer in range");
      return static_cast<std::int64_t>(value.whole);
    case Scalar::Kind::Integer:
      if (value.integer < min || (value.integer >= 0 && static_cast<std::uint64_t>(value.integer) > max))
        Mismatch(key, "an integer in range");
      return value.integer;
    case Scalar::Kind::Float: {
      // 3.0 is an integral number written with a fraction; 3.5 is not an integer.
      double number = value.real;
      if (std::trunc(number) != number || number < static_cast<double>(min) || number > static_cast<double>(max) ||
          number >= 9223372036854775808.0)
        Mismatch(key, "an integer in range");
      return static_cast<std::int64_t>(number);
    }
    default:
      Mismatch(key, "an integer");
  }
}

}  // namespace json_detail
}  // namespace tiko
