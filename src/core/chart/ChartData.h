#pragma once
// Chart records: one playable arrangement of one song at one difficulty, read from chart files
// with the JSON record reader. Keys are the field names; absent strings and arrays stay absent
// (std::nullopt), which several rules tell apart from empty ones.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/JsonRecord.h"

namespace tiko {

// The text of an optional string field; an absent one reads as empty.
inline std::string_view TextOf(const std::optional<std::string>& text) noexcept {
  return text ? std::string_view(*text) : std::string_view();
}

struct SongSection {
  std::optional<std::string> title;
  double start = 0;
  double end = 0;  // a note belongs to the section when start <= time < end
  float energy = 0;

  template <class F>
  void Fields(F& f) {
    f("title", title);
    f("start", start);
    f("end", end);
    f("energy", energy);
  }
};

struct NoteData {
  int id = 0;
  int lane = 0;  // 0..3, left to right; thumb = lane / 2
  int event_id = 0;
  double time = 0;
  std::optional<std::string> kind;  // "tap", "small", "hold", "hold_swipe", "slide", "swipe"
  std::optional<std::string> voice;
  double end_time = 0;                        // hold-like kinds only
  int direction = 0;                          // +1 right, -1 left, +2 up, -2 down (swipes)
  std::optional<std::vector<double>> path_t;  // slide path, seconds after the head
  std::optional<std::vector<double>> path_x;  // lateral offsets in lane widths

  template <class F>
  void Fields(F& f) {
    f("id", id);
    f("lane", lane);
    f("event_id", event_id);
    f("time", time);
    f("kind", kind);
    f("voice", voice);
    f("end_time", end_time);
    f("direction", direction);
    f("path_t", path_t);
    f("path_x", path_x);
  }
};

struct VocalWord {
  double start = 0;
  double end = 0;
  double duration = 0;
  double confidence = 0;

  template <class F>
  void Fields(F& f) {
    f("start", start);
    f("end", end);
    f("duration", duration);
    f("confidence", confidence);
  }
};

struct MusicalSpan {
  double start = 0;
  double end = 0;

  template <class F>
  void Fields(F& f) {
    f("start", start);
    f("end", end);
  }
};

struct ChartData {
  std::optional<std::string> song_id;
  std::optional<std::string> title;
  std::optional<std::string> difficulty;
  std::optional<std::string> chart_revision;
  std::optional<std::string> source_sha256;
  double duration = 0;
  double source_start = 0;
  double source_duration = 0;
  double musical_start = 0;
  double musical_end = 0;
  std::optional<std::vector<SongSection>> sections;
  std::optional<std::vector<NoteData>> notes;
  std::optional<std::vector<double>> beat_times;
  std::optional<std::vector<double>> kick_times;
  std::optional<std::string> vocal_source_sha256;
  std::optional<std::vector<VocalWord>> vocal_words;
  std::optional<std::vector<MusicalSpan>> vocal_phrases;
  std::optional<std::vector<MusicalSpan>> phrase_breaths;
  std::optional<std::vector<double>> vocal_attacks;
  std::optional<std::vector<double>> instrument_attacks;

  // A full-song chart: the revision tag begins with "full-" (ordinal, case-sensitive).
  bool FullSong() const noexcept { return TextOf(chart_revision).starts_with("full-"); }

  template <class F>
  void Fields(F& f) {
    f("song_id", song_id);
    f("title", title);
    f("difficulty", difficulty);
    f("chart_revision", chart_revision);
    f("source_sha256", source_sha256);
    f("duration", duration);
    f("source_start", source_start);
    f("source_duration", source_duration);
    f("musical_start", musical_start);
    f("musical_end", musical_end);
    f("sections", sections);
    f("notes", notes);
    f("beat_times", beat_times);
    f("kick_times", kick_times);
    f("vocal_source_sha256", vocal_source_sha256);
    f("vocal_words", vocal_words);
    f("vocal_phrases", vocal_phrases);
    f("phrase_breaths", phrase_breaths);
    f("vocal_attacks", vocal_attacks);
    f("instrument_attacks", instrument_attacks);
  }
};

}  // namespace tiko
