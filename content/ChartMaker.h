#pragma once
// Charts from the exact facts of a synthesized song: notes on what the parts really play (kicks,
// snares, hats, sung words), spaced so that both thumbs always have room, with holds on held
// words, slides, swipes and chords, at the note density each difficulty asks for.

#include <string>

#include "content/SongFacts.h"
#include "core/chart/ChartData.h"

namespace tiko::content {

struct ChartRequest {
  std::string songId;
  std::string title;
  std::string difficulty;  // "easy", "normal", "hard", "extreme"
  std::string revision;
  std::string recordingId;
  double windowStart = 0;     // recording time of song time 0
  double windowDuration = 0;  // the chart's duration
  bool full = false;
};

ChartData MakeChart(const SongFacts& facts, const ChartRequest& request);

// Problems the generator can see in its own chart (counts and mixes it promises); empty when fine.
std::vector<std::string> CheckChart(const ChartData& chart, bool arcadeCut);

}  // namespace tiko::content
