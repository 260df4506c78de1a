// The result page's sections on the booted game: the medal ceremony and its crown line, the
// timing waveform and what a tap on it practises, the gig banner and the next-step buttons, and
// the V credit on a card.

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/results/BootedGameTest.h"
#include "game/results/TikoRewardMotion.h"
#include "game/results/TikoVSeal.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;

// Builds the result page from a run placed straight into lastRun, without playing or saving, and
// checks which sections appear for which state. Tests set the flags or the catalog first and then
// call Show, which rebuilds the page from them. The map tests go one step further and check the
// practice span that a tap produces. VCredit reuses the booted game but wires a reward motion by
// hand and steps it itself, so its times are exact.
class ResultSections : public test::BootedGameTest {
 protected:
  // The base class boots the game first, because the run takes its id and title from the catalog.
  // The 3 misses and 4 good hits come back in the timing heading.
  void SetUp() override {
    BootedGameTest::SetUp();
    TikoRun run;
    run.song = game->catalog.songs[0].id;
    run.title = game->catalog.songs[0].title;
    run.score = 1000;
    run.medal = 2;
    run.misses = 3;
    run.good = 4;
    game->lastRun = run;
  }
  void Show() {
    game->ResultScreen();
    Frame();
  }
  // Inactive texts are read as well. A missing object gives a marker with its name, so a failed
  // comparison tells which object was not there.
  std::string TextOn(const std::string& name) {
    engine::Object* object = Find(name);
    if (object == nullptr) return "<" + name + " missing>";
    auto* text = object->GetComponentInChildren<engine::Text>(true);
    return text != nullptr ? text->GetText() : "";
  }
  // Returns -1 for a missing object, a value no expected edge has, so a button that is not there
  // cannot pass as full width.
  float RightEdge(const std::string& name) {
    engine::Object* object = Find(name);
    return object != nullptr ? RectTransform::Of(*object)->AnchorMax().x : -1;
  }
  // Lets the boot screen go and the reveal land before a screenshot.
  void Settle() {
    // A page without a reward motion counts as not finished, so the loop then runs through all 400
    // frames instead of reading a null pointer.
    for (int i = 0; i < 400 && !(game->rewardMotion != nullptr && game->rewardMotion->Complete()); ++i) Frame();
    Frame(30);
  }
  void Seek(double time) {
    auto* map = Find("Result timing map")->GetComponent<TikoSongMap>();
    map->Seek(time);
  }
};

TEST_F(ResultSections, AGigShowsItsBannerAndOnlyAFullWidthRetry) {
  game->gigResult = true;
  game->gigSongs = {game->catalog.songs[0], game->catalog.songs[1], game->catalog.songs[2]};
  Show();
  ASSERT_NE(Find("Result gig setlist banner"), nullptr);
  EXPECT_EQ(Find("Result timing waveform card"), nullptr);
  EXPECT_EQ(Find("Result medal ceremony"), nullptr);
  EXPECT_EQ(TextOn("Result retry"), "Noch einmal");
  EXPECT_FLOAT_EQ(RightEdge("Result retry"), 1);
  EXPECT_EQ(Find("Next playable song"), nullptr);
  // The number is the position in the set counted from one: index 1 is shown as "02".
  EXPECT_EQ(TextOn("Gig result song 1"), "02 · " + game->catalog.songs[1].title);
  Settle();
  Screenshot("result-sections-gig.png");
}

TEST_F(ResultSections, ACalibrationRunRepeatsItsPassageOnly) {
  // Both flags are needed, since a calibration run is a kind of practice. It hides the waveform
  // and the medal, and the retry text speaks of a passage instead of the song.
  game->practice = game->calibrationRun = true;
  Show();
  EXPECT_EQ(Find("Result timing waveform card"), nullptr);
  EXPECT_EQ(Find("Result medal ceremony"), nullptr);
  EXPECT_EQ(TextOn("Result retry"), "Passage wiederholen");
  EXPECT_FLOAT_EQ(RightEdge("Result retry"), 1);
}

TEST_F(ResultSections, WithoutAWeakPassageThePracticeButtonOpensThePracticePage) {
  Show();
  EXPECT_EQ(TextOn("Result waveform practice"), "▶ Passage üben  ›");
  EXPECT_EQ(TextOn("Result timing heading"), "Timing-Spur · 3 verpasst · 4 Gut");
  // The click is raised on the button directly, so the test does not depend on where the button
  // lies in the scroll area.
  Find("Result waveform practice")->GetComponent<engine::Button>()->onClick.Raise();
  EXPECT_EQ(game->shellPage, "practice");
}

TEST_F(ResultSections, ATapOnTheMapPractisesTheSpanAroundIt) {
  Show();
  const double duration = Find("Result timing map")->GetComponent<TikoSongMap>()->Duration;
  // More than 40 seconds keeps the 20-second spans of the early taps apart from the one at the end
  // of the song.
  ASSERT_GT(duration, 40);
  // The weak passage wins even for a tap at 27.5, shortly before its start at 30. Next comes the
  // section around the tap, taken whole: 12 gives 10 to 25. Without either, a span of 20 seconds
  // is cut to fit the song: a tap at 3 would start at -1 and is moved to 0 to 20, and a tap at the
  // end gives the last 20 seconds.
  struct Case {
    const char* name;
    bool sections;
    std::optional<WeakPassage> weak;
    double time, from, until;
  } cases[] = {
      {"near the weak passage", false, WeakPassage{30, 58, 2, 1}, 27.5, 30, 58},
      {"in a section", true, std::nullopt, 12, 10, 25},
      // The span starts 4 s before the tap: at 5 s it runs 1 to 21 s, below 4 s from the start.
      {"5 s without sections", false, std::nullopt, 5, 1, 21},
      {"3 s without sections", false, std::nullopt, 3, 0, 20},
      {"the very end", false, std::nullopt, duration, duration - 20, duration},
  };
  for (const Case& c : cases) {
    // Each case gets a new chart, so the section of the second case cannot reach the ones after
    // it.
    game->chart = std::make_unique<ChartData>();
    if (c.sections) game->chart->sections = std::vector<SongSection>{{std::nullopt, 10, 25, 0}};
    game->PractiseResultSeek(c.weak, duration, c.time);
    EXPECT_DOUBLE_EQ(game->practiceFrom, c.from) << c.name;
    EXPECT_DOUBLE_EQ(game->practiceUntil, c.until) << c.name;
    // The seek starts practice play. It is stopped and the page rebuilt, so the next case begins
    // from the result page again.
    game->StopGameplay();
    Show();
  }
  // The loop left the start of the last span here. Setting -1 makes sure that the 1 below comes
  // from the tap on the map.
  game->practiceFrom = -1;
  Seek(5);
  EXPECT_DOUBLE_EQ(game->practiceFrom, 1);
}

TEST_F(ResultSections, TheNextStepOffersTheHighestNewUnlock) {
  // Extreme goes before hard, and the full song before normal. All four flags are set in every
  // case, so nothing is left over from the round before.
  struct Case {
    bool full, normal, hard, extreme;
    const char* label;
  } cases[] = {
      {false, false, true, true, "Extrem · jetzt spielen"},
      {true, true, false, false, "Voller Song · jetzt spielen"},
      {false, true, false, false, "Normal · jetzt spielen"},
  };
  for (const Case& c : cases) {
    game->openedFullSong = c.full;
    game->openedNormal = c.normal;
    game->openedHard = c.hard;
    game->openedExtreme = c.extreme;
    Show();
    EXPECT_EQ(TextOn("Play new unlock"), c.label);
    EXPECT_EQ(TextOn("Result retry"), "Noch einmal");
  }
}

TEST_F(ResultSections, WithNoOtherSongOpenTheRetryStandsAlone) {
  // With one song in the catalog there is nothing to go on to, so the retry button takes the whole
  // row.
  game->catalog.songs.resize(1);
  Show();
  EXPECT_FLOAT_EQ(RightEdge("Result retry"), 1);
  EXPECT_EQ(Find("Next playable song"), nullptr);
  EXPECT_EQ(Find("Play new unlock"), nullptr);
}

TEST_F(ResultSections, TheCrownLineCountsTheChapterAndTakesTheBossToneWhenClaimed) {
  // Chapter 9 does not exist and is shown as the last one, 06. The claimed boss below must then be
  // 6 to match the line.
  game->catalog.songs[0].chapter = 9;
  Show();
  std::string crown = TextOn("Result chapter crown status");
  EXPECT_EQ(crown.rfind("Kapitel 06 · ", 0), 0u) << crown;
  EXPECT_EQ(TextOn("Result song medals"), "Medaillen  ›");
  // The object is looked up on every call, because Show rebuilds the page and a text kept from
  // before would belong to the old one.
  auto color = [&] { return Find("Result chapter crown status")->GetComponentInChildren<engine::Text>()->GetColor(); };
  EXPECT_EQ(color(), game->gold);
  game->newlyClaimedChapterBoss = 6;
  Show();
  Rgba tone = TikoChapterMastery::ForChapter(6).BossTheme.Tone();
  EXPECT_EQ(color(), (engine::Color{tone.r, tone.g, tone.b, tone.a}));
  Settle();
  Screenshot("result-sections-ceremony.png");
}

// ---- V credit ----

class VCredit : public ResultSections {
 protected:
  // Builds the card, the seal, both texts and the tokens as the motion needs them. The header
  // starts at "V 0" although before is 100, so "V 125" at the end shows that the motion writes the
  // full sum itself.
  TikoLoungeRewardMotion* Credit(bool reduced) {
    RectTransform* card = game->FixedPanel("Credit card", *game->menu, {0, 0, 0, 1}, 0.1f, 0.4f, 0.8f, 0.3f);
    auto* motion = card->Owner().AddComponent<TikoLoungeRewardMotion>();
    motion->coin = game->AddVSeal(*card, 0.2f, 0.3f, 0.6f, 0.6f);
    motion->amount = game->Copy("+0 V", *card, 40, 0, 0, 1, 0.2f, true, engine::TextAnchor::MiddleCenter);
    motion->header =
        game->Copy("V 0", *game->menu, 30, 0.7f, 0.95f, 0.3f, 0.05f, true, engine::TextAnchor::MiddleCenter);
    motion->before = 100;
    motion->earned = 25;
    motion->audio = game->celebration;
    motion->reduced = reduced;
    motion->transferRoot = game->menu;
    // The loop takes references to the pointers, so the new tokens land in the motion's own array.
    // They start inactive; the motion shows them when they take off.
    for (RectTransform*& token : motion->tokens) {
      token = RectTransform::Of(game->AddVSeal(*game->menu, 0.5f, 0.5f, 0, 0)->Owner());
      token->SetSizeDelta({36, 36});
      token->Owner().SetActive(false);
    }
    // Disabled, the component is not moved on by game frames, so its age is the sum of the steps
    // given by the test.
    motion->SetEnabled(false);  // the test steps it
    return motion;
  }
};

TEST_F(VCredit, TwentyFiveVOverFourTokensCountIntoTheHeaderWithOneConfirm) {
  // Tokens land at 1.75, 1.845, 1.94 and 2.035 seconds. At 1.9 two of four are there, which makes
  // half of 25, or 12.5, credited as 12.
  EXPECT_EQ(TikoVTransfer::Credit(1.9f, 25, 4), 12);
  TikoLoungeRewardMotion* motion = Credit(false);
  game->celebration->LastCue.clear();
  bool sawToken = false;
  float step = 0.005f;
  // The loop stops just before 2.0, ahead of the last landing at 2.035, so the cue must still be
  // silent. Tokens are visible during part of the way, which is why the flag collects over all
  // steps.
  for (float t = step; t < 2.0f; t += step) {
    motion->Advance(step);
    for (RectTransform* token : motion->tokens) sawToken = sawToken || token->Owner().ActiveSelf();
  }
  EXPECT_TRUE(sawToken);
  EXPECT_EQ(game->celebration->LastCue, "");
  // Moves on by exactly what is missing to 2.035, using the motion's own age so that rounding from
  // the many small steps does not add up.
  motion->Advance(2.035f - motion->age);
  EXPECT_EQ(game->celebration->LastCue, "confirm");
  EXPECT_EQ(motion->header->GetText(), "V 125");
  EXPECT_EQ(motion->amount->GetText(), "+25 V");
  EXPECT_FLOAT_EQ(motion->coin->Fill(), 1);
  game->celebration->LastCue.clear();
  // Another second must neither repeat the cue nor add the 25 V again.
  motion->Advance(1);
  EXPECT_EQ(game->celebration->LastCue, "");
  EXPECT_EQ(motion->header->GetText(), "V 125");
}

TEST_F(VCredit, ReducedEffectsCountWithoutTokens) {
  TikoLoungeRewardMotion* motion = Credit(true);
  // Sixty steps of 0.05 make 3 seconds, well past the end at 2.035. The sum has to arrive in full
  // even though no token is shown at any step.
  for (int i = 0; i < 60; ++i) {
    motion->Advance(0.05f);
    for (RectTransform* token : motion->tokens) EXPECT_FALSE(token->Owner().ActiveSelf());
  }
  EXPECT_EQ(motion->header->GetText(), "V 125");
  EXPECT_TRUE(motion->heard);
}

}  // namespace
}  // namespace tiko
