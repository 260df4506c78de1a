// The jam's pause page and its ways out: the credit (once per jam, undone when the save fails), the
// radio result, the jump to the recognised song on the normal stage, and the radio torn down.

#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "base/NumberFormat.h"
#include "base/Time.h"
#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStageLyrics.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr const char* kCreditFailed = "Belohnung nicht gespeichert · bitte erneut versuchen";

}  // namespace

void TikoGame::RadioPauseScreen(const std::string& message) {
  hud->Owner().SetActive(false);
  menu->Owner().SetActive(true);
  engine::RectTransform* page = Shell("Dein Radio-Jam", "pause", false);
  // Does nothing while the radio has no active cover yet.
  ApplyRadioBackdropTexture(radioActiveCover);
  Copy(liveRadio ? liveRadio->Title() : std::string("OSTRABEL Radio"), *page, 40, 0, 0.68f, 1, 0.12f, true,
       engine::TextAnchor::MiddleCenter);
  const double played = std::max(0.0, audioClock->AudioNow());
  const int score = session ? session->Score() : 0;
  Copy(Duration(played) + " gespielt · " + NumberFormat::German().Format(static_cast<double>(score), "N0") + " Punkte",
       *page, 28, 0, 0.57f, 1, 0.07f, false, engine::TextAnchor::MiddleCenter)
      ->SetColor(gold);
  Copy(message, *page, 27, 0, 0.44f, 1, 0.08f, false, engine::TextAnchor::MiddleCenter)->SetColor(muted);
  ActionButton(
      "Weiter", *page, [this] { TogglePause(); }, 0, 0.31f, 1, 0.07f, true);
  CaptionSize(*ActionButton(
                  "Session beenden & abkassieren", *page, [this] { EndRadio(); }, 0, 0.215f, 1, 0.07f, true),
              28);
  // Asking without a title allows every fallback: the song whose lyrics are bound, the live title,
  // then the last playable song. If none is found the button is left out. The button keeps the
  // index, which PlayRadioSongOnStage checks again when pressed.
  if (std::int32_t index = FindRadioPlayableSongIndex(std::nullopt); index >= 0) {
    const Song& song = catalog.songs[static_cast<std::size_t>(index)];
    engine::Button* stageSong = ActionButton(
        "▶ „" + song.title + "“ auf der Bühne spielen  ›", *page, [this, index] { PlayRadioSongOnStage(index); }, 0,
        0.125f, 1, 0.065f, false);
    stageSong->Owner().SetName("Radio pause play stage song");
    if (auto* caption = stageSong->Owner().GetComponentInChildren<engine::Text>(true)) {
      caption->SetFontSize(22);
      caption->SetBestFit(true, 16, 22);
    }
  }
  Copy("+20 XP & +2 V je aktive Spielminute · Pausen zählen nicht", *page, 22, 0, 0.045f, 1, 0.06f, false,
       engine::TextAnchor::MiddleCenter)
      ->SetColor(muted);
}

// Gathers the jam into a run record without changing anything. It reads radioFinishedSeconds, so
// that must be set beforehand, as CreditRadio does. Without a session the score fields keep their
// defaults.
TikoRun TikoGame::RadioRunRecord() const {
  TikoRun run;
  run.id = radioRunId;
  run.song = "live-radio";
  run.title = "Radio-Jam";
  run.mode = "Radio";
  run.key = "live-radio";
  run.date = FormatRoundTrip(profile->TimeSource().UtcNow());
  run.difficulty = difficulty;
  if (session) {
    run.score = session->Score();
    run.combo = session->BestCombo();
    run.accuracy = session->Accuracy();
    run.misses = session->Misses();
    run.peakMultiplier = session->PeakMultiplier();
    run.radioHits = session->Hits();
  }
  run.perfectPlus = plusCount;
  run.perfect = perfectCount;
  run.good = goodCount;
  run.radioSeconds = std::max(0.0, radioFinishedSeconds);
  // The whole length and the active time are kept apart: the credit goes by the latter, which
  // leaves out countdowns and stretches without a hit.
  run.radioActiveSeconds = radioEngaged;
  run.radioTracks = static_cast<std::int32_t>(radioPlayedTitles.size());
  return run;
}

// Sets the claim first and takes it back if the award throws, so a successful credit blocks a
// second one while a failed one can be repeated. False means the player must stay in the jam, and
// both callers return at once.
bool TikoGame::CreditRadio() {
  radioClaimed = true;
  radioFinishedSeconds = audioClock->AudioNow();
  radioReceipt = RadioRunRecord();
  try {
    // The profile restores itself in place when the save fails: nothing to roll back here.
    profile->AwardRadio(&*radioReceipt, radioEngaged, true);
    return true;
  } catch (const std::exception& failure) {
    radioClaimed = false;
    LogWarning("Radio-Belohnung: " + std::string(ErrorKind(failure)));
    // The jam stays paused on its page: ending again retries the credit.
    if (paused)
      ShowPause(kCreditFailed);
    else
      PauseForSystem(kCreditFailed);
    return false;
  }
}

// Ends the jam in a fixed order: credit, stop, result. A second press after a successful credit is
// caught by radioClaimed.
void TikoGame::EndRadio() {
  if (!radioActive || radioClaimed) return;
  if (!CreditRadio()) return;
  // Copied before StopGameplay, so the result does not depend on what the teardown does to the
  // radio's own state.
  TikoRun run = *radioReceipt;
  StopGameplay();
  lastRun = run;
  celebration->Gain = profile->volume;
  celebration->Cue(run.vEarned > 0 ? "confirm" : "training", 1.0f);
  RadioResultScreen();
}

void TikoGame::PlayRadioSongOnStage(std::int32_t idx) {
  if (idx < 0 || static_cast<std::size_t>(idx) >= catalog.songs.size()) return;
  // A failed credit keeps the jam as at its end: leaving now would lose its XP and V unseen.
  if (radioActive && !radioClaimed && !CreditRadio()) return;
  StopGameplay();
  songIndex = idx;
  songOrigin = "home";
  RememberChoice();
  const Song& song = catalog.songs[static_cast<std::size_t>(idx)];
  // Three ways on: a song that is not open leads to its gate, one that is ready starts at once,
  // and the rest go to the package page.
  if (!SongOpen(song))
    SongGate(song);
  else if (SongReady(song))
    RequestSelectedStart(false, false);
  else
    PackageScreen();
}

// Can be called with no radio running: the source is released only if there is one, and the rest
// simply resets. The receipt, the claim and the played titles are not touched here.
void TikoGame::ClearRadio() {
  if (liveRadio) {
    // The clock is stopped while the source still exists; only then is the source stopped and
    // released.
    audioClock->Stop();
    liveRadio->StopRadio();
    liveRadio.reset();
    loadedSong.clear();
    loadedAudioKey.clear();
  }
  radioActive = false;
  radioLyricsBound = false;
  radioLyricCue.reset();
  radioLyricsQueue.clear();
  // Dropped directly, not through EndRadioFeed, because the lyrics that would be cut there are
  // already gone.
  radioFeed.reset();
  radioLineShown = false;
  if (radioSource != nullptr) radioSource->Owner().SetActive(false);
  if (radioLamp != nullptr) radioLamp->Owner().SetActive(false);
  // Matches none of the places 0 to 2 that UpdateRadioSource works out, so the next jam places its
  // source line afresh.
  radioSourcePlace = -1;
  // Gives the lyric slot back the height it lost to the source line.
  SetRadioLyricRow(false);
}

}  // namespace tiko
