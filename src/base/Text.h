#pragma once
// Text rules shared by every layer. Strings are UTF-8; lengths and limits that players and stored
// files count are in UTF-16 code units, white space is the full Unicode set, upper case is the
// culture-independent simple mapping, and number parsing is strict and culture-independent.
//
// Ill-formed UTF-8 is read the way a UTF-8 decoder of the platform reads it: every maximal ill-formed
// subsequence stands for one U+FFFD. So it counts as one UTF-16 unit, is never white space, comes out
// of a conversion as U+FFFD (EF BF BD) and is percent-encoded as %EF%BF%BD. Nothing reads past the end
// of the input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tiko {

// UTF-16 code units of the text: 1 per character of the Basic Multilingual Plane, 2 above it.
std::size_t Utf16Length(std::string_view text) noexcept;
std::u16string ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string FromUtf16(std::u16string_view text);

// White space as the platform's character test knows it: space separators (Zs), U+0009–U+000D,
// U+0085, U+2028 and U+2029.
bool IsWhiteSpace(char32_t c) noexcept;
// The text without leading and trailing white space (a view into the argument).
std::string_view Trim(std::string_view text) noexcept;
// True when the text is empty or only white space.
bool IsBlank(std::string_view text) noexcept;

// True when the text holds a character that steers how text is laid out instead of being shown:
// a control character (U+0000–U+001F, U+007F–U+009F) or a bidirectional embedding, override or
// isolate (U+202A–U+202E, U+2066–U+2069), which can turn the rest of a line around. Texts from
// outside that the player sees refuse them.
bool HasControlCharacters(std::string_view text) noexcept;

// Culture-independent upper case by the simple one-to-one mapping: "ö" → "Ö", "ß" stays "ß".
// Dotless "ı" stays as it is, as the invariant culture keeps it.
char32_t ToUpperInvariant(char32_t c) noexcept;
std::string ToUpperInvariant(std::string_view text);
// Ordinal comparisons ignoring case: both sides in invariant upper case, then compared exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool ContainsIgnoreCase(std::string_view text, std::string_view part);

// The value of one hexadecimal digit (either case), or -1.
constexpr int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-encoding of one query value: the unreserved characters A–Z a–z 0–9 - . _ ~ are kept,
// every other UTF-8 byte becomes %XX with upper-case hex digits.
std::string PercentEncode(std::string_view text);

// Strict culture-independent number parsing. A double is: optional white space (U+0009–U+000D,
// space), an optional sign "+" or "-", digits with an optional "." (at least one digit), an optional
// exponent "e"/"E" with optional sign and digits, optional white space; nothing else. Values beyond
// the double range are refused (finite results only); values below it read as zero.
std::optional<double> ParseDouble(std::string_view text);
bool TryParseDouble(std::string_view text, double& value);
// A 32-bit integer: optional white space, an optional sign, decimal digits, optional white space;
// refused outside the int32 range.
std::optional<std::int32_t> ParseInt32(std::string_view text) noexcept;
bool TryParseInt32(std::string_view text, std::int32_t& value) noexcept;

// Reads one character at `offset` and advances it; an ill-formed subsequence reads as U+FFFD (as
// does an offset at or past the end, which is then left as it is).
char32_t DecodeUtf8(std::string_view text, std::size_t& offset) noexcept;
void AppendUtf8(std::string& out, char32_t c);

}  // namespace tiko
