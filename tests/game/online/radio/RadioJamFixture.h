#pragma once
// The real headless game jamming to the stand-in server's radio (in-process, its programme clock
// bound to the game's virtual time, streaming ahead of the wall), with a player that taps every
// note the session receives: at the programme's nearest onset while notes are generated from the
// audio, at the note's own time while a recognised chart plays. Stamps come from the clock's own
// mapping of song time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/online/radio/StandInRadio.h"
#include "game/online/radio/TikoLiveRadio.h"
#include "game/run/FlawlessPlayer.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"
#include "server/RadioProgramme.h"
#include "server/StandInServer.h"

namespace tiko::test {

class RadioJamFixture : public GameTest {
 protected:
  struct Judged {
    double time = 0;  // the note's ring time
    Grade grade = Grade::None;
    double error = 0;
    bool kick = false;
    bool charted = false;
  };

  void SetUp() override {
    server = DemoContentServer(serverFolder);
    programme = GameClockProgramme(*server);
    ASSERT_NE(programme, nullptr);
    programme->SetUnpaced(true);
    port = server->Start();
  }
  void TearDown() override {
    GameTest::TearDown();
    server.reset();
    // The next game's session may be allocated where this one was: it must be watched anew.
    watched = nullptr;
    charted.clear();
  }

  void Boot(const std::string& step = "1/120", int serverPort = 0, const std::string& window = "270x480") {
    Start({"--fixed-step", step, "--window", window, "--server-host", "127.0.0.1", "--server-port",
           std::to_string(serverPort != 0 ? serverPort : port), "--ca-file", server->CaFile()});
    ASSERT_TRUE(RunUntil([&] { return game->booted; }, 3000));
    app->SetRenderFrameInterval(1 << 20);
    BindDecoder(Platform(), *programme);
    AwaitEventsBeforeEachFrame();
    game->difficulty = 0;
    game->radioStemsNow = true;
  }

  // The stream starts with the programme's first song: ring time is its song time.
  void FromProgrammeStart() { programme->JumpTo(0, server::RadioProgramme::Burst); }

  // Starts a jam from the lobby on easy; false when the lobby offers no start.
  bool OpenJam() {
    game->RadioLobbyScreen();
    Frame();
    return PressText("Leicht") && PressText("Radio-Jam starten") && game->shellPage == "radio-loading";
  }
  // Starts a jam and runs until it plays; false when it never did.
  bool StartJam(double seconds = 10) {
    return OpenJam() &&
           RunUntil([&] { return game->radioActive && game->playing; }, static_cast<int>(seconds * 120 * 4));
  }

  // One frame with the player's taps scheduled for every note that arrived.
  void Step() {
    Frame();
    if (!game->session || !game->radioActive) return;
    if (game->session.get() != watched) Watch();
    Schedule();
  }
  void Play(double seconds) {
    const double until = engine::Time::RealTime() + seconds;
    while (engine::Time::RealTime() < until && game->radioActive) Step();
  }
  template <class F>
  bool PlayUntil(F done, double seconds) {
    const double until = engine::Time::RealTime() + seconds;
    while (!done() && engine::Time::RealTime() < until) Step();
    return done();
  }

  // On a pause at ring time `heard`: the taps scheduled for later notes would fall into the pause
  // (onto its buttons), so they are dropped, and the notes are played again from the clock's
  // mapping once it runs again.
  void ReplayAfter(double heard) {
    app->Script().Clear();
    std::erase_if(received, [&](const std::pair<double, int>& note) { return note.first > heard; });
  }

  // The programme onset nearest to a ring time: kicks, snares, attacks and words of the song on air.
  double NearestOnset(double time) const {
    double best = time, distance = std::numeric_limits<double>::infinity();
    for (const RadioProgrammeSong& song : programme->List().songs) {
      if (time < song.start - 1 || time > song.start + song.duration + 1) continue;
      for (const auto* list : {&song.onsets.kicks, &song.onsets.snares, &song.onsets.attacks, &song.onsets.words})
        for (double onset : *list)
          if (std::abs(song.start + onset - time) < distance) {
            distance = std::abs(song.start + onset - time);
            best = song.start + onset;
          }
    }
    return best;
  }

  // Presses the button whose caption is `text` on the menu; false when none shows it.
  bool PressText(const std::string& text) {
    for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>()) {
      if (t->GetText() != text || t->Owner().Parent() == nullptr) continue;
      auto* button = t->Owner().Parent()->GetComponent<engine::Button>();
      if (button == nullptr || !button->Interactable()) continue;
      button->onClick.Raise();
      Frame();
      return true;
    }
    return false;
  }
  bool Shows(const std::string& text) const {
    for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>())
      if (t->GetText() == text) return true;
    return false;
  }

  // Ends the jam on its pause page (pausing it first when it plays).
  void EndOnPausePage() {
    if (!game->paused) game->TogglePause();
    Frame();
    ASSERT_EQ(game->shellPage, "pause");
    ASSERT_TRUE(PressText("Session beenden & abkassieren"));
  }
  struct Before {
    std::int32_t v = 0;
    std::size_t runs = 0;
  };
  Before Account() const { return {game->profile->vBalance, game->profile->runs.size()}; }
  // The jam was credited exactly once, under its own id, and its result shows.
  void ExpectCreditedOnce(const Before& before, const std::string& runId) {
    EXPECT_EQ(game->shellPage, "radio-result");
    ASSERT_TRUE(game->lastRun.has_value());
    EXPECT_EQ(game->lastRun->song, "live-radio");
    EXPECT_EQ(game->lastRun->id, runId);
    EXPECT_EQ(game->profile->runs.size(), before.runs + 1);
    ASSERT_FALSE(game->profile->runs.empty());
    EXPECT_EQ(game->profile->runs[0].id, runId);
    EXPECT_TRUE(game->profile->Marked(runId));
    EXPECT_EQ(game->profile->vBalance, before.v + game->lastRun->vEarned);
  }
  // Nothing of the radio is left: no source, no decoder, no clock running, no lamp; and, unless
  // the server stalls (it notices a closed stream only when it writes), no stream open.
  void ExpectTornDown(bool serverWrites = true) {
    EXPECT_FALSE(game->radioActive);
    EXPECT_EQ(game->liveRadio, nullptr);
    EXPECT_FALSE(game->audioClock->IsRunning());
    EXPECT_TRUE(game->radioLamp == nullptr || !game->radioLamp->Owner().ActiveSelf());
    EXPECT_FALSE(Platform().radio->Streaming()) << "the decoder stopped";
    if (serverWrites) {
      EXPECT_TRUE(RunUntil([&] { return server->OpenStreams() == 0; }, 600)) << "the stream closed";
    }
  }

  int Misses() const {
    return static_cast<int>(
        std::count_if(judged.begin(), judged.end(), [](const Judged& j) { return j.grade == Grade::Miss; }));
  }
  int Counted(bool charted) const {
    return static_cast<int>(
        std::count_if(judged.begin(), judged.end(), [&](const Judged& j) { return j.charted == charted; }));
  }

  std::unique_ptr<server::StandInServer> server;
  std::unique_ptr<server::RadioProgramme> programme;
  int port = 0;
  // Off: notes are seen but not tapped (a scripted miss).
  bool tapping = true;
  // On: generated notes are played at their own times, not at the programme's onsets (for jams
  // whose ring no longer lines up with the programme's seconds, as after a track change).
  bool onNoteTimes = false;
  std::vector<Judged> judged;
  // Every note the session received: ring time and lane.
  std::set<std::pair<double, int>> received;

 private:
  void Watch() {
    watched = game->session.get();
    watched->Judged.Subscribe([this](const Judgement& j) {
      if (j.NoteIndex < 0 || (!j.IsHit() && j.Grade != Grade::Miss)) return;
      const double t = watched->TimeAt(j.NoteIndex);
      const bool kick = TextOf(watched->VoiceAt(j.NoteIndex)) == "kick";
      judged.push_back({t, j.Grade, j.Error, kick, charted.contains({t, j.Lane})});
    });
  }
  void Schedule() {
    const RhythmSession& s = *game->session;
    for (int n = s.Count() - 1; n >= 0; --n) {
      const std::pair<double, int> key{s.TimeAt(n), s.LaneAt(n)};
      if (received.contains(key)) break;  // notes arrive in time order: the rest were seen
      received.insert(key);
      const bool chartedNote = game->liveRadio && game->liveRadio->Charted();
      if (chartedNote) charted.insert(key);
      if (tapping) Press(n, chartedNote || onNoteTimes ? s.TimeAt(n) : NearestOnset(s.TimeAt(n)));
    }
  }
  // The gesture of note n with its press at ring time `at`.
  void Press(int n, double at) { FlawlessPlayer{*app, *game}.Gesture(n, at, nextFinger++); }

  TempFolder serverFolder;
  RhythmSession* watched = nullptr;
  std::set<std::pair<double, int>> charted;
  std::int64_t nextFinger = 500;
};

}  // namespace tiko::test
