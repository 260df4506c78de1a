// The run HUD on the real headless game: "ketra-lom" hard in free run with a stored reach of 30 %,
// played flawlessly to combo 50 and the 5× multiplier, then a Good 40 ms late, an early tap and a
// miss, then flawlessly to the end. The texts, notices, cues and the reach are read as they come.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/NumberFormat.h"
#include "core/online/ArenaState.h"
#include "core/session/RhythmSession.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "game/Allocations.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/online/TikoArenaClient.h"
#include "game/run/FlawlessPlayer.h"
#include "game/run/TikoComboDigits.h"
#include "game/run/TikoHudGlass.h"
#include "game/run/TikoHudWidgets.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

class HudRoadTest : public test::GameTest {
 protected:
  void Boot() {
    Start();
    Frame(3);
    app->SetRenderFrameInterval(1000000);
    for (std::size_t i = 0; i < game->catalog.songs.size(); ++i)
      if (game->catalog.songs[i].id == "ketra-lom") game->songIndex = static_cast<int>(i);
    game->difficulty = 2;
    game->profile->legacyDifficulties = true;  // hard of a starter song is open
    game->profile->arcadeMode = true;
    game->profile->freeRun = true;
    ChartData chart = game->ReadChart(*game->SelectedSong(), 2);
    reachKey = "ketra-lom:hard:" + std::string(TextOf(chart.chart_revision)) + ":reach";
    game->profile->reaches.push_back({reachKey, 0.3});
  }

  void StartRun(bool training = false) {
    game->RequestSelectedStart(training, false);
    for (int i = 0; i < 600 && !game->playing; ++i) Frame();
    ASSERT_TRUE(game->playing) << game->errorMessage;
    app->SetRenderFrameInterval(1000000);
  }

  // Touches for every note as the reference replay plays them, but `late` seconds late on the
  // note `goodNote`, none on `missedNote`, and an extra touch `early` before `earlyNote`.
  void Script(int goodNote, double late, int missedNote, int earlyNote, double early) {
    const RhythmSession& s = *game->session;
    test::FlawlessPlayer player{*app, *game};
    for (int n = 0; n < s.Count(); ++n) {
      if (n == missedNote) continue;
      if (n == earlyNote) {
        engine::Vector2 at = game->stage->StrikeScreenPoint(s.LaneAt(n));
        app->Script().Tap(5000 + n, at.x, at.y, player.RealAt(s.TimeAt(n) - early), 0.02);
      }
      player.Gesture(n, s.TimeAt(n) + (n == goodNote ? late : 0), test::FlawlessPlayer::FingerOf(n));
    }
  }

  // The first plain tap at or after index `from` whose neighbours are at least `gap` s away.
  int LoneTap(int from, double gap) const {
    const RhythmSession& s = *game->session;
    for (int n = std::max(from, 1); n + 1 < s.Count(); ++n) {
      if (s.KindAt(n) != "tap") continue;
      if (s.TimeAt(n) - s.EndAt(n - 1) >= gap && s.TimeAt(n + 1) - s.TimeAt(n) >= gap) return n;
    }
    return -1;
  }

  std::string Text(const char* name) const {
    engine::Object* found = FindBelow(game->hud->Owner(), name);
    if (found == nullptr) return "<none>";
    auto* text = found->GetComponent<engine::Text>();
    return text != nullptr ? text->GetText() : "<no text>";
  }

  // Renders one frame and keeps it as a screenshot.
  bool Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame();
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
    return true;
  }

  std::string reachKey;
};

TEST_F(HudRoadTest, APlayedRunReadsOutItsScoreFeedbackNoticesAndReach) {
  LogCapture log;
  Boot();
  app->SetWindowSize(540, 960);
  Frame(2);
  StartRun();
  EXPECT_DOUBLE_EQ(game->runReachBefore, 0.3);
  EXPECT_EQ(Text("Central judgement text"), "");
  EXPECT_EQ(game->paceText->GetText(), "") << "empty before the first judgement";
  // The session's windows: 100 ms late is a Good, 240 ms early is an early tap beside a note.
  int good = LoneTap(60, 0.5);
  int early = LoneTap(good + 8, 0.5);
  int missed = LoneTap(early + 8, 0.5);
  ASSERT_GT(missed, 0);
  Script(good, 0.100, missed, early, 0.24);
  std::vector<std::string> notices, centrals, cues;
  // The cues the HUD asks for, in order (the player's cool-downs may drop some of them).
  std::array<int, TikoCelebrationAudio::Count> requested{};
  bool sawFifty = false, shotEarly = false, shotLate = false, shotPlus = false;
  for (int frames = 0; game->playing && frames < 200 * 240; ++frames) {
    Frame();
    std::string notice = game->feedbackText->GetText();
    if (!notice.empty() && (notices.empty() || notices.back() != notice)) notices.push_back(notice);
    std::string central = game->centralFeedback->GetText();
    if (!central.empty() && (centrals.empty() || centrals.back() != central)) centrals.push_back(central);
    for (std::size_t cue = 0; cue < requested.size(); ++cue)
      for (const char* name = TikoCelebrationAudio::Names[cue]; requested[cue] < game->celebration->Requested(name);
           ++requested[cue])
        cues.push_back(name);
    if (!sawFifty && game->session->Combo() == 50) {
      sawFifty = true;
      EXPECT_EQ(game->comboText->GetText(), "50");
      EXPECT_EQ(game->comboMomentEvents, 2) << "25 and 50";
      EXPECT_EQ(game->comboMomentDigits->Number(), 50);
      EXPECT_TRUE(game->FlawlessVisible()) << game->session->Misses();
    }
    float age = game->comboMomentAge;
    if (sawFifty && !shotEarly && age >= 0.15f) shotEarly = Shot("hud-combo-moment-0.15.png");
    if (shotEarly && !shotLate && age >= 0.5f) shotLate = Shot("hud-combo-moment-0.5.png");
    if (shotLate && !shotPlus && age < 0 && central == "PERFECT+" && game->centralFeedbackLife < 0.54f &&
        game->centralFeedbackLife > 0.4f)
      shotPlus = Shot("hud-perfect-plus.png");
  }
  ASSERT_FALSE(game->playing);
  EXPECT_TRUE(sawFifty && shotEarly && shotLate && shotPlus);
  auto has = [](const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  };
  EXPECT_TRUE(has(centrals, "GUT\n<size=21>spät 100 ms</size>"));
  EXPECT_TRUE(has(centrals, "ZU FRÜH"));
  EXPECT_TRUE(has(centrals, "VERPASST"));
  EXPECT_TRUE(has(centrals, "PERFECT+\n<size=21>gehalten</size>"));
  // Notices keep their order; the combo moments speak through their cues only.
  const char* expected[] = {"ABSCHNITT FEHLERFREI · +1.000",
                            "✓ INTRO GESCHAFFT",
                            "5× OVERDRIVE · VOLLE BÜHNE",
                            "★ WEITER ALS JE ZUVOR · 30 % ÜBERHOLT",
                            "★ REFRAIN · VOLLE BÜHNE",
                            "BRONZE ERREICHT",
                            "SILBER ERREICHT",
                            "GOLD ERREICHT",
                            "OVERDRIVE BEENDET · 1×"};
  auto at = notices.begin();
  for (const char* e : expected) {
    at = std::find(at, notices.end(), e);
    EXPECT_TRUE(at != notices.end()) << "in order: " << e;
  }
  ASSERT_GE(cues.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(cues.begin(), cues.begin() + 6),
            (std::vector<std::string>{"shimmer", "shimmer", "row", "row", "fanfare", "shimmer"}))
      << "the clean intro twice, combo 25 and 50, the fifth multiplier, the passed reach";
  EXPECT_FALSE(game->FlawlessVisible()) << "gone with the miss";
  int passed = 0;
  for (const LogCapture::Line& line : log.Lines()) passed += line.text == "TIKO_REACH_PASSED before=0.300" ? 1 : 0;
  EXPECT_EQ(passed, 1);
  EXPECT_TRUE(log.Contains("TIKO_REACH_RECORDED fraction=1.000 before=0.300"));
  EXPECT_DOUBLE_EQ(game->profile->Reach(reachKey), 1);
}

TEST_F(HudRoadTest, TheQuietCardFitsPortraitAndWideAndPracticeShowsTheFullCard) {
  Boot();
  app->SetWindowSize(1080, 1920);
  Frame(2);
  app->SetRenderFrameInterval(1000000);  // only the screenshots are drawn
  StartRun();
  ASSERT_TRUE(game->quietLayout);
  Frame(300);  // past the count-in
  std::array<engine::Vector3, 4> card = game->hudGlass->Card->WorldCorners();
  EXPECT_NEAR(card[2].x - card[0].x, 978.912f, 0.01f);
  EXPECT_NEAR(card[2].y - card[0].y, 120.03552f, 0.01f);
  EXPECT_FALSE(game->paceText->Owner().ActiveInHierarchy()) << "the pace line waits in the stash";
  EXPECT_FALSE(game->timeText->Owner().ActiveSelf());
  EXPECT_EQ(game->hudWaveMap->Owner().Parent(), &game->quietStash->Owner()) << "the waveform waits in the stash";
  Shot("hud-quiet-portrait.png");
  game->TogglePause();
  app->SetWindowSize(1920, 1080);
  Frame(2);
  app->SetRenderFrameInterval(1000000);
  game->TogglePause();
  for (int i = 0; i < 400 && game->resuming; ++i) Frame();
  Frame(30);
  EXPECT_TRUE(game->quietLayout);
  Shot("hud-quiet-wide.png");
  game->StopGameplay();
  app->SetWindowSize(1080, 1920);
  Frame(2);
  game->practiceFrom = 20;
  game->practiceUntil = 50;
  game->RequestSelectedStart(true, false);
  app->SetRenderFrameInterval(1000000);
  for (int i = 0; i < 600 && !game->playing; ++i) Frame();
  app->SetRenderFrameInterval(1000000);
  ASSERT_TRUE(game->practice);
  EXPECT_FALSE(game->quietLayout);
  Frame(600);
  card = game->hudGlass->Card->WorldCorners();
  EXPECT_NEAR(card[2].y - card[0].y, 0.25f * 950.4f, 0.01f) << "the full card";
  EXPECT_TRUE(game->paceText->Owner().ActiveInHierarchy());
  EXPECT_TRUE(game->MedalBar()->Owner().ActiveInHierarchy());
  EXPECT_EQ(game->hudWaveMap->Owner().Parent(), &game->songProgressTrack->Owner()) << "back on the progress track";
  EXPECT_TRUE(game->hudWaveMap->Owner().ActiveInHierarchy());
  Shot("hud-full-practice.png");
}

TEST_F(HudRoadTest, StageCuesFollowTheCueVolumeAndStayOutOfPractice) {
  Boot();
  TikoCelebrationAudio& audio = *game->celebration;
  struct Case {
    float cueVolume;
    bool practice;
    bool plays;
  } cases[] = {{0.65f, false, true}, {0.01f, false, false}, {0.65f, true, false}, {0.02f, false, true}};
  for (const Case& c : cases) {
    Frame(60);  // past the cue's cool-down, so only the volume and the practice flag decide
    game->profile->cueVolume = c.cueVolume;
    game->practice = c.practice;
    int before = audio.Events;
    game->PlayLiveStageCue("row", 0.36f);
    EXPECT_EQ(audio.Events > before, c.plays) << c.cueVolume << " " << c.practice;
    if (c.plays) {
      EXPECT_FLOAT_EQ(audio.Gain, c.cueVolume * game->profile->volume * 0.36f);
      EXPECT_FLOAT_EQ(audio.LastIntensity, 0.36f) << "the scale is also the intensity";
    }
  }
  game->practice = false;
}

// A radio bounty for exactly this chart takes the artist's place on the pace line: with a score
// trace as a race against the hunter, without one as the goal; a bounty of another chart or mode
// leaves the artist.
TEST_F(HudRoadTest, ABountyForThisChartRacesTheHunterInsteadOfTheArtist) {
  Boot();
  StartRun();
  const ChartData& chart = *game->chart;
  ArenaBounty bounty;
  bounty.song = std::string(TextOf(chart.song_id));
  bounty.difficulty = std::string(TextOf(chart.difficulty));
  bounty.revision = std::string(TextOf(chart.chart_revision));
  bounty.mode = "arcade";
  bounty.alias = "Mira";
  bounty.score = 40000;
  auto show = [&](const ArenaBounty& b) {
    auto state = std::make_shared<ArenaState>();
    state->radio.bounty = b;
    game->arenaClient->State = state;
    Frame(16);  // past the pace line's 0.1 s step
    return game->artistPace->GetText();
  };
  EXPECT_EQ(show(bounty), "Kopfgeld +30 V · Ziel 40.000");
  bounty.trace = {{1000, 1}};
  EXPECT_EQ(show(bounty), "Jagd auf Mira · +" + NumberFormat::German().Format(game->session->Score(), "N0"))
      << "before the hunter's first point the hunter has 0";
  bounty.trace = {{-100, 1234567}, {1000, 1}};
  EXPECT_TRUE(show(bounty).starts_with("Jagd auf Mira · −"));
  EXPECT_FLOAT_EQ(engine::RectTransform::Of(game->artistPaceFill->Owner())->AnchorMax().x, 0) << "far behind";
  bounty.mode = "full";
  std::string artist = show(bounty);
  EXPECT_TRUE(artist.starts_with("Vor OSTRABEL +") || artist.starts_with("Hinter OSTRABEL")) << artist;
}

// The rhythm waveform over the song progress of the full card (a training run's): the run's
// stretch of the chart in 64 columns, its playhead following the song.
TEST_F(HudRoadTest, TheSongProgressCarriesTheRunsRhythmWaveform) {
  Boot();
  StartRun(true);
  ASSERT_FALSE(game->quietLayout);
  TikoSongMap* wave = game->hudWaveMap;
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->Owner().Name(), "HUD rhythm waveform");
  EXPECT_EQ(wave->Owner().Parent(), &game->songProgressTrack->Owner());
  EXPECT_TRUE(wave->IsHudMode && wave->ShowPlayhead && !wave->ShowWell && !wave->raycastTarget);
  EXPECT_EQ(wave->Density.size(), 64u);
  EXPECT_DOUBLE_EQ(wave->Duration, std::max(1.0, game->endTime - game->runStart));
  while (game->playing && game->audioClock->AudioNow() < game->runStart + 3) Frame();
  double progress = (game->audioClock->AudioNow() - game->runStart) / (game->endTime - game->runStart);
  EXPECT_NEAR(wave->Position / wave->Duration, progress, 0.08 / (game->endTime - game->runStart))
      << "redrawn every 0.06 s";
  EXPECT_GT(wave->Position, 0);
}

TEST_F(HudRoadTest, TheSongProgressCarriesAMarkAtEverySectionStart) {
  Boot();
  StartRun();
  int inside = 0;
  const SongSection* first = nullptr;
  for (const SongSection& s : *game->chart->sections) {
    if (s.start <= game->runStart || s.start >= game->endTime) continue;
    if (first == nullptr) first = &s;
    ++inside;
  }
  ASSERT_GT(inside, 0);
  ASSERT_EQ(static_cast<int>(game->sectionMarkers.size()), inside);
  engine::RectTransform* mark = game->sectionMarkers.front();
  EXPECT_EQ(mark->Owner().Name(), "Section boundary · " + std::string(TextOf(first->title)));
  EXPECT_EQ(mark->ParentRect(), game->songProgressTrack);
  EXPECT_NEAR(mark->AnchorMin().x, (first->start - game->runStart) / (game->endTime - game->runStart), 1e-5);
  game->StopGameplay();
  StartRun();
  EXPECT_EQ(static_cast<int>(game->sectionMarkers.size()), inside) << "the old marks are gone";
}

TEST_F(HudRoadTest, TheHudFrameStepAllocatesNothingOnceTheRunIsUnderWay) {
  Boot();
  StartRun();
  Script(-1, 0, -1, -1, 0);
  double start = game->runStart;
  while (game->playing && game->audioClock->AudioNow() < start + 2) Frame();
  long long counted = 0;
  int frames = 0, noticesShown = 0;
  std::string notice, section;
  for (; game->playing && frames < 1800; ++frames) {
    Frame();
    bool fresh = game->feedbackText->GetText() != notice || game->sectionNotice->GetText() != section;
    long long before = test::ThreadAllocations();
    game->UpdateLiveScore();
    game->UpdateHud();
    game->flowRing->Mesh();
    game->comboMomentDigits->Mesh();
    long long made = test::ThreadAllocations() - before;
    // A notice or section name that comes up lays out its new text; every other frame allocates
    // nothing.
    if (fresh || game->feedbackText->GetText() != notice) {
      ++noticesShown;
      notice = game->feedbackText->GetText();
      section = game->sectionNotice->GetText();
      continue;
    }
    counted += made;
  }
  EXPECT_GT(frames, 1000);
  EXPECT_GT(noticesShown, 0) << "the play reaches a queued notice";
  EXPECT_EQ(counted, 0) << "allocations over " << frames << " frames";
}

}  // namespace
}  // namespace tiko
