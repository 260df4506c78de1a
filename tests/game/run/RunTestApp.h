#pragma once
// The real headless game set up for runs: booted in a fresh folder at a chosen fixed step with
// "ketra-lom" (easy, arcade) selected, with the flawless scripts, the pause page's "Weiter" and
// the resume count-down at hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/session/RhythmSession.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/input/TikoInput.h"
#include "game/run/FlawlessPlayer.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

class RunDirectorTest : public GameTest {
 protected:
  void Boot(const std::string& step = "1/120", std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--fixed-step", step});
    Start(extra);
    Frame(3);
    app->SetRenderFrameInterval(1000000);  // only the timing matters until a screenshot
    for (std::size_t i = 0; i < game->catalog.songs.size(); ++i)
      if (game->catalog.songs[i].id == "ketra-lom") game->songIndex = static_cast<int>(i);
    game->difficulty = 0;
    game->profile->arcadeMode = true;
    game->profile->legacyDifficulties = true;  // every level of a starter song is open
  }

  // Ends the game and empties its data folder for the next Boot.
  void EndInFreshFolder() {
    TearDown();
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) std::filesystem::remove_all(entry);
  }

  void StartRun(bool training = false) {
    game->RequestSelectedStart(training, false);
    ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
    app->SetRenderFrameInterval(1000000);  // the run's frame report asked for every frame again
  }

  void ScriptNote(int n, bool held = false) { Player().Note(n, held); }
  void ScriptRelease(int n, double down) { Player().Release(n, down); }
  void ScriptFlawless(double from = -1, double until = 1e9) { Player().Notes(from, until); }
  FlawlessPlayer Player() const { return {*app, *game}; }

  void PlayToEnd() {
    ASSERT_TRUE(RunUntil([&] { return !game->playing; }, 200 * 240)) << "the run never finished";
  }

  // Taps "Weiter" on the pause page; false when the page has no such button.
  bool TapWeiter() {
    engine::Object* weiter = nullptr;
    for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>())
      if (t->GetText() == "Weiter") weiter = t->Owner().Parent();
    if (weiter == nullptr) return false;
    engine::Vector2 at = Centre(*weiter);
    app->Script().Tap(3, at.x, at.y, engine::Time::RealTime(), 0.05);
    return true;
  }

  // Resumes with "Weiter" and returns the resume count-down as shown at the end of each frame.
  std::vector<std::string> ResumeWithWeiter() {
    EXPECT_TRUE(TapWeiter());
    EXPECT_TRUE(RunUntil([&] { return game->resuming; }, 30));
    return CountDown({});
  }

  // The resume count-down from now on, one entry per change after those already `shown`, with
  // input checked closed throughout.
  std::vector<std::string> CountDown(std::vector<std::string> shown) {
    while (game->resuming) {
      EXPECT_FALSE(game->input->Accepting()) << "input is off while counting down";
      if (shown.empty() || shown.back() != game->resumeText->GetText()) shown.push_back(game->resumeText->GetText());
      Frame();
    }
    return shown;
  }
};

}  // namespace tiko::test
