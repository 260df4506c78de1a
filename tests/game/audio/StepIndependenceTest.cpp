// Input time never depends on the frame step: the real game plays "ketra-lom" hard at the fixed
// steps 1/30, 1/60, 1/120 and 1/240 with one script of stamps (on time, early and late by 0.02,
// 0.06 and 0.11 s, misses, holds let go early, swipes, a slide followed and one jumped off its
// path, chords, lane keys), and every step judges the same notes the same way with the same
// counters and score, errors equal within 1e-9 s.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/session/RhythmSession.h"
#include "engine/input/Input.h"
#include "game/audio/TikoAudioClock.h"
#include "game/run/RunFixture.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

constexpr std::array<double, 7> kErrors{0, 0.02, -0.02, 0.06, -0.06, 0.11, -0.11};
constexpr std::array<engine::Key, 4> kLaneKeys{engine::Key::D, engine::Key::F, engine::Key::J, engine::Key::K};

struct Played {
  std::vector<Judgement> judged;
  std::string record;
  std::array<int, 8> counters{};
};

class StepIndependenceTest : public RunFixture {
 protected:
  // Boots at the step, waits for the frame that starts at 1.0 s and starts "ketra-lom" hard
  // there, misses not stopping the run.
  void StartHard(const std::string& step) {
    Boot(step);
    game->difficulty = 2;
    game->profile->freeRun = true;
    ASSERT_TRUE(RunUntil([] { return engine::Time::RealTime() >= 1.0 - 1e-9; }, 1000));
    StartRun();
    ASSERT_EQ(game->session->KindAt(0), "tap");
    ASSERT_EQ(game->chart->difficulty, "hard");
  }

  engine::Vector2 Strike(int lane) const { return game->stage->StrikeScreenPoint(lane); }
  float LanePixels() const { return game->stage->BoardPixels() * 0.25f; }

  void Touch(engine::InputKind kind, std::int64_t finger, engine::Vector2 at, double when) {
    app->Script().Add({.kind = kind, .finger = finger, .x = at.x, .y = at.y, .timestamp = when});
  }

  // The script of the whole run, chosen note by note from its index: every kind of contact at
  // every error, from the first note after input opened.
  void ScriptMixed() {
    const RhythmSession& s = *game->session;
    double open = game->entranceStarted + 3.0;
    int slides = 0, taps = 0;
    for (int n = 0; n < s.Count(); ++n) {
      if (RealAt(s.TimeAt(n) - 0.2) < open) continue;
      const std::string& kind = s.KindAt(n);
      std::int64_t finger = 100 + n;
      engine::Vector2 at = Strike(s.LaneAt(n));
      if (kind == "tap" || kind == "small") {
        int pick = taps++;
        if (pick % 9 == 8) continue;  // a miss: no touch at all
        double down = RealAt(s.TimeAt(n) + kErrors[static_cast<std::size_t>(pick % 7)]);
        if (pick % 5 == 3) {
          engine::Key key = kLaneKeys[static_cast<std::size_t>(s.LaneAt(n))];
          app->Script().Add({.kind = engine::InputKind::KeyDown, .key = key, .timestamp = down});
          app->Script().Add({.kind = engine::InputKind::KeyUp, .key = key, .timestamp = down + 0.03});
          continue;
        }
        Touch(engine::InputKind::TouchDown, finger, at, down);
        Touch(engine::InputKind::TouchUp, finger, at, down + 0.03);
      } else if (kind == "hold") {
        double down = RealAt(s.TimeAt(n) + 0.02);
        bool early = n % 2 == 0;
        double up = early ? RealAt(s.EndAt(n) - 0.3) : RealAt(s.EndAt(n)) + 0.02;
        Touch(engine::InputKind::TouchDown, finger, at, down);
        Touch(engine::InputKind::TouchUp, finger, at, up);
      } else if (kind == "swipe" || kind == "hold_swipe") {
        ScriptSwipe(n, finger, at);
      } else if (kind == "slide") {
        ScriptSlide(n, finger, at, slides++ % 2 == 1);
      }
    }
  }

  void ScriptSwipe(int n, std::int64_t finger, engine::Vector2 at) {
    const RhythmSession& s = *game->session;
    int d = s.DirectionAt(n);
    float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
    double down = RealAt(s.TimeAt(n) - 0.02);
    double when = s.KindAt(n) == "swipe" ? RealAt(s.TimeAt(n) + 0.01) : RealAt(s.EndAt(n));
    Touch(engine::InputKind::TouchDown, finger, at, down);
    Touch(engine::InputKind::TouchMove, finger, {at.x + dx * LanePixels(), at.y + dy * LanePixels()}, when);
    Touch(engine::InputKind::TouchUp, finger, at, when + 0.02);
  }

  // Followed: moves every 40 ms along the path; jumped: leaves it by 1.5 lanes half-way.
  void ScriptSlide(int n, std::int64_t finger, engine::Vector2 at, bool jump) {
    const RhythmSession& s = *game->session;
    const NoteData& note = s.NoteAt(n);
    double length = s.EndAt(n) - s.TimeAt(n);
    Touch(engine::InputKind::TouchDown, finger, at, RealAt(s.TimeAt(n)));
    engine::Vector2 last = at;
    for (double t = 0.04; t < length; t += 0.04) {
      double offset = jump && t > length / 2 ? 1.5 : RhythmSession::PathOffset(note, t);
      last = {at.x + static_cast<float>(offset) * LanePixels(), at.y};
      Touch(engine::InputKind::TouchMove, finger, last, RealAt(s.TimeAt(n) + t));
    }
    Touch(engine::InputKind::TouchUp, finger, last, RealAt(s.EndAt(n)) + 0.02);
  }

  Played Play(const std::string& step) {
    Played played;
    StartHard(step);
    if (HasFatalFailure()) return played;
    game->session->Judged.Subscribe([&played](const Judgement& j) { played.judged.push_back(j); });
    ScriptMixed();
    PlayToEnd();
    const RhythmSession& s = *game->session;
    played.counters = {s.Hits(),      s.Misses(),       s.Extras(),      s.BestCombo(),
                       s.HoldTicks(), s.SectionBonus(), game->plusCount, game->goodCount};
    played.record = RunJson();
    return played;
  }
};

TEST_F(StepIndependenceTest, EveryStepJudgesTheSameScriptTheSameWay) {
  Played reference;
  for (const char* step : {"1/120", "1/30", "1/60", "1/240"}) {
    SCOPED_TRACE(step);
    Played played = Play(step);
    ASSERT_FALSE(HasFatalFailure());
    if (reference.judged.empty()) {
      reference = played;
      // The script reaches every kind of outcome.
      int hits = 0, misses = 0, goods = 0;
      for (const Judgement& j : played.judged) {
        hits += j.IsHit() ? 1 : 0;
        misses += j.Grade == Grade::Miss ? 1 : 0;
        goods += j.Grade == Grade::Good ? 1 : 0;
      }
      EXPECT_GT(hits, 100);
      EXPECT_GT(misses, 10);
      EXPECT_GT(goods, 10);
    }
    ASSERT_EQ(played.judged.size(), reference.judged.size());
    for (std::size_t i = 0; i < played.judged.size(); ++i) {
      const Judgement &a = played.judged[i], &b = reference.judged[i];
      ASSERT_EQ(a.NoteIndex, b.NoteIndex) << "judgement " << i;
      ASSERT_EQ(a.Lane, b.Lane) << "judgement " << i;
      ASSERT_EQ(a.Grade, b.Grade) << "judgement " << i << " of note " << a.NoteIndex;
      EXPECT_NEAR(a.Error, b.Error, 1e-9) << "judgement " << i << " of note " << a.NoteIndex;
    }
    EXPECT_EQ(played.counters, reference.counters);
    EXPECT_EQ(played.record, reference.record);
    TearDown();
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) std::filesystem::remove_all(entry);
  }
}

// On-time touches, stamped when the note's time is heard, err by the player's offset × rate and
// by less than a microsecond more, at rates 1 (a run) and 0.8 (training at 80 % tempo).
TEST_F(StepIndependenceTest, OnTimeTouchesErrByTheOffsetTimesTheRate) {
  struct Case {
    float rate;
    double offset;
  };
  for (Case c : {Case{1, 0}, Case{1, 0.05}, Case{0.8f, 0}, Case{0.8f, 0.05}}) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + ", offset " + std::to_string(c.offset));
    Boot();
    game->profile->freeRun = true;
    game->audioClock->Clock.OffsetSeconds = c.offset;
    bool training = c.rate < 1;
    if (training) {
      game->practiceTempo = c.rate;
      game->practiceFrom = 10;
      game->practiceUntil = 30;
    }
    game->RequestSelectedStart(training, false);
    ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
    app->SetRenderFrameInterval(1000000);  // only the timing matters
    ASSERT_FLOAT_EQ(game->audioClock->PlaybackRate(), c.rate);
    const RhythmSession& s = *game->session;
    std::vector<Judgement> judged;
    game->session->Judged.Subscribe([&judged](const Judgement& j) {
      if (j.IsHit()) judged.push_back(j);
    });
    const SongClock& clock = game->audioClock->Clock;
    auto heardAt = [&](double song) {
      double dsp = app->Audio().DspNow();
      return engine::Time::RealTime() - (dsp - (dsp + (song - clock.AudioTime(dsp)) / clock.Rate()));
    };
    int scripted = 0;
    for (int n = 0; n < s.Count() && scripted < 12; ++n) {
      if (s.KindAt(n) != "tap" || heardAt(s.TimeAt(n) - 0.2) < game->entranceStarted + 3.0) continue;
      double down = heardAt(s.TimeAt(n));
      Touch(engine::InputKind::TouchDown, 500 + n, Strike(s.LaneAt(n)), down);
      Touch(engine::InputKind::TouchUp, 500 + n, Strike(s.LaneAt(n)), down + 0.03);
      ++scripted;
    }
    ASSERT_EQ(scripted, 12);
    ASSERT_TRUE(RunUntil([&] { return judged.size() >= 12; }, 120 * 60));
    for (const Judgement& j : judged)
      EXPECT_NEAR(j.Error, c.offset * static_cast<double>(c.rate), 1e-6) << "note " << j.NoteIndex;
    TearDown();
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) std::filesystem::remove_all(entry);
  }
}

}  // namespace
}  // namespace tiko::test
