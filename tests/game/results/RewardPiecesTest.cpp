// The reward motion on a fixed step, the light ring and V token timing, the medal shapes and
// metals, and the result page's texts and composition boxes on plain records.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/progression/Progression.h"
#include "engine/render/Material.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/KitTestApp.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/results/TikoMedals.h"
#include "game/results/TikoResultComposition.h"
#include "game/results/TikoRewardMotion.h"

namespace tiko {
namespace {

using engine::Object;
using engine::RectTransform;
using engine::Vector2;

// Checks the pieces behind the result page one at a time: timing, curves, medal shapes, materials,
// texts and layout boxes. Motion attaches a reward motion to the menu with its own labels, and the
// tests drive it with AdvanceTo or Skip, so cue times can be pinned down to a few milliseconds. A
// counter on Impact and the last cue on the audio object show what was triggered. Curves, V
// transfer, medal geometry and boxes are static functions and need no game; the text tests fill
// lastRun and the flags and call the text functions directly.
class RewardMotionTest : public test::KitTest {
 protected:
  engine::Text* NewText(const char* name) {
    return RectTransform::Of(*Object::Create(name, &game->menu->Owner()))->Owner().AddComponent<engine::Text>();
  }
  // Without withMedal the medal pointer stays null, and that is what moves the cue to its early
  // time. Accuracy 100 and score 1000 are the end values that the labels count up to.
  TikoRewardMotion* Motion(bool withMedal, bool practice = false) {
    auto* m = game->menu->Owner().AddComponent<TikoRewardMotion>();
    m->accuracy = NewText("accuracy");
    m->points = NewText("points");
    m->xpLabel = NewText("xp");
    m->levelLabel = NewText("level");
    m->xpDetail = NewText("detail");
    m->xpFill = RectTransform::Of(*Object::Create("fill", &game->menu->Owner()));
    if (withMedal) m->medal = RectTransform::Of(*Object::Create("medal", &game->menu->Owner()));
    m->audio = audio;
    m->finalAccuracy = 100;
    m->score = 1000;
    m->practice = practice;
    m->Impact = [this] { ++impacts; };
    return m;
  }
  // The base class has to set up the game first. The audio object is then made anew for each test,
  // so LastCue starts empty.
  void SetUp() override {
    KitTest::SetUp();
    audio = Object::Create("Celebration")->AddComponent<TikoCelebrationAudio>();
  }
  TikoCelebrationAudio* audio = nullptr;
  int impacts = 0;
};

TEST_F(RewardMotionTest, MedalLandsWithItsCueAndCompletesAtTheEnd) {
  TikoRewardMotion* m = Motion(true);
  m->AdvanceTo(0.5f);
  EXPECT_EQ(m->accuracy->GetText(), "31,4 %");
  EXPECT_EQ(audio->LastCue, "");
  // The cue lies between 0.95 and 0.955 seconds, together with the impact. The end lies between
  // 1.2 and 1.25, so the medal lands before the page is final.
  m->AdvanceTo(0.95f);
  EXPECT_EQ(audio->LastCue, "");
  m->AdvanceTo(0.955f);
  EXPECT_EQ(audio->LastCue, "medal");
  EXPECT_FLOAT_EQ(audio->LastIntensity, 1);
  EXPECT_EQ(impacts, 1);
  m->AdvanceTo(1.2f);
  EXPECT_FALSE(m->Complete());
  m->AdvanceTo(1.25f);
  EXPECT_TRUE(m->Complete());
  // The impact has to fire once, however many steps follow the landing.
  EXPECT_EQ(impacts, 1);
  EXPECT_EQ(m->accuracy->GetText(), "100,0 %");
}

TEST_F(RewardMotionTest, TapSkipsWithoutTheCue) {
  TikoRewardMotion* m = Motion(true);
  m->AdvanceTo(0.5f);
  // The skip comes at 0.5 seconds, before the cue is due. It must jump to the end values without
  // playing the cue late and must also end the rolling sound.
  m->Skip();
  EXPECT_TRUE(m->Complete());
  EXPECT_EQ(audio->LastCue, "");
  EXPECT_FALSE(audio->Rolling());
  EXPECT_EQ(m->accuracy->GetText(), "100,0 %");
  EXPECT_EQ(m->points->GetText(), "1.000 Punkte  ·  0 beste Kombo");
}

TEST_F(RewardMotionTest, WithoutMedalTheCueComesEarlyAndQuieterForPractice) {
  TikoRewardMotion* m = Motion(false, true);
  // Without a medal the cue comes between 0.13 and 0.14 seconds. Practice lowers its intensity to
  // 0.45, against 1 for a normal run with a medal.
  m->AdvanceTo(0.13f);
  EXPECT_EQ(audio->LastCue, "");
  m->AdvanceTo(0.14f);
  EXPECT_EQ(audio->LastCue, "medal");
  EXPECT_FLOAT_EQ(audio->LastIntensity, 0.45f);
}

TEST_F(RewardMotionTest, XpLinesNameLevelUpsAndTheTopLevel) {
  TikoRewardMotion* m = Motion(false);
  // Five points below level 3 to five points into it: 10 XP gained and one level start crossed,
  // which turns the label into a level-up.
  m->fromXp = Progression::LevelStart(3) - 5;
  m->toXp = Progression::LevelStart(3) + 5;
  m->Skip();
  EXPECT_EQ(m->levelLabel->GetText(), "Levelaufstieg · 3");
  EXPECT_EQ(m->xpLabel->GetText(), "+10 XP");
  TikoRewardMotion* top = Motion(false);
  // Start and end are the same here, so nothing is gained. The bar must still be full, because at
  // the top there is no next level to divide by.
  top->fromXp = top->toXp = Progression::LevelStart(1000);
  top->Skip();
  EXPECT_EQ(top->xpDetail->GetText(), "Höchstes Level erreicht");
  EXPECT_FLOAT_EQ(top->xpFill->AnchorMax().x, 1);
  EXPECT_EQ(top->levelLabel->GetText(), "Level 1000");
}

TEST(RewardCurves, OvershootPeaksAboveOneAndEndsAtOne) {
  EXPECT_NEAR(TikoRewardMotion::Overshoot(0), 0, 1e-6);
  EXPECT_FLOAT_EQ(TikoRewardMotion::Overshoot(1), 1);
  float peak = 0;
  // Sampling 10,001 points finds the peak without knowing where it lies. About 7 percent above the
  // final size gives the bounce, and the curve still ends exactly at 1.
  for (int i = 0; i <= 10000; ++i) peak = std::max(peak, TikoRewardMotion::Overshoot(i / 10000.0f));
  EXPECT_NEAR(peak, 1.0706f, 0.0005f);
}

TEST(RewardCurves, VTransferTimesTokensAndCredit) {
  // With no tokens nothing can arrive, so the credit stays 0 even long after the end, and the
  // share per token is not divided by zero.
  EXPECT_EQ(TikoVTransfer::Credit(10, 30, 0), 0);
  EXPECT_EQ(TikoVTransfer::Credit(1.0f, 30, 1), 0);
  EXPECT_EQ(TikoVTransfer::Credit(1.75f, 30, 1), 30);
  // Each further token lands 0.095 seconds after the one before. At 1.75 + 0.095 the first two of
  // four are there, and the fourth lands at 1.75 + 3 * 0.095 = 2.035, which is the whole duration.
  EXPECT_EQ(TikoVTransfer::Arrivals(1.75f + 0.095f, 4), 2);
  EXPECT_FLOAT_EQ(TikoVTransfer::Duration(4), 1.75f + 3 * 0.095f);
  EXPECT_FLOAT_EQ(TikoVTransfer::Fill(0), 0);
  EXPECT_FLOAT_EQ(TikoVTransfer::Fill(2), 1);
}

TEST_F(RewardMotionTest, PlaceHidesTokensBeforeTakeOffAndAfterArrival) {
  RectTransform* root = game->menu;
  auto make = [&](const char* name) { return RectTransform::Of(*Object::Create(name, &root->Owner())); };
  RectTransform *token = make("token"), *source = make("source"), *target = make("target");
  // The token is in flight at 1.4 seconds, but not yet at 0.5 and no longer at 3. With reduced
  // effects it stays hidden even at 1.4.
  struct Case {
    float age;
    bool reduced, shown;
  } cases[] = {{0.5f, false, false}, {1.4f, false, true}, {1.4f, true, false}, {3, false, false}};
  for (const Case& c : cases) {
    TikoVTransfer::Place(*root, *token, *source, *target, 0, c.age, c.reduced);
    EXPECT_EQ(token->Owner().ActiveSelf(), c.shown) << c.age;
  }
}

TEST(Medals, VertexListsOfEachRankAndBothSockets) {
  // Per side: outline quad 4, face triangle 3, bevel quad 4; star core 3 per point pair half.
  struct Case {
    int rank, sides, points;
  } cases[] = {{1, 6, 6}, {2, 12, 6}, {3, 8, 8}, {4, 4, 4}, {5, 6, 6}};
  for (const Case& c : cases) {
    engine::VertexHelper vh;
    TikoMedalGeometry::DrawFilledMedallion(vh, {0, 0}, 10, c.rank, true);
    // A side takes 4 + 3 + 4 = 11 vertices and 6 + 3 + 6 = 15 indices, as a quad is drawn as two
    // triangles. Rank 1 with 6 sides and 6 points gives 66 + 36 = 102 vertices and 90 + 36 = 126
    // indices.
    EXPECT_EQ(vh.CurrentVertCount(), c.sides * 11 + c.points * 2 * 3) << c.rank;
    EXPECT_EQ(vh.CurrentIndexCount(), c.sides * 15 + c.points * 2 * 3) << c.rank;
  }
  engine::VertexHelper socket;
  TikoMedalGeometry::DrawEmptySocket(socket, {0, 0}, 10, false, false);
  // The socket has eight sides with the same 11 vertices each and no star, so 88 in all. The flags
  // change its colour but not this count.
  EXPECT_EQ(socket.CurrentVertCount(), 8 * 11);
  engine::VertexHelper bright;
  TikoMedalGeometry::DrawEmptySocket(bright, {0, 0}, 10, true, true);
  EXPECT_EQ(bright.CurrentVertCount(), 8 * 11);
  EXPECT_NE(bright.Vertices()[0].color, socket.Vertices()[0].color);
  // Rank 5 draws in grey; the lozenge's first outline vertex sits straight up.
  EXPECT_EQ(TikoRankStyle::Accent(5), (engine::Color{0.48f, 0.55f, 0.59f, 1}));
  engine::VertexHelper diamond;
  TikoMedalGeometry::DrawFilledMedallion(diamond, {0, 0}, 10, 4, false);
  EXPECT_NEAR(diamond.Vertices()[0].position.x, 0, 1e-4);
  // The radius passed in is 10, but the outline reaches 9.2, so a medal drawn at a given radius
  // keeps a small margin.
  EXPECT_NEAR(diamond.Vertices()[0].position.y, 9.2f, 1e-4);
}

TEST_F(RewardMotionTest, MetalIsOneSharedMaterialPerRankAndStillness) {
  auto gold = TikoRankStyle::Metal(3, false);
  EXPECT_EQ(gold, TikoRankStyle::Metal(3, false));
  EXPECT_NE(gold, TikoRankStyle::Metal(3, true));
  EXPECT_EQ(gold->Name(), "TIKO 3 shimmer");
  EXPECT_FLOAT_EQ(gold->GetFloat("_Gold"), 1);
  // Ranks outside 0 to 4 are pulled to the nearest end, so 5 shares the material of 4 and -1 that
  // of 0. The accent colour does not do this: rank 5 has a grey of its own.
  EXPECT_EQ(TikoRankStyle::Metal(5, false), TikoRankStyle::Metal(4, false));
  EXPECT_EQ(TikoRankStyle::Metal(-1, true), TikoRankStyle::Metal(0, true));
  EXPECT_FLOAT_EQ(TikoRankStyle::Metal(0, false)->GetFloat("_Motion"), 0);
}

TEST_F(RewardMotionTest, RankZeroBadgeShowsOnlyTheSocket) {
  RectTransform* badge = game->RankBadge(*game->menu, 0, 0, 0, 0.2f, 0.2f);
  EXPECT_EQ(badge->Owner().Name(), "Rang Geschafft");
  // Medallion and inset exist for rank 0 too and are just switched off, so code that looks them up
  // must go by the active flag.
  EXPECT_TRUE(badge->Owner().FindDeep("Socket")->ActiveSelf());
  EXPECT_FALSE(badge->Owner().FindDeep("Medallion")->ActiveSelf());
  EXPECT_FALSE(badge->Owner().FindDeep("Inset")->ActiveSelf());
  RectTransform* gold = game->RankBadge(*game->menu, 3, 0, 0, 0.2f, 0.2f);
  EXPECT_TRUE(gold->Owner().FindDeep("Inset")->ActiveSelf());
}

TEST_F(RewardMotionTest, ModeOverviewSaysSingularAndPlural) {
  game->BuildModeOverview(*game->menu);
  std::vector<std::string> texts;
  // Inactive texts are collected as well. The test adds no records, so every count is zero, and
  // zero takes the plural forms.
  for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>(true)) texts.push_back(t->GetText());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "0 Medaillen · 0 beste Kombo"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "0 erfasste Durchläufe ohne Fehler"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Bronze 0 · Silber 0 · Gold 0 · Diamant 0"), texts.end());
}

TEST_F(RewardMotionTest, HeadlinesInsightsAndFocusLinesOnPlainRecords) {
  // The same run is changed step by step, and each new fact outranks those before it: practice,
  // then the beaten artist, then no misses, then a new best score, and last the plain line. At 900
  // points against 0 the score is a best; against 1000 it is not.
  TikoRun run;
  run.score = 900;
  run.misses = 2;
  game->lastRun = run;
  EXPECT_EQ(game->ResultHeadline(), "Neue persönliche Bestmarke");
  game->lastRun->previousScore = 1000;
  EXPECT_EQ(game->ResultHeadline(), "Auftritt abgeschlossen");
  game->lastRun->misses = 0;
  EXPECT_EQ(game->ResultHeadline(), "Fehlerfrei gespielt");
  game->lastRun->artistWon = true;
  EXPECT_EQ(game->ResultHeadline(), "OSTRABEL geschlagen");
  game->practice = true;
  EXPECT_EQ(game->ResultHeadline(), "Deine Passage. Dein Fortschritt.");
  // Practice is switched off again, because the lines below belong to normal runs.
  game->practice = false;

  struct Insight {
    std::function<void(TikoRun&)> set;
    std::string text;
  } insights[] = {
      {[](TikoRun& r) { r.misses = 0; }, "Jeder Anschlag zählt · fehlerfrei geschafft"},
      {[](TikoRun& r) { r.misses = 1; }, "Eine verpasste Note · die nächste Chance wartet"},
      {[](TikoRun& r) { r.misses = 4; }, "4 verpasste Noten · gezielt weiterüben"},
      {[](TikoRun& r) { r.combo = 50, r.previousCombo = 40; }, "Beste Kombo verbessert · 40 → 50"},
      {[](TikoRun& r) { r.accuracy = 90.5, r.previousAccuracy = 88.2; }, "Genauigkeit verbessert · +2,3 Prozentpunkte"},
      {[](TikoRun& r) { r.seasonUp = true, r.seasonTier = 4, r.seasonPoints = 60; },
       "Season-Stufe 4 erreicht · +60 SP  ›"},
      {[](TikoRun& r) { r.weeklyV = 15, r.weeklyXp = 50; }, "Wochenziel geschafft · +15 V & +50 XP  ›"},
  };
  for (const Insight& c : insights) {
    TikoRun r;
    c.set(r);
    game->lastRun = r;
    EXPECT_EQ(game->PersonalResultInsight(), c.text);
  }

  game->lastRun = TikoRun{};
  game->lastRun->score = 2500;
  game->lastRun->previousScore = 1200;
  EXPECT_EQ(game->ResultFocusLine(), "1.200 → 2.500 Punkte · Neuer Rekord");
  // A previous score of 0 means there was none, so the line speaks of a first best instead of
  // counting up from 0.
  game->lastRun->previousScore = 0;
  EXPECT_EQ(game->ResultFocusLine(), "Deine erste Bestmarke · 2.500 Punkte");
  // Several new things are joined in one line, the unlocked level first and the chapter stage
  // after it.
  game->openedHard = true;
  game->newlyClaimedChapterStage = 2;
  EXPECT_EQ(game->ResultFocusLine(), "Freigeschaltet: Schwer · Kapitel 2 · Etappe");
  game->newlyClaimedChapterStage = 0;
  EXPECT_EQ(game->ResultFocusCaption(), "Neu: Schwer · deine nächste Herausforderung");
  // openedHard is still set here, so the caption shows that the full song goes before the hard
  // level. Practice, set next, goes before both.
  game->openedFullSong = true;
  EXPECT_EQ(game->ResultFocusCaption(), "Neu: Voller Song · direkt weiterspielen");
  game->practice = true;
  EXPECT_EQ(game->ResultFocusCaption(), "Deine Passage · sicherer mit jedem Versuch");
}

TEST(ResultComposition, BoxesForPortraitAndWide) {
  // The wide layout starts above a width of 0.8 times the height: 800 by 1000 is exactly 0.8 and
  // still portrait, 801 is wide.
  EXPECT_FALSE(TikoResultComposition::Wide(800, 1000));
  EXPECT_TRUE(TikoResultComposition::Wide(801, 1000));
  auto portrait = TikoResultComposition::For(1080, 1920);
  EXPECT_FLOAT_EQ(portrait.performance.y, 0.351f);
  auto wide = TikoResultComposition::For(1920, 1080);
  // The left box ends at 0.455 and the right one starts at 0.485. The result page places its
  // sections by the same two numbers, so a change here moves those too.
  EXPECT_FLOAT_EQ(wide.record.w, 0.455f);
  EXPECT_FLOAT_EQ(wide.receipt.x, 0.485f);
}

}  // namespace
}  // namespace tiko
