/*
 * Turns doubles, floats and 64-bit integers into text by a format string and a culture's symbols.
 * Each value first becomes a Digits record; FormatStandard then handles a letter with an optional
 * precision and FormatCustom a pattern of placeholders, both rounding with RoundDigits and writing
 * through Writer. In the standard formats std::to_chars has already rounded floating-point digits,
 * so they are only cut afterwards, while integers and all custom patterns round half up on the
 * decimal digits.
 */
#include "base/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

#include "base/Errors.h"

namespace tiko {

namespace {

constexpr int kGroupSize = 3;      // both cultures group by threes
constexpr int kMaxPrecision = 99;  // two digits after the format letter
constexpr int kCustomDigitsDouble = 15;
constexpr int kCustomDigitsFloat = 7;
// Least limit for plain notation when G or R has no precision: 1e16 has 17 integer digits and is
// written out, 1e17 has 18 and becomes 1E+17.
constexpr int kRoundTripDigitsDouble = 17;
constexpr int kRoundTripDigitsFloat = 9;
constexpr std::string_view kPerMille = "\xE2\x80\xB0";  // ‰

// A decimal number as the formatter works on it: value = 0.digits × 10^scale, no leading or
// trailing zero digits, no digits at all for zero. Floating-point values keep the sign of zero.
struct Digits {
  std::string digits;
  // Position of the point relative to the digits: 123.45 is "12345" with scale 3, 0.001 is "1"
  // with scale -2.
  int scale = 0;
  bool negative = false;
  // False for integers, which round half up in the standard formats and have no negative zero.
  bool floating = true;
};

// Reads the magnitude that to_chars wrote, fixed ("123.45") or scientific ("1.2345e+02").
Digits ReadDecimal(std::string_view text, bool negative) {
  Digits d;
  d.negative = negative;
  // Number of digits before the point, or -1 while no point has been seen.
  int pointAt = -1;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      pointAt = static_cast<int>(d.digits.size());
    } else {
      d.digits += text[i];
    }
  }
  int exponent = 0;
  if (i < text.size()) {
    std::string_view rest = text.substr(i + 1);
    // std::from_chars accepts a minus sign but no plus sign, so the plus of "e+02" has to go
    // first.
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
  }
  // "1.2345e+02" has one digit before the point and exponent 2, which gives scale 3.
  d.scale = (pointAt < 0 ? static_cast<int>(d.digits.size()) : pointAt) + exponent;
  std::size_t lead = d.digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    d.digits.clear();
    d.scale = 0;
    return d;
  }
  d.digits.erase(0, lead);
  // Each leading zero dropped moves the point one place: "0.05" is read as "005" with scale 1 and
  // ends as "5" with scale -1. Trailing zeros can go without touching the scale.
  d.scale -= static_cast<int>(lead);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

// The shortest digits that read back as the same value.
template <class Real>
Digits ShortestDigits(Real value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  return ReadDecimal(std::string_view(buffer, result.ptr - buffer), std::signbit(value));
}

// The exact binary value correctly rounded to `count` significant digits, halves to even.
template <class Real>
Digits SignificantDigits(Real value, int count) {
  char buffer[160];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, count - 1);
  return ReadDecimal(std::string_view(buffer, result.ptr - buffer), std::signbit(value));
}

// The exact binary value correctly rounded to `count` fraction digits, halves to even.
template <class Real>
Digits FractionDigits(Real value, int count) {
  char buffer[512];  // 309 integer digits, the point and at most 99 fraction digits
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, count);
  return ReadDecimal(std::string_view(buffer, result.ptr - buffer), std::signbit(value));
}

Digits IntegerDigits(std::uint64_t magnitude, bool negative) {
  Digits d = ReadDecimal(std::to_string(magnitude), negative);
  d.floating = false;
  // Unlike a floating-point zero, an integer zero drops its sign.
  if (d.digits.empty()) d.negative = false;
  return d;
}

// Keeps the digits before position `pos`. With `halfUp` the first dropped digit rounds the kept ones
// (5 and above up); without it the digits are already correctly rounded and are only cut.
void RoundDigits(Digits& d, int pos, bool halfUp) {
  int size = static_cast<int>(d.digits.size());
  int i = std::clamp(pos, 0, size);
  // When the clamp moved pos, nothing rounds up: below zero the first dropped digit is an implied
  // 0, and past the end no digit is dropped. Position 0 can still round up, as 0.6 without
  // fraction digits becomes 1.
  if (i == pos && halfUp && i < size && d.digits[i] >= '5') {
    while (i > 0 && d.digits[i - 1] == '9') --i;
    if (i > 0) {
      ++d.digits[i - 1];
    } else {
      // The carry ran through every kept digit: 996 cut to two digits becomes "1" with scale 4,
      // which is 1000.
      ++d.scale;
      d.digits = "1";
      i = 1;
    }
  } else {
    while (i > 0 && d.digits[i - 1] == '0') --i;
  }
  // Both branches have stepped back over trailing nines or zeros, so the digits again end in a
  // nonzero one, as Digits requires.
  d.digits.resize(i);
  if (i == 0) {
    if (!d.floating) d.negative = false;  // only floating-point values have a negative zero
    d.scale = 0;
  }
}

// Past the stored digits every place is zero, because trailing zeros are not kept: 1200 is "12"
// with scale 4.
char DigitAt(const Digits& d, std::size_t& cur) { return cur < d.digits.size() ? d.digits[cur++] : '0'; }

struct Standard {
  char letter = 0;     // 0: a custom format
  int precision = -1;  // -1: none written
};

// An empty format means G. A single letter, alone or followed only by digits, is a standard format
// even if no case knows the letter; the callers then raise the error. Anything else, such as
// "0.00" or "F2x", is custom.
Standard ParseStandard(std::string_view format) {
  if (format.empty()) return {'G', -1};
  char c = format[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return {};
  std::size_t i = 1;
  int precision = 0;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
    // The cap keeps a long run of digits from overflowing int and is still far above the limit
    // checked below.
    precision = std::min(precision * 10 + (format[i] - '0'), 1'000'000);
  }
  if (i != format.size()) return {};  // a letter followed by more than digits is a custom format
  if (format.size() == 1) return {c, -1};
  if (precision > kMaxPrecision) throw ArgumentOutOfRange("format", "The format precision is above 99.");
  return {c, precision};
}

[[noreturn]] void BadFormat() { throw ArgumentError("Format specifier was invalid."); }

// Collects one result in out_. The culture is held by reference and must outlive the writer.
class Writer {
 public:
  explicit Writer(const NumberFormat& culture) : culture_(culture) {}

  std::string& Out() { return out_; }

  void Exponent(int value, char letter, int minDigits, bool positiveSign) {
    out_ += letter;
    if (value < 0) {
      out_ += culture_.negativeSign;
      value = -value;
    } else if (positiveSign) {
      out_ += culture_.positiveSign;
    }
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < minDigits) out_.append(minDigits - text.size(), '0');
    out_ += text;
  }

  // Plain or scientific notation by the exponent, as "G" writes it.
  void General(const Digits& d, int maxDigits, char exponentLetter) {
    int digPos = d.scale;
    bool scientific = false;
    // Scale -3 is the smallest still written plainly: 0.0001 stays as it is, 0.00001 becomes
    // 1E-05. Scientific notation puts exactly one digit before the point.
    if (digPos > maxDigits || digPos < -3) {
      digPos = 1;
      scientific = true;
    }
    std::size_t cur = 0;
    if (digPos > 0) {
      for (; digPos > 0; --digPos) out_ += DigitAt(d, cur);
    } else {
      out_ += '0';
    }
    if (cur < d.digits.size() || digPos < 0) {
      out_ += culture_.decimalSeparator;
      for (; digPos < 0; ++digPos) out_ += '0';
      out_.append(d.digits, cur);
    }
    // One digit stands before the point, so the exponent is one less than the scale: 0.12 × 10^20
    // is written 1.2E+19.
    if (scientific) Exponent(d.scale - 1, exponentLetter, 2, true);
  }

  // Integer part (grouped or not), then exactly `fraction` digits.
  void Fixed(const Digits& d, int fraction, bool grouped) {
    std::size_t cur = 0;
    int digPos = d.scale;
    if (digPos > 0) {
      std::string integer;
      for (int i = 0; i < digPos; ++i) integer += DigitAt(d, cur);
      for (int i = 0; i < digPos; ++i) {
        // A separator goes where the number of digits still to come is a multiple of three: with
        // seven digits, before the second and the fifth, as in 1,234,567.
        if (grouped && i > 0 && (digPos - i) % kGroupSize == 0) out_ += culture_.groupSeparator;
        out_ += integer[i];
      }
      digPos = 0;
    } else {
      out_ += '0';
    }
    if (fraction <= 0) return;
    out_ += culture_.decimalSeparator;
    // A negative scale means zeros between the point and the first digit: 0.05 has scale -1 and
    // gets one zero. The minimum keeps a tiny value from writing more than `fraction` places.
    int zeros = std::min(-digPos, fraction);
    out_.append(zeros, '0');
    for (int i = zeros; i < fraction; ++i) out_ += DigitAt(d, cur);
  }

 private:
  const NumberFormat& culture_;
  std::string out_;
};

std::string FormatStandard(Digits d, Standard standard, int roundTripDigits, const NumberFormat& culture) {
  Writer w(culture);
  // 2.5 under F0 arrives from to_chars as 2, halves going to even, and must not be rounded again.
  // Integer digits arrive whole and are rounded here: 25 under G1 gives 3E+01.
  bool halfUp = !d.floating;
  switch (standard.letter) {
    case 'F':
    case 'f':
    case 'N':
    case 'n': {
      int fraction = standard.precision < 0 ? culture.numberDecimalDigits : standard.precision;
      RoundDigits(d, d.scale + fraction, halfUp);
      // Read after rounding, and a floating-point value keeps its sign even at zero: -0.4 under F0
      // gives -0.
      if (d.negative) w.Out() += culture.negativeSign;
      w.Fixed(d, fraction, standard.letter == 'N' || standard.letter == 'n');
      break;
    }
    case 'G':
    case 'g':
    case 'R':
    case 'r': {
      // Without a precision the limit is at least the number of digits present, so nothing is cut.
      // G0 counts as no precision.
      int maxDigits = standard.precision > 0 ? standard.precision : std::max<int>(d.digits.size(), roundTripDigits);
      RoundDigits(d, maxDigits, halfUp);
      if (d.negative) w.Out() += culture.negativeSign;
      w.General(d, maxDigits, (standard.letter == 'g' || standard.letter == 'r') ? 'e' : 'E');
      break;
    }
    default:
      BadFormat();
  }
  return std::move(w.Out());
}

// --- Custom formats -------------------------------------------------------------------------------

// Index of the first character after the closing quote, or the end.
std::size_t SkipQuoted(std::string_view format, std::size_t src, char quote) {
  while (src < format.size() && format[src++] != quote) {
  }
  return src;
}

// The symbol is three bytes of UTF-8, so it has to be tested before a pattern byte is taken
// singly. `at` must not lie past the end, where substr throws.
bool IsPerMille(std::string_view format, std::size_t at) { return format.substr(at, kPerMille.size()) == kPerMille; }

// Start of section 0, 1 or 2; a missing or empty section falls back to the first.
std::size_t FindSection(std::string_view format, int section) {
  if (section == 0) return 0;
  std::size_t src = 0;
  while (src < format.size()) {
    char ch = format[src++];
    // A semicolon inside quotes or after a backslash is text and does not end a section.
    if (ch == '\'' || ch == '"') {
      src = SkipQuoted(format, src, ch);
    } else if (ch == '\\') {
      if (src < format.size()) ++src;
    } else if (ch == ';') {
      if (--section != 0) continue;
      // In "0;;z" section 1 is empty and gives offset 0, while section 2 starts at the z. Offset 0
      // also tells FormatCustom that the first section is in use.
      if (src < format.size() && format[src] != ';') return src;
      return 0;
    }
  }
  return 0;
}

// "0", "+0" or "-0" must follow the E; otherwise the letter is plain text.
bool StartsExponent(std::string_view format, std::size_t src) {
  if (src < format.size() && format[src] == '0') return true;
  return src + 1 < format.size() && (format[src] == '+' || format[src] == '-') && format[src + 1] == '0';
}

// What one section asks for, from a first pass over it.
struct SectionLayout {
  // Positions below count the placeholders '#' and '0' seen so far, not characters. For "#,##0.00"
  // the scan ends with digitCount 6, decimalPos 4, firstDigit 3, lastDigit 6 and thousandSeps set.
  int digitCount = 0;
  int decimalPos = -1;
  int firstDigit = INT_MAX;  // position of the first '0'
  int lastDigit = 0;         // position after the last '0'
  bool scientific = false;
  int thousandPos = -1;
  int thousandCount = 0;
  bool thousandSeps = false;
  int scaleAdjust = 0;
};

SectionLayout ScanSection(std::string_view format, std::size_t src) {
  SectionLayout s;
  while (src < format.size() && format[src] != ';') {
    if (IsPerMille(format, src)) {
      s.scaleAdjust += 3;
      src += kPerMille.size();
      continue;
    }
    char ch = format[src++];
    switch (ch) {
      case '#':
        ++s.digitCount;
        break;
      case '0':
        if (s.firstDigit == INT_MAX) s.firstDigit = s.digitCount;
        ++s.digitCount;
        s.lastDigit = s.digitCount;
        break;
      case '.':
        if (s.decimalPos < 0) s.decimalPos = s.digitCount;
        break;
      case ',':
        // A comma counts only after a placeholder and before the point; elsewhere it has no
        // effect.
        if (s.digitCount > 0 && s.decimalPos < 0) {
          if (s.thousandPos >= 0) {
            if (s.thousandPos == s.digitCount) {
              ++s.thousandCount;
              break;
            }
            // Placeholders followed the earlier comma, so that one asks for grouping. The new run
            // may still turn out to be a divisor.
            s.thousandSeps = true;
          }
          s.thousandPos = s.digitCount;
          s.thousandCount = 1;
        }
        break;
      case '%':
        s.scaleAdjust += 2;
        break;
      case '\'':
      case '"':
        src = SkipQuoted(format, src, ch);
        break;
      case '\\':
        if (src < format.size()) ++src;
        break;
      case 'E':
      case 'e':
        if (StartsExponent(format, src)) {
          // Steps over the sign or first zero and then the remaining zeros, which must not be
          // counted as digit placeholders.
          while (++src < format.size() && format[src] == '0') {
          }
          s.scientific = true;
        }
        break;
      default:
        break;
    }
  }
  if (s.decimalPos < 0) s.decimalPos = s.digitCount;
  if (s.thousandPos >= 0) {
    if (s.thousandPos == s.decimalPos) {
      // 1234567 under "0,," has two such commas, so its scale drops by 6 and it prints as 1.
      s.scaleAdjust -= s.thousandCount * 3;  // commas right before the point divide by 1000 each
    } else {
      s.thousandSeps = true;
    }
  }
  return s;
}

std::string FormatCustom(Digits d, std::string_view format, const NumberFormat& culture) {
  std::size_t section = FindSection(format, d.digits.empty() ? 2 : d.negative ? 1 : 0);
  SectionLayout s;
  // Runs at most twice: a value that rounds to zero starts again with the zero section, and the
  // second pass finds no digits. Under "0;(0);nil", -0.4 first takes the middle section and ends
  // as "nil".
  while (true) {
    s = ScanSection(format, section);
    if (!d.digits.empty()) {
      d.scale += s.scaleAdjust;
      // Number of digits to keep: every placeholder in scientific notation, otherwise the integer
      // digits plus the placeholders after the point. 12.345 under "0.0" keeps 2 + 1 = 3.
      int pos = s.scientific ? s.digitCount : d.scale + s.digitCount - s.decimalPos;
      // Rounds half up for floating-point values as well, so 2.5 under "0" gives 3 where F0 gives
      // 2.
      RoundDigits(d, pos, true);
      if (d.digits.empty()) {
        std::size_t zeroSection = FindSection(format, 2);
        if (zeroSection != section) {
          section = zeroSection;
          continue;
        }
      }
    } else {
      if (!d.floating) d.negative = false;
      d.scale = 0;
    }
    break;
  }

  // From here positions count leftwards from the point: 1 is the units place, 0 the first fraction
  // place, -1 the second. Zeros are forced from firstDigit down to just above lastDigit;
  // "#,##0.00" gives 1 and -2.
  int firstDigit = s.firstDigit < s.decimalPos ? s.decimalPos - s.firstDigit : 0;
  int lastDigit = s.lastDigit > s.decimalPos ? s.decimalPos - s.lastDigit : 0;
  int digPos = s.scientific ? s.decimalPos : std::max(d.scale, s.decimalPos);
  // Above zero, the number has more integer digits than the pattern has places; below zero, that
  // many placeholders come before its first digit. 5 under "000" gives -2 and prints 005, while
  // "###" prints 5.
  int adjust = s.scientific ? 0 : d.scale - s.decimalPos;

  // Digit positions (counted from the point leftwards) after which a group separator goes.
  std::vector<int> groupAfter;
  if (s.thousandSeps && !culture.groupSeparator.empty()) {
    // Leading places that stay blank do not count towards grouping, but forced zeros do. Seven
    // digits give the entries 3 and 6.
    int totalDigits = digPos + std::min(adjust, 0);
    int numDigits = std::max(firstDigit, totalDigits);
    for (int total = kGroupSize; numDigits > total; total += kGroupSize) groupAfter.push_back(total);
  }
  // Digits are written from the left, so the separators are used from the highest position down.
  int groupIndex = static_cast<int>(groupAfter.size()) - 1;

  Writer w(culture);
  std::string& out = w.Out();
  std::size_t cur = 0;
  auto emitDigit = [&](char c) {
    out += c;
    // Tested before the caller lowers digPos, so with an entry of 3 the separator follows the
    // digit at position 4.
    if (s.thousandSeps && digPos > 1 && groupIndex >= 0 && digPos == groupAfter[groupIndex] + 1) {
      out += culture.groupSeparator;
      --groupIndex;
    }
  };

  // Only the first section gets an automatic sign; a section for negatives brings its own, so -5
  // under "0;(0)" gives (5).
  if (d.negative && section == 0 && d.scale != 0) out += culture.negativeSign;
  bool decimalWritten = false;
  bool scientific = s.scientific;
  std::size_t src = section;
  while (src < format.size() && format[src] != ';') {
    if (IsPerMille(format, src)) {
      out += culture.perMilleSymbol;
      src += kPerMille.size();
      continue;
    }
    char ch = format[src++];
    if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
      // More integer digits than placeholders: the extra ones go before the first placeholder.
      for (; adjust > 0; --adjust, --digPos) emitDigit(DigitAt(d, cur));
    }
    switch (ch) {
      case '#':
      case '0': {
        char c = 0;
        // The number starts further right, so this place is a forced zero or stays blank.
        if (adjust < 0) {
          ++adjust;
          if (digPos <= firstDigit) c = '0';
        } else if (cur < d.digits.size()) {
          // Once the digits run out, zeros go on only as far as the last '0' placeholder: 1.5
          // under "0.00#" gives 1.50.
          c = d.digits[cur++];
        } else if (digPos > lastDigit) {
          c = '0';
        }
        if (c != 0) emitDigit(c);
        // Moves on even when nothing was written, since the place is used up either way.
        --digPos;
        break;
      }
      case '.':
        if (digPos != 0 || decimalWritten) break;  // a repeated point writes nothing
        // The point appears only if a fraction digit is forced or left to write: "0.#" prints 5 as
        // 5 and 5.5 as 5.5.
        if (lastDigit < 0 || (s.decimalPos < s.digitCount && cur < d.digits.size())) {
          out += culture.decimalSeparator;
          decimalWritten = true;
        }
        break;
      case '%':
        out += culture.percentSymbol;
        break;
      case ',':
        break;
      case '\'':
      case '"':
        while (src < format.size() && format[src] != ch) out += format[src++];
        if (src < format.size()) ++src;
        break;
      case '\\':
        if (src < format.size()) out += format[src++];
        break;
      case 'E':
      case 'e':
        if (scientific && StartsExponent(format, src)) {
          bool positiveSign = format[src] == '+';
          // The loop first steps off the current character. If that is a zero it has to be counted
          // here; a sign is not counted.
          int minDigits = format[src] == '0' ? 1 : 0;
          while (++src < format.size() && format[src] == '0') ++minDigits;
          // 1234 under "0.00E+0" is rounded to "123" with scale 4; one place before the point
          // leaves exponent 3, giving 1.23E+3.
          int exponent = d.digits.empty() ? 0 : d.scale - s.decimalPos;
          w.Exponent(exponent, ch, std::min(minDigits, 10), positiveSign);
          // Only the first exponent pattern is filled in. The branch below copies a later one
          // literally, zeros included, because the scan did not count those zeros as placeholders.
          scientific = false;
        } else {
          out += ch;
          if (!scientific && src < format.size()) {
            if (format[src] == '+' || format[src] == '-') out += format[src++];
            while (src < format.size() && format[src] == '0') out += format[src++];
          }
        }
        break;
      default:
        out += ch;
        break;
    }
  }
  // Scale 0 covers zero and magnitudes from 0.1 up to 1. The sign waits until something has been
  // written, so -0.4 under "#" gives an empty string and not a lone minus.
  if (d.negative && section == 0 && d.scale == 0 && !out.empty()) out.insert(0, culture.negativeSign);
  return std::move(out);
}

template <class Real>
std::string FormatReal(Real value, std::string_view format, const NumberFormat& culture, int customDigits,
                       int roundTripDigits) {
  // Decided before the format is parsed, so NaN and infinity give their symbols even with an
  // invalid format.
  if (std::isnan(value)) return culture.nanSymbol;
  if (std::isinf(value)) return value < 0 ? culture.negativeInfinitySymbol : culture.positiveInfinitySymbol;
  Standard standard = ParseStandard(format);
  auto digitsOf = [&]() -> Digits {
    switch (standard.letter) {
      case 0:
        return SignificantDigits(value, customDigits);
      case 'F':
      case 'f':
      case 'N':
      case 'n':
        return FractionDigits(value, standard.precision < 0 ? culture.numberDecimalDigits : standard.precision);
      case 'G':
      case 'g':
        if (standard.precision > 0) return SignificantDigits(value, standard.precision);
        return ShortestDigits(value);
      case 'R':
      case 'r':
        standard.precision = -1;  // round trip ignores a written precision
        return ShortestDigits(value);
      default:
        BadFormat();
    }
  };
  // Has to run before FormatStandard: the R case clears the precision through the captured
  // reference.
  Digits d = digitsOf();
  if (standard.letter == 0) return FormatCustom(std::move(d), format, culture);
  return FormatStandard(std::move(d), standard, roundTripDigits, culture);
}

NumberFormat MakeInvariant() {
  NumberFormat f;
  f.decimalSeparator = ".";
  f.groupSeparator = ",";
  f.negativeSign = "-";
  f.positiveSign = "+";
  f.percentSymbol = "%";
  f.perMilleSymbol = std::string(kPerMille);
  f.nanSymbol = "NaN";
  f.positiveInfinitySymbol = "Infinity";
  f.negativeInfinitySymbol = "-Infinity";
  return f;
}

NumberFormat MakeGerman() {
  // Signs, percent and per-mille symbols and the NaN text stay those of the invariant culture.
  NumberFormat f = MakeInvariant();
  f.name = "de-DE";
  f.decimalSeparator = ",";
  f.groupSeparator = ".";
  f.positiveInfinitySymbol = "\xE2\x88\x9E";  // ∞
  f.negativeInfinitySymbol = "-\xE2\x88\x9E";
  return f;
}

}  // namespace

const NumberFormat& NumberFormat::Invariant() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const NumberFormat format = MakeInvariant();
  return format;
}

const NumberFormat& NumberFormat::German() {
  static const NumberFormat format = MakeGerman();
  return format;
}

const NumberFormat& NumberFormat::ForCulture(std::string_view cultureName) {
  // Any other name, known or not, gives the German format.
  if (cultureName.empty() || cultureName == "iv") return Invariant();
  return German();
}

std::string NumberFormat::Format(double value, std::string_view format) const {
  return FormatReal(value, format, *this, kCustomDigitsDouble, kRoundTripDigitsDouble);
}

// The value stays a float down to to_chars, so 0.1f gives 0.1 and not the 0.10000000149011612 of
// the widened double.
std::string NumberFormat::Format(float value, std::string_view format) const {
  return FormatReal(value, format, *this, kCustomDigitsFloat, kRoundTripDigitsFloat);
}

// Sign and magnitude come separately, so both the full unsigned range and the most negative signed
// value fit.
std::string NumberFormat::FormatInteger(std::uint64_t magnitude, bool negative, std::string_view format) const {
  Standard standard = ParseStandard(format);
  Digits d = IntegerDigits(magnitude, negative);
  switch (standard.letter) {
    case 0:
      return FormatCustom(std::move(d), format, *this);
    case 'D':
    case 'd':
    case 'G':
    case 'g': {
      // G with a precision may round and switch to scientific notation; plain G, G0 and D write
      // every digit below.
      if ((standard.letter == 'G' || standard.letter == 'g') && standard.precision > 0) {
        return FormatStandard(std::move(d), standard, 0, *this);
      }
      std::string text = d.negative ? negativeSign : std::string();
      // Zero has scale 0 but still needs one digit. Only D pads to its precision: -42 under D5
      // gives -00042, the sign not counted.
      int width = std::max(d.scale, 1);
      if (standard.letter != 'G' && standard.letter != 'g') width = std::max(width, standard.precision);
      std::size_t cur = 0;
      for (int i = width; i > 0; --i) text += i > d.scale ? '0' : DigitAt(d, cur);
      return text;
    }
    case 'R':
    case 'r':
      BadFormat();
    // F and N are formatted there; letters it does not know raise the format error.
    default:
      return FormatStandard(std::move(d), standard, 0, *this);
  }
}

}  // namespace tiko
