#include "base/Collation.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "base/Errors.h"
#include "base/Text.h"

namespace tiko {

namespace {

void Check(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) throw InvalidOperation(std::string(what) + ": " + u_errorName(status));
}

// Secondary strength: base letters and accents count, letter case does not.
std::unique_ptr<icu::Collator> MakeGermanCollator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("de", "DE"), status));
  Check(status, "German collator");
  collator->setStrength(icu::Collator::SECONDARY);
  return collator;
}

const icu::Collator& GermanCollator() {
  // A collator keeps per-call state, so each thread gets its own; made once per thread.
  thread_local const std::unique_ptr<icu::Collator> collator = MakeGermanCollator();
  return *collator;
}

const icu::Normalizer2& Decomposition() {
  // ICU's built-in normalizer instances are immutable and safe to share between threads.
  static const icu::Normalizer2* nfd = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFDInstance(status);
    Check(status, "NFD normalizer");
    return instance;
  }();
  return *nfd;
}

icu::UnicodeString ToIcu(std::string_view text) {
  std::u16string units = ToUtf16(text);  // our own decoding, so ill-formed input reads as everywhere else
  return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

}  // namespace

int Collation::Compare(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString left = ToIcu(a);
  icu::UnicodeString right = ToIcu(b);
  UCollationResult result = GermanCollator().compare(left, right, status);
  Check(status, "German comparison");
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string Collation::Fold(std::string_view text) {
  // Plain ASCII folds to its lower case: it has no accents, and its case folding is the ASCII one.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string lower(text);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
  }
  icu::UnicodeString folded = ToIcu(text);
  // Fold first: full case folding can itself bring combining marks ("İ" → "i" + dot above).
  folded.foldCase();
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString decomposed = Decomposition().normalize(folded, status);
  Check(status, "Decomposition");
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
  }
  std::string out;
  bare.toUTF8String(out);
  return out;
}

bool Collation::Contains(std::string_view text, std::string_view query) {
  return Fold(text).find(Fold(query)) != std::string::npos;
}

bool Collation::Equals(std::string_view a, std::string_view b) { return Fold(a) == Fold(b); }

}  // namespace tiko
