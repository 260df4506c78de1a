#pragma once
// The quality gate for charts: a fixed list of playability rules run over one chart. Every
// violation becomes one text; an empty list means the chart is acceptable. The package installer
// refuses a package with any entry, and the re-laning undoes itself when its result gets one.
//
// The rules encode the game's choreography: cards need room on their lane, each thumb needs time
// between notes, chords are symmetric two-thumb pairs with recovery around them, swipes need a
// pause after them, slides must really move, and measured charts must carry the evidence (kick
// track, vocal words and attacks) they were built from. Numbers in the texts are written in the
// invariant culture, so a diagnostic reads the same on every device.

#include <string>
#include <string_view>
#include <vector>

#include "core/chart/ChartData.h"

namespace tiko {

class ChartAudit {
 public:
  static constexpr double ChordTolerance = 0.001;  // notes this close in time form one chord
  static constexpr double CardSpacing = 0.48;      // two full-size cards on one lane
  static constexpr double SlideSettle = 0.2;       // earliest start of a slide's movement
  static constexpr double SlideMove = 0.1;         // shortest moving path segment

  // Every violation in rule order. Never throws for a chart a judging session accepts; a chart
  // the session rejects yields exactly the rejection's message.
  static std::vector<std::string> Validate(const ChartData& chart);

  // Recovery around a chord and the time a tap keeps its thumb busy, by difficulty key; an unknown
  // key takes the easy values.
  static double ChordRest(std::string_view difficulty) noexcept;
  static double ThumbGap(std::string_view difficulty) noexcept;
  // 0.5 for "small" cards, 1 for every other kind.
  static double CardSize(std::string_view kind) noexcept;
  // Charts measured on separate stems ("full-stem-", "arcade-stem-").
  static bool StemChart(const ChartData& chart) noexcept;

  // The end of a note: end_time for hold-like kinds, else its time.
  static double NoteEnd(const NoteData& note) noexcept;
  // Until when a note keeps its thumb busy; `gap` is the difficulty's ThumbGap.
  static double OccupiedUntil(const NoteData& note, double gap) noexcept;
  // Index one past the chord group that begins at `first`: the following notes less than
  // ChordTolerance after it. Notes must be sorted by time.
  static std::size_t ChordGroupEnd(const std::vector<NoteData>& notes, std::size_t first) noexcept;

 private:
  static void ValidateVocal(const ChartData& chart, std::vector<std::string>& errors);
  static void ValidateSlide(const ChartData& chart, const NoteData& note, std::vector<std::string>& errors);
  static bool Finite(double value) noexcept;
};

}  // namespace tiko
