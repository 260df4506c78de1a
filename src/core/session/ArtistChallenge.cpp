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
  const std::vector<double> times = session.ReplayTimes();
  auto gesture = [&session](int note, double t) {
    const int direction = session.DirectionAt(note);
    const double dx = direction == 1 ? 0.3 : direction == -1 ? -0.3 : 0.0;
    const double dy = direction == 2 ? 0.3 : direction == -2 ? -0.3 : 0.0;
    session.Move(note, dx, dy, t);
  };

  ArtistTempo tempo;
  tempo.times.reserve(times.size());
  tempo.scores.reserve(times.size());
  std::vector<int> holdSwipes;  // pressed hold-swipes, in the order they became active
  const int count = session.Count();
  int next = 0;
  for (const double t : times) {
    session.Advance(t);
    session.FollowSlides(t);
    std::erase_if(holdSwipes, [&session](int n) { return session.StateAt(n) != NoteState::Active; });
    for (const int n : std::vector<int>(holdSwipes)) {
      if (session.StateAt(n) == NoteState::Active && std::fabs(session.EndAt(n) - t) <= RhythmSession::Epsilon)
        gesture(n, t);
    }
    for (; next < count && session.TimeAt(next) <= t + RhythmSession::Epsilon; ++next) {
      session.Press(next, session.LaneAt(next), t);
      const std::string& kind = session.KindAt(next);
      if (kind == "swipe") gesture(next, t);
      if (kind == "hold_swipe") holdSwipes.push_back(next);
    }
    session.CompleteTimeline(t);
    tempo.times.push_back(t);
    tempo.scores.push_back(session.Score());
  }
  if (session.Score() != session.MaxPossibleScore())
    throw InvalidOperation("Artist tempo must reach the chart maximum");
  return tempo;
}

}  // namespace tiko
