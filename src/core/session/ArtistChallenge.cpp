#include "core/session/ArtistChallenge.h"

#include <cmath>
#include <vector>

#include "base/Errors.h"
#include "core/session/RhythmSession.h"

namespace tiko {

double ArtistChallenge::Ratio(int level) noexcept {
  if (level <= 0) return 0.88;
  if (level == 1) return 0.91;
  return 0.935;
}

int ArtistChallenge::Target(int maximum, int level) noexcept {
  if (maximum <= 0) return 0;
  return static_cast<int>(std::ceil(Ratio(level) * maximum));
}

bool ArtistChallenge::Beaten(int score, int maximum, int level) noexcept {
  return maximum > 0 && score > Target(maximum, level);
}

ArtistTempo ArtistChallenge::Tempo(const ChartData& chart) {
  // The flawless play of the reference score, step by step, recording the score after each event
  // time: every note pressed at its exact time, every hold held to its end, every slide followed
  // and every gesture made at its earliest moment.
  RhythmSession session(chart, RhythmSession::DefaultLateGood, RhythmSession::EarlyGood);
  ArtistTempo tempo;
  tempo.times = session.PlayFlawless(&tempo.scores);
  if (session.Score() != session.MaxPossibleScore())
    throw InvalidOperation("Artist tempo must reach the chart maximum");
  return tempo;
}

}  // namespace tiko
