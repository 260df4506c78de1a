// Practice on the real headless game: the practice page's tempo choice, a slice played at 80 %
// with both stems pitched from their scheduled sample on and every on-time tap a PerfectPlus, and a
// second attempt at the same slice compared with the first. The choice rules and the attempt
// lines are tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/run/RunTestApp.h"
#include "game/ui/MapTouches.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Covers practice from its plain rules up to full training runs. The rule tests use a bare game
// object and tables; the page tests boot the game, choose a slice or tempo by touch, let the
// player script strike the notes and then read the review, the coaching page and its map. Both
// maps are the same widget, but lifting a finger starts a run on the practice map and only selects
// a section on the coaching map. The second attempt depends on the first, since its review line
// compares the two.
TEST(PracticeRules, MapTapsAndTempoSteps) {
  struct Tap {
    double second, from, until;
  } taps[] = {{118, 112, 120}, {40, 40, 65}, {0, 0, 25}};
  // A slice is 25 s from the tapped second, cut at the song's end, and its start is held back so
  // that at least 8 s remain: for 118 of 120 the start becomes 120 − 8 = 112 and the end 120,
  // while 40 simply gives 40 to 65.
  for (const Tap& t : taps) {
    auto [from, until] = TikoGame::PracticeMapSelection(t.second, 120);
    EXPECT_DOUBLE_EQ(from, t.from) << t.second;
    EXPECT_DOUBLE_EQ(until, t.until) << t.second;
  }
  TikoGame game;
  struct Tempo {
    float asked, set;
  } tempos[] = {{0.84f, 0.8f}, {0.949f, 0.9f}, {0.95f, 1}, {0.5f, 0.8f}};
  // The tempo goes to the nearest tenth and not below 0.8: 0.949 becomes 0.9, 0.95 already becomes
  // 1, and 0.5 is raised to 0.8.
  for (const Tempo& t : tempos) {
    game.SetPracticeTempo(t.asked);
    EXPECT_FLOAT_EQ(game.practiceTempo, t.set) << t.asked;
  }
  std::vector<float> cycle;
  // Starts from the 0.8 that the last row above left set, so a new last row would shift the
  // expected cycle.
  for (int i = 0; i < 3; ++i) {
    game.CyclePracticeTempo(nullptr);
    cycle.push_back(game.practiceTempo);
  }
  EXPECT_EQ(cycle, (std::vector<float>{0.9f, 1, 0.8f})) << "from 0.8: 0.9, 1, 0.8";
}

TEST(PracticeRules, AttemptLines) {
  TikoGame game;
  struct Case {
    PracticeAttempt previous, current;
    // The rows show which message wins. Fewer misses come before the percentage, so 3 to 1 misses
    // reads as two notes fewer although accuracy rose as well. With equal misses, a clean attempt
    // is praised first; otherwise the difference is named, as 93.4 − 90 = +3,4, unless it is as
    // small as 0.02. The German text needs a decimal comma, the singular for one note and the true
    // minus sign U+2212.
    const char* line;
  } cases[] = {
      {{90, 3, 10, 40}, {91, 1, 12, 40}, "Versuch 2 · 2 verpasste Noten weniger"},
      {{90, 2, 10, 40}, {91, 1, 12, 40}, "Versuch 2 · 1 verpasste Note weniger"},
      {{90, 2, 10, 40}, {93.4, 2, 12, 40}, "Versuch 2 · +3,4 Prozentpunkte zum vorigen Versuch"},
      {{90, 0, 10, 40}, {90, 0, 12, 40}, "Versuch 2 · alle Noten getroffen"},
      {{90, 2, 10, 40}, {90.02, 2, 12, 40}, "Versuch 2 · auf deinem vorigen Niveau"},
      {{90, 2, 10, 40}, {88.8, 2, 12, 40}, "Versuch 2 · \u22121,2 Prozentpunkte zum vorigen Versuch"},
  };
  for (const Case& c : cases) {
    // The current attempt comes before the previous one here, the reverse of the table's column
    // order.
    game.practiceReview = PracticeReview{2, c.current, c.previous, c.current};
    EXPECT_EQ(game.PracticeInsight(), c.line);
  }
  // With no previous attempt there is nothing to compare, and the line names a starting point
  // instead.
  game.practiceReview = PracticeReview{1, {90, 1, 10, 40}, std::nullopt, {90, 1, 10, 40}};
  EXPECT_EQ(game.PracticeInsight(), "Versuch 1 · dein Ausgangspunkt für diese Passage");
}

class PracticeTest : public test::RunDirectorTest {
 protected:
  TikoSongMap& MapNamed(const std::string& name) {
    engine::Object* object = Find(name);
    EXPECT_NE(object, nullptr) << name;
    return *object->GetComponent<TikoSongMap>();
  }
};

// The rhythm map draws the chart in 72 bins with the song's practice start as its window; a drag
// moves the slice under the finger (the page stays while the finger is down) and lifting the
// finger starts the training run of the slice it left.
TEST_F(PracticeTest, TheRhythmMapFollowsADragAndItsLiftStartsThatSlice) {
  Boot();
  // Set before the page opens, because the map is filled from the chart of the chosen difficulty.
  game->difficulty = 2;
  game->PracticeScreen();
  Frame(3);
  TikoSongMap& map = MapNamed("Practice rhythm map");
  EXPECT_EQ(map.Density.size(), 72u);
  EXPECT_FALSE(map.ShowPlayhead);
  EXPECT_FALSE(map.IsTimingMap);
  const Song& song = *game->SelectedSong();
  EXPECT_DOUBLE_EQ(map.WindowStart, song.practiceStart);
  // The opening window is 30 s long, unlike the 25 s of a tapped slice, and is cut at the song's
  // end.
  EXPECT_DOUBLE_EQ(map.WindowEnd, std::min(map.Duration, song.practiceStart + 30));
  EXPECT_GT(*std::max_element(map.Holds.begin(), map.Holds.end()), 0) << "the chart's holds are marked";
  EXPECT_GT(*std::max_element(map.Chords.begin(), map.Chords.end()), 0) << "the chart's double strikes are marked";

  double to = 0.6 * map.Duration;
  // The final false leaves finger 6 on the map, so that the state during the drag can be examined
  // before the lift.
  test::DragMap(app->Script(), map, 0.2 * map.Duration, to, 6, engine::Time::RealTime(), false);
  Frame(24);
  // The expected slice comes from the same rule that the table test pins down; the 0.05 s below
  // allows for the touch passing through screen coordinates.
  auto [from, until] = TikoGame::PracticeMapSelection(to, map.Duration);
  EXPECT_NEAR(game->practiceFrom, from, 0.05) << "the slice follows the finger";
  EXPECT_NEAR(game->practiceUntil, until, 0.05);
  EXPECT_DOUBLE_EQ(map.WindowStart, game->practiceFrom) << "the window follows the slice";
  EXPECT_EQ(game->shellPage, "practice") << "nothing starts while the finger is down";
  EXPECT_FALSE(game->preparing || game->playing);
  app->SetWindowSize(540, 960);
  app->SetRenderFrameInterval(1);
  Frame(40);
  Screenshot("practice-rhythm-map.png");
  app->SetRenderFrameInterval(1000000);

  // Worked out after the window was resized, so that the lift lands where the map now is, still at
  // the same song second.
  engine::Vector2 end = test::MapPoint(map, to);
  // Uses finger 6 again, because the lift has to end the drag begun above.
  app->Script().Add(
      {.kind = engine::InputKind::TouchUp, .finger = 6, .x = end.x, .y = end.y, .timestamp = engine::Time::RealTime()});
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  EXPECT_TRUE(game->practice);
  // The run's note range may be narrower than the slice but must not reach beyond it, apart from
  // the drag's tolerance.
  EXPECT_GE(game->practiceNoteStart, from - 0.05);
  EXPECT_LE(game->practiceNoteEnd, until + 0.05);
}

TEST_F(PracticeTest, EightyPercentPitchesBothStemsAndOnTimeTapsArePerfect) {
  Boot();
  game->PracticeScreen();
  Frame(30);
  engine::Object* eighty = Find("Practice tempo 80");
  ASSERT_NE(eighty, nullptr);
  Tap(*eighty);
  EXPECT_FLOAT_EQ(game->practiceTempo, 0.8f);
  EXPECT_EQ(game->shellPage, "practice");
  app->SetRenderFrameInterval(1);
  Frame(30);
  Screenshot("practice.png");
  app->SetRenderFrameInterval(1000000);
  std::vector<std::string> lines;
  // The first attempt starts from the practice page, the second through the result's retry, which
  // must keep both slice and tempo for the comparison to make sense.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    if (attempt == 0)
      Tap(*Find("Kurzübung"));
    else
      game->RetryResult();
    ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
    app->SetRenderFrameInterval(1000000);
    std::vector<double> errors;
    // Subscribed only once play has begun, when this attempt's session exists, and before its
    // notes are scripted, so no judgement is missed. Misses are left out, which makes the number
    // of errors the number of hits.
    game->session->Judged.Subscribe([&](const Judgement& j) {
      if (j.IsHit()) errors.push_back(j.Error);
    });
    Player().Range(0, game->session->Count());
    engine::AudioMixer& mixer = app->Audio().Mixer();
    auto* clock = game->audioClock;
    while (game->playing) {
      Frame();
      // The frame just stepped may have ended the run or begun its closing phase, and the 0.8
      // pitch is required only while notes are being played.
      if (!game->playing || game->completionUntil > 0) continue;
      ASSERT_FLOAT_EQ(mixer.Pitch(clock->BackingVoice()), 0.8f);
      ASSERT_FLOAT_EQ(mixer.Pitch(clock->DrumVoice()), 0.8f);
    }
    ASSERT_FALSE(errors.empty());
    // Errors stay near zero at 80 % only if touches and judging both follow the slowed song time;
    // a mix of real and song seconds would drift apart.
    for (double e : errors) EXPECT_LT(std::fabs(e), 1e-6);
    EXPECT_EQ(game->lastRun->perfectPlus, static_cast<int>(errors.size()));
    // Read inside the loop, since the next attempt replaces the review this line is built from.
    lines.push_back(game->PracticeInsight());
  }
  EXPECT_EQ(lines[0], "Versuch 1 · dein Ausgangspunkt für diese Passage");
  EXPECT_EQ(lines[1], "Versuch 2 · alle Noten getroffen");
  EXPECT_NE(game->PracticeReceipt().find(" · 80 % Tempo · Versuch 2"), std::string::npos) << game->PracticeReceipt();

  // The coaching page of the flawless slice: every section of it at 100 %, the timing even.
  ASSERT_TRUE(game->HasCoaching());
  game->CoachDetail();
  EXPECT_EQ(game->shellPage, "detail");
  ASSERT_NE(Find("Coach waveform practice"), nullptr);
  bool even = false;
  // The timing line is looked for among all the page's texts, so the test doesn't depend on where
  // the page places it.
  for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>(true))
    even = even || t->GetText() == "Früh: 0 · Spät: 0 · Mittel: 0 ms";
  EXPECT_TRUE(even);
  for (const SectionResult& r : game->sectionPerformance->Sections()) {
    // Sections outside the short slice have no settled notes and so no accuracy worth checking.
    if (r.settled > 0) {
      EXPECT_DOUBLE_EQ(r.Accuracy(), 100) << r.title;
    }
  }
  // Its timing map: the flawless slice lit, a drag onto the last section selects that section and
  // rewrites the practice button.
  Frame(3);  // the list lays its rows out
  TikoSongMap& map = MapNamed("Coach timing map");
  EXPECT_TRUE(map.IsTimingMap);
  EXPECT_EQ(map.BinStates.size(), 96u);
  EXPECT_NE(std::find(map.BinStates.begin(), map.BinStates.end(), 1), map.BinStates.end()) << "the played notes";
  const SectionResult& last = game->sectionPerformance->Sections().back();
  // Aims at the middle of the last section, well away from its borders. Here the finger is lifted
  // as well, since the argument that held it down earlier is left out.
  test::DragMap(app->Script(), map, 0.05 * map.Duration, (last.start + last.end) / 2, 8, engine::Time::RealTime());
  Frame(40);
  // The window must snap to the section's exact borders, not to a 25 s slice around the finger.
  EXPECT_DOUBLE_EQ(map.WindowStart, last.start);
  EXPECT_DOUBLE_EQ(map.WindowEnd, last.end);
  // Built from the section's own title and times, so the test holds for whatever section the song
  // ends with.
  std::string expected = "▶ Stelle gezielt üben: " + last.title + " (" + TikoGame::Duration(last.start) + " – " +
                         TikoGame::Duration(last.end) + ")  ›";
  EXPECT_EQ(Find("Coach waveform practice")->GetComponentInChildren<engine::Text>(true)->GetText(), expected);
  EXPECT_EQ(game->shellPage, "detail") << "the coaching map only selects";
  app->SetRenderFrameInterval(1);
  Frame(40);
  Screenshot("coaching.png");
}

}  // namespace
}  // namespace tiko
