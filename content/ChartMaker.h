#pragma once
// Charts from the exact facts of a synthesized song: notes on what the parts really play (kicks,
// snares, hats, sung words), spaced so that both thumbs always have room, with holds on held
// words, slides, swipes and chords, at the note density each difficulty asks for.

#include <array>
#include <string>
#include <vector>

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

// What sets the difficulties apart, one row each from easy to extreme.
struct ChartLevel {
  const char* key;
  double rate;        // notes per second
  double thumbGap;    // shortest time between two notes of one thumb
  int onsetSteps;     // shortest time between any two notes that are not a chord, in sixteenths
  double chordRest;   // recovery before and after a chord
  bool slides;        // slides from this level on
  double smallShare;  // share of the fill notes (hats alone) played as small cards
  int chordBars;      // inside choruses a chord every this many bars from the chorus start; 0: none
  bool holdChords;    // the chord at a chorus start is held
};
const std::array<ChartLevel, 4>& ChartLevels();
// The row of a difficulty key; an unknown key reads as easy.
int LevelIndex(const std::string& difficulty);
// The level's thumb gap in sixteenths of a song: its own gap rounded up to the grid, and at least
// one sixteenth more than the next harder level's, so the gaps differ on every tempo.
int ThumbGapSteps(int level, double sixteenth);

ChartData MakeChart(const SongFacts& facts, const ChartRequest& request);

// Measures of a chart as a player meets them.
double NotesPerSecond(const ChartData& chart);
// The shortest time between two successive notes of one thumb.
double ShortestThumbGap(const ChartData& chart);
// Chords: notes struck together, counted once per group.
int ChordCount(const ChartData& chart);

// Problems the generator can see in its own chart (counts and mixes it promises); empty when fine.
std::vector<std::string> CheckChart(const ChartData& chart, bool arcadeCut);

}  // namespace tiko::content
