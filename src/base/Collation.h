#pragma once
// German text comparison for what the player sees sorted and searched.
//
// Compare orders texts as the German culture does while ignoring letter case only: "rock" and "Rock"
// are equal, while "Schlager" and "Schläger" stay apart (accents count). Genres are ordered and
// merged with it (LessIgnoringCase as a map's ordering).
//
// Fold makes a search key that ignores case and accents: canonical decomposition, combining marks
// dropped, Unicode case folding. So "Mädchen" folds to "madchen" and "Straße" to "strasse".
// Contains and Equals compare folded texts.
//
// The ICU collator behind Compare is made once per thread on first use and then reused; it is never
// shared between threads, so every function here may be called from any thread. Ill-formed UTF-8
// reads as U+FFFD.

#include <string>
#include <string_view>

namespace tiko {

class Collation {
 public:
  // <0, 0 or >0 as a sorts before, with or after b (German, case ignored, accents kept).
  static int Compare(std::string_view a, std::string_view b);
  static bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return Compare(a, b) == 0; }

  struct LessIgnoringCase {
    bool operator()(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }
  };

  // The search key of a text: no case, no accents.
  static std::string Fold(std::string_view text);
  // Whether `query` occurs in `text`, both folded; an empty query occurs everywhere.
  static bool Contains(std::string_view text, std::string_view query);
  static bool Equals(std::string_view a, std::string_view b);
};

}  // namespace tiko
