#pragma once
// A song's lyrics file: every sung word in one list and the lines that refer to them.

#include <optional>
#include <string>
#include <vector>

#include "core/lyrics/LyricPhrase.h"
#include "core/lyrics/LyricWord.h"

namespace tiko {

struct LyricData {
  int schema = 0;           // format version; must be 1
  std::string id;           // the song id the lyrics belong to
  std::string recordingId;  // the recording whose timing the lyrics follow
  double dauer = 0;         // length of the recording in seconds (informational)
  // Absent lists stay absent so that a file without them is recognised as unusable.
  std::optional<std::vector<LyricWord>> woerter;
  std::optional<std::vector<LyricPhrase>> phrasen;  // in ascending order of start

  template <class F>
  void Fields(F& f) {
    f("schema", schema);
    f("id", id);
    f("recordingId", recordingId);
    f("dauer", dauer);
    f("woerter", woerter);
    f("phrasen", phrasen);
  }
};

}  // namespace tiko
