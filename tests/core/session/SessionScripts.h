#pragma once
// Generated charts of every kind and scripted players for them, and a runner that plays a script
// with or without frames in between and records everything the session did.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/session/SessionCharts.h"

namespace tiko::testing {

// One touch of a script at its song time.
struct Touch {
  enum Kind { Press, Move, Release, Cancel };
  double time;
  Kind kind;
  int contact;
  int lane = 0;           // Press
  double dx = 0, dy = 0;  // Move
};

struct Script {
  ChartData chart;
  std::vector<Touch> touches;
  bool stopOnMiss = false;
};

// Everything a run shows: the events in the order raised, the counters, and every note's end.
struct RunRecord {
  std::vector<std::tuple<int, int, int, int, double>> events;  // what, note/section, lane/bonus, grade, error
  std::vector<std::int64_t> counters;
  std::vector<std::pair<int, int>> notes;  // state, final grade
  double failureTime = 0;
  bool operator==(const RunRecord&) const = default;
};

// Plays a script: with step 0 only the touches advance the session; otherwise a frame every step
// seconds. Either way the run ends with one frame at the chart's end plus a second.
inline RunRecord PlayScript(const Script& script, double step) {
  RhythmSession session(script.chart, 0.34, 0.21);
  session.StopOnMiss = script.stopOnMiss;
  RunRecord out;
  session.Judged.Subscribe(
      [&](Judgement j) { out.events.emplace_back(0, j.NoteIndex, j.Lane, static_cast<int>(j.Grade), j.Error); });
  session.HoldTicked.Subscribe([&](int note, int lane) { out.events.emplace_back(1, note, lane, 0, 0.0); });
  session.SectionCompleted.Subscribe(
      [&](int section, int bonus) { out.events.emplace_back(2, section, bonus, 0, 0.0); });
  auto apply = [&session](const Touch& touch) {
    switch (touch.kind) {
      case Touch::Press:
        session.Press(touch.contact, touch.lane, touch.time);
        break;
      case Touch::Move:
        session.Move(touch.contact, touch.dx, touch.dy, touch.time);
        break;
      case Touch::Release:
      case Touch::Cancel:
        session.Release(touch.contact, touch.time, touch.kind == Touch::Cancel);
        break;
    }
  };
  const double end = script.chart.duration + 1;
  std::size_t next = 0;
  if (step > 0) {
    for (int frame = 1; frame * step < end; ++frame) {
      const double t = frame * step;
      for (; next < script.touches.size() && script.touches[next].time <= t; ++next) apply(script.touches[next]);
      session.AdvanceFrame(t);
    }
  }
  for (; next < script.touches.size(); ++next) apply(script.touches[next]);
  session.AdvanceFrame(end);
  out.counters = {session.Score(),        session.Hits(),
                  session.Misses(),       session.Extras(),
                  session.Combo(),        session.BestCombo(),
                  session.Multiplier(),   session.PeakMultiplier(),
                  session.TierHits(),     session.HoldTicks(),
                  session.SectionBonus(), session.SectionsCleared(),
                  session.FailureIndex(), session.MaxPossibleScore()};
  for (int i = 0; i < session.Count(); ++i)
    out.notes.emplace_back(static_cast<int>(session.StateAt(i)), static_cast<int>(session.FinalGradeAt(i)));
  out.failureTime = session.FailureTime();
  return out;
}

// A generated chart of all six kinds on a quarter-second grid (so ticks, heads, ends and section
// ends often fall at one time, and lanes sometimes hold two notes at one time), with sections.
inline ChartData GeneratedChart(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> pick(0, 99);
  std::vector<NoteData> notes;
  std::array<double, 4> laneFree{};
  double t = 0.5;
  for (int id = 0; id < count; ++id) {
    t += 0.125 * (pick(random) % 4);
    int lane = pick(random) % 4;
    // Mostly a free lane, sometimes a second note on a lane at the same time or inside a hold.
    if (t < laneFree[lane] && pick(random) < 85) continue;
    const int k = pick(random);
    const int inward = lane % 2 == 0 ? 1 : -1;
    NoteData note;
    if (k < 30) {
      note = Note(id, lane, t);
    } else if (k < 40) {
      note = Note(id, lane, t, "small");
    } else if (k < 60) {
      note = Note(id, lane, t, "hold", t + 0.5 + 0.25 * (pick(random) % 5));
    } else if (k < 75) {
      note = Note(id, lane, t, "swipe", 0, pick(random) % 2 ? inward : (pick(random) % 2 ? 2 : -2));
    } else if (k < 90) {
      note = Note(id, lane, t, "hold_swipe", t + 0.5 + 0.25 * (pick(random) % 4), pick(random) % 2 ? inward : -2);
    } else {
      note = SlideNote(id, lane, t, t + 1.0, {0, 0.375, 0.5, 1.0}, {0, 0, inward * 1.0, inward * 1.0});
    }
    laneFree[lane] =
        std::max(laneFree[lane],
                 note.kind == "tap" || note.kind == "small" || note.kind == "swipe" ? t + 0.25 : note.end_time + 0.25);
    notes.push_back(note);
  }
  for (std::size_t i = 0; i < notes.size(); ++i) notes[i].id = static_cast<int>(i);
  double last = 1;
  for (const NoteData& n : notes) last = std::max(last, std::max(n.time, n.end_time));
  ChartData chart = Chart(std::move(notes), last + 1.5);
  AddSections(chart, 3.0);
  return chart;
}

// The swipe travel that performs a direction.
inline std::pair<double, double> Travel(int direction, double length = 0.3) {
  if (direction == 1 || direction == -1) return {direction * length, 0};
  return {0, direction > 0 ? length : -length};
}

// The notes in the order the fingers come down: index order, except that of the notes a lane
// holds at one time the last goes first, since a press takes the later one.
inline std::vector<std::size_t> FingerOrder(const std::vector<NoteData>& notes) {
  std::vector<std::size_t> order;
  std::vector<bool> placed(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    for (std::size_t k = notes.size(); k-- > i;) {
      if (placed[k] || notes[k].lane != notes[i].lane || notes[k].time != notes[i].time) continue;
      order.push_back(k);
      placed[k] = true;
    }
  }
  return order;
}

struct Player {
  double spread = 0.04;  // of the timing errors, seconds
  bool sloppy = true;    // skips, wide misses, slow or wrong swipes, early let-goes, strays
  bool prompt = false;   // never early, one error for all notes of one time, every gesture at once
};

// A player with a given spread of timing errors: mostly on time, some early or late, and when
// sloppy, some notes skipped, holds let go early, swipes slow or wrong, hold-swipes detached and
// taken up again, slides left for a while, and stray presses. Slides are followed.
inline Script GeneratedScript(std::mt19937& random, int count, const Player& player = {}) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> error(0, player.spread);
  Script script;
  script.chart = GeneratedChart(random, count);
  script.stopOnMiss = unit(random) < 0.5;
  std::vector<Touch>& touches = script.touches;
  int contact = 10;
  const bool sloppy = player.sloppy;
  auto chance = [&](double p) { return sloppy && unit(random) < p; };
  double groupTime = -1;
  double groupError = 0;
  auto lateness = [&](double time) {
    if (!player.prompt) return error(random);
    if (time != groupTime) groupError = std::fabs(error(random));
    groupTime = time;
    return groupError;
  };
  for (const std::size_t index : FingerOrder(*script.chart.notes)) {
    const NoteData& note = (*script.chart.notes)[index];
    if (chance(0.08)) continue;
    const int c = contact++;
    const double press =
        std::max(0.0, note.time + lateness(note.time) + (chance(0.1) ? (unit(random) - 0.5) * 0.8 : 0));
    const std::string& kind = *note.kind;
    if (kind == "tap" || kind == "small") {
      touches.push_back({press, Touch::Press, c, note.lane});
      touches.push_back({press + 0.03 + 0.1 * unit(random), Touch::Release, c});
    } else if (kind == "swipe") {
      const auto [dx, dy] = Travel(chance(0.1) ? -note.direction : note.direction);
      const double down = chance(0.15) ? press - 0.2 - 0.3 * unit(random) : press;
      touches.push_back({std::max(0.0, down), Touch::Press, c, note.lane});
      const double swipe = press + (chance(0.2) ? 0.5 * unit(random) : player.prompt ? 0.0 : 0.02);
      touches.push_back({swipe, Touch::Move, c, 0, dx, dy});
      touches.push_back({swipe + 0.03, Touch::Release, c});
    } else {
      touches.push_back({press, Touch::Press, c, note.lane});
      const double span = note.end_time - note.time;
      const double letGo =
          std::max(press + 0.01, chance(0.25) ? note.time + span * unit(random) : note.end_time + 0.02 * unit(random));
      if (kind == "slide") {
        const bool stray = chance(0.3);
        const double strayAt = note.time + span * unit(random);
        const double strayFor = 0.05 + 0.3 * unit(random);
        for (double t = press + 0.04; t < letGo; t += 0.04) {
          const double off = stray && t >= strayAt && t < strayAt + strayFor ? 1.6 : 0.0;
          const double at = RhythmSession::PathOffset(note, std::max(0.0, t - note.time));
          const double from = RhythmSession::PathOffset(note, std::max(0.0, press - note.time));
          touches.push_back({t, Touch::Move, c, 0, at - from + off, 0});
        }
        touches.push_back({letGo, chance(0.1) ? Touch::Cancel : Touch::Release, c});
      } else if (kind == "hold_swipe") {
        const auto [dx, dy] = Travel(note.direction);
        touches.push_back({press + 0.1, Touch::Move, c, 0, -dx * 0.2, -dy * 0.2});  // sets the baseline
        if (chance(0.3)) {
          // Lets go once secured and comes back to swipe.
          const double away = note.end_time - 0.3 + 0.2 * unit(random);
          touches.push_back({away, Touch::Release, c});
          const double back = away + 0.05 + 0.4 * unit(random);
          touches.push_back({back, Touch::Press, c, note.lane});
          touches.push_back({back + 0.02, Touch::Move, c, 0, dx, dy});
          touches.push_back({back + 0.05, Touch::Release, c});
        } else {
          const double swipe = chance(0.3)     ? note.end_time - 0.45 + 0.8 * unit(random)
                               : player.prompt ? note.end_time
                                               : note.end_time + error(random);
          touches.push_back({std::max(swipe, press + 0.11), Touch::Move, c, 0, dx, dy});
          touches.push_back({std::max(letGo, swipe) + 0.02, Touch::Release, c});
        }
      } else {
        touches.push_back({letGo, chance(0.1) ? Touch::Cancel : Touch::Release, c});
      }
    }
  }
  // Presses on random lanes, on notes or beside them.
  for (int i = 0; sloppy && i < 4; ++i) {
    const int c = contact++;
    const double at = unit(random) * script.chart.duration;
    touches.push_back({at, Touch::Press, c, static_cast<int>(unit(random) * 4) % 4});
    touches.push_back({at + 0.05, Touch::Release, c});
  }
  std::stable_sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) { return a.time < b.time; });
  return script;
}

// The same script with every slide judged as a hold: no path to leave.
inline Script WithoutPaths(Script script) {
  for (NoteData& note : *script.chart.notes)
    if (note.kind == "slide") {
      note.kind = "hold";
      note.path_t.reset();
      note.path_x.reset();
    }
  return script;
}

}  // namespace tiko::testing
