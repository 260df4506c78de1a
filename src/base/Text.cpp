/*
 * Reads, writes and compares UTF-8 text and parses numbers from it. DecodeUtf8 moves its offset by
 * at least one byte while text remains and yields U+FFFD for ill-formed input, so the loops built
 * on it always end. AppendUtf8 is the opposite direction, and conversion, case mapping and
 * percent-encoding combine the two. The number parsers work on bytes instead, with their own ASCII
 * tests for digits and white space, and report bad input as an empty optional.
 */
#include "base/Text.h"

#include <unicode/uchar.h>

#include <charconv>
#include <limits>

namespace tiko {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool InRange(unsigned char byte, unsigned char low, unsigned char high) noexcept { return byte >= low && byte <= high; }

// The range the second byte of a sequence must lie in, which depends on its lead byte (this is what
// excludes overlong forms, surrogates and values above U+10FFFF).
void SecondByteRange(unsigned char lead, unsigned char& low, unsigned char& high) noexcept {
  // Examples: E0 80 to E0 9F would spell values below 0x800, which fit in two bytes; ED A0 would
  // start the surrogates at U+D800; F4 90 would be 0x110000, past the last code point.
  low = 0x80;
  high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
}

// Only ASCII white space surrounds a number, as the platform's number parser allows.
bool IsNumberWhite(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns text.size() when nothing but white space is left, which is how the parsers check that no
// other text follows a number.
std::size_t SkipNumberWhite(std::string_view text, std::size_t i) noexcept {
  while (i < text.size() && IsNumberWhite(text[i])) ++i;
  return i;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

// On ill-formed input the offset stops after the bytes that still formed a valid beginning: E2 82
// 41 gives one U+FFFD for the first two bytes, and the next call reads 'A'. At the end of the text
// the offset does not move, so loops must test it themselves.
char32_t DecodeUtf8(std::string_view text, std::size_t& offset) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (offset >= text.size()) return kReplacement;
  unsigned char lead = byte(offset++);
  if (lead < 0x80) return lead;
  int trailing = 0;
  char32_t value = 0;
  // C0 and C1 are left out because they could only encode values below 0x80 in two bytes.
  if (InRange(lead, 0xC2, 0xDF)) {
    trailing = 1;
    value = lead & 0x1F;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    trailing = 2;
    value = lead & 0x0F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    trailing = 3;
    value = lead & 0x07;
  } else {
    return kReplacement;  // a stray continuation byte, an overlong lead or a byte never used
  }
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  SecondByteRange(lead, low, high);
  for (int k = 0; k < trailing; ++k) {
    // Stop before the first byte that cannot continue: it starts the next character.
    if (offset >= text.size() || !InRange(byte(offset), low, high)) return kReplacement;
    // Each trailing byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
    value = (value << 6) | (byte(offset++) & 0x3F);
    // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
    low = 0x80;
    high = 0xBF;
  }
  return value;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values past the last code point have no UTF-8 form, so replacing them keeps the
  // appended bytes well-formed.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t Utf16Length(std::string_view text) noexcept {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) units += DecodeUtf8(text, i) > 0xFFFF ? 2 : 1;
  return units;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 has bytes, so this one reservation is enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = DecodeUtf8(text, i);
    if (c > 0xFFFF) {
      // U+1F600 leaves 0xF600 here; its upper ten bits 0x3D give D83D and its lower ten bits 0x200
      // give DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // Skips the low half of the pair; the loop's own step skips the high half.
      ++i;
    }
    AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

bool IsWhiteSpace(char32_t c) noexcept {
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0) return true;
  if (c < 0x1680) return false;
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view Trim(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!IsWhiteSpace(DecodeUtf8(text, next))) break;
    begin = next;
  }
  // Walk forwards remembering where the last non-white character ends: UTF-8 is not safely read
  // backwards when it may be ill-formed.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    char32_t c = DecodeUtf8(text, i);
    if (!IsWhiteSpace(c)) end = i;
  }
  // The result is a view into the caller's bytes and must not outlive them. Text of white space
  // alone leaves end equal to begin and gives an empty view.
  return text.substr(begin, end - begin);
}

bool IsBlank(std::string_view text) noexcept { return Trim(text).empty(); }

bool HasControlCharacters(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = DecodeUtf8(text, i);
    // Besides the C0 and C1 controls and DEL, this catches the invisible marks that change text
    // direction (embeddings, overrides and isolates). Tabs and line breaks count as controls too.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      return true;
  }
  return false;
}

char32_t ToUpperInvariant(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
  if (c == 0x0131) return c;  // the invariant culture keeps dotless i; Unicode would give "I"
  // This is the simple one-to-one mapping, so "ß" stays as it is instead of becoming "SS".
  // ContainsIgnoreCase depends on that.
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

std::string ToUpperInvariant(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Ill-formed input comes out as U+FFFD, so the result is always well-formed UTF-8.
  for (std::size_t i = 0; i < text.size();) AppendUtf8(out, ToUpperInvariant(DecodeUtf8(text, i)));
  return out;
}

// Each text has its own offset because equal characters may differ in byte length between cases.
// Ill-formed sequences all decode to U+FFFD and therefore equal one another.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (ToUpperInvariant(DecodeUtf8(a, i)) != ToUpperInvariant(DecodeUtf8(b, j))) return false;
  }
  // When one text is only the beginning of the other, one offset has not reached its end and the
  // result is false.
  return i == a.size() && j == b.size();
}

// An empty part is found in every text.
bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  // Upper case maps one character to one character, and a match of well-formed UTF-8 bytes is a
  // match of whole characters, so a byte search over both upper-cased texts is exact.
  return ToUpperInvariant(text).find(ToUpperInvariant(part)) != std::string::npos;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  bytes.reserve(text.size());
  // Decoding and re-encoding first means only well-formed UTF-8 gets escaped: a stray FF byte ends
  // up as %EF%BF%BD.
  for (std::size_t i = 0; i < text.size();) AppendUtf8(bytes, DecodeUtf8(text, i));
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    auto byte = static_cast<unsigned char>(ch);
    bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || IsDigit(ch) || ch == '-' ||
                      ch == '.' || ch == '_' || ch == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

// Collects the digits as one integer plus a power of ten, then lets from_chars do the correctly
// rounded conversion. "0.0012e3" gives digits "12" and exponent -4 + 3 = -1, so "12e-1" is
// converted to 1.2.
std::optional<double> ParseDouble(std::string_view text) {
  std::size_t i = SkipNumberWhite(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // Significant digits without leading zeros, and the power of ten that scales them.
  std::string digits;
  std::int64_t exponent = 0;
  bool anyDigit = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    anyDigit = true;
    if (!digits.empty() || text[i] != '0') digits += text[i];
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      anyDigit = true;
      if (!digits.empty() || text[i] != '0') digits += text[i];
      // Counts dropped zeros as well, since they still shift the value.
      --exponent;
    }
  }
  // Rejects "", "-" and "."; both ".5" and "5." pass.
  if (!anyDigit) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
    // An exponent mark without digits makes the whole text invalid rather than ending the number
    // early.
    if (j >= text.size() || !IsDigit(text[j])) return std::nullopt;
    std::int64_t written = 0;
    for (; j < text.size() && IsDigit(text[j]); ++j) {
      // Far beyond any double either way; saturating keeps the sum below from overflowing.
      if (written < 1'000'000) written = written * 10 + (text[j] - '0');
    }
    exponent += negativeExponent ? -written : written;
    i = j;
  }
  if (SkipNumberWhite(text, i) != text.size()) return std::nullopt;

  // Keeps the sign of zero, so "-0" and negative values too small for a double give -0.0.
  double zero = negative ? -0.0 : 0.0;
  if (digits.empty()) return zero;
  // Leading zeros of the fraction were not kept, so the first digit is non-zero: the value lies in
  // [10^(magnitude-1), 10^magnitude).
  std::int64_t magnitude = exponent + static_cast<std::int64_t>(digits.size());
  // The largest double is about 1.8e308 and the smallest above zero about 4.9e-324, so these
  // limits settle only clear cases; anything nearer the edges is left to from_chars.
  if (magnitude > 310) return std::nullopt;
  if (magnitude < -330) return zero;
  std::string normal = digits + "e" + std::to_string(exponent);
  double value = 0;
  auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // The same error code covers overflow and underflow, and the sign of magnitude tells them apart.
  if (error == std::errc::result_out_of_range) {
    if (magnitude > 0) return std::nullopt;
    return zero;
  }
  if (error != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
  return negative ? -value : value;
}

// On failure value keeps what it held, so a caller can set a default beforehand.
bool TryParseDouble(std::string_view text, double& value) {
  auto parsed = ParseDouble(text);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

std::optional<std::int32_t> ParseInt32(std::string_view text) noexcept {
  std::size_t i = SkipNumberWhite(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A digit must follow the sign directly, so "- 5" is rejected.
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  // One above the int32 maximum, so that "-2147483648" gets through the loop; the check after
  // negation rejects the same magnitude without a minus. Testing after each digit also keeps the
  // 64-bit magnitude from overflowing on long input.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit) return std::nullopt;
  }
  if (SkipNumberWhite(text, i) != text.size()) return std::nullopt;
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

bool TryParseInt32(std::string_view text, std::int32_t& value) noexcept {
  auto parsed = ParseInt32(text);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

}  // namespace tiko
