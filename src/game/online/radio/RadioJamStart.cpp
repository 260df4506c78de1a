// The radio jam's start: the loading page while the live source fills its buffer, the local
// fallback tracks it may mix instead, and the jam itself set up as one endless unranked run whose
// session grows from what the source charts.

#include <algorithm>
#include <cmath>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Random.h"
#include "core/radio/RadioEnvelope.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/library/TikoPackages.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"

namespace tiko {
namespace {

// Counted in real seconds from the moment StartRadio has returned.
constexpr double kStartLimit = 25;
// Only scales the figure on the loading page. Leaving the page depends on Ready(), so 100 % can
// stand there while the wait goes on.
constexpr double kReadySeconds = 5.5;
constexpr double kJamDuration = 31'536'000;  // a year: the jam never reaches its end

// Notes and sections are emplaced empty rather than left unset, so readers find an empty list
// instead of an absent one. The song id is a fixed one for the jam, not taken from the catalog.
ChartData JamChart(const std::string& difficultyKey) {
  ChartData chart;
  chart.song_id = "live-radio";
  chart.title = "Radio-Jam";
  chart.difficulty = difficultyKey;
  chart.chart_revision = "radio-live-3";
  chart.duration = kJamDuration;
  chart.notes.emplace();
  chart.sections.emplace();
  return chart;
}

// Truncates and caps the share of kReadySeconds: 4 s ahead gives 72.7, shown as 72 %, and 6 s
// ahead gives 109, shown as 100 %.
std::string FillLine(const TikoLiveRadio& radio) {
  auto percent = static_cast<int>(std::min(100.0, std::trunc(radio.Ahead() / kReadySeconds * 100)));
  return radio.Message() + "\n" + std::to_string(percent) + " %";
}

}  // namespace

// Raising prepareToken retires a RadioStart that still waits under an older token: it ends at its
// next check, so only the newest start can reach StartRadioJam.
void TikoGame::BeginRadio(bool forceLocal) {
  StopGameplay();
  if (songPreview != nullptr) songPreview->Stop(true);
  const std::int32_t token = ++prepareToken;
  preparing = true;
  // Without a receipt RadioResultScreen turns to the lobby, so the result of an earlier jam cannot
  // show up for this one.
  radioReceipt.reset();
  radioClaimed = false;
  StartRoutine(RadioStart(forceLocal, token));
}

engine::Text* TikoGame::RadioLoadingPage() {
  engine::RectTransform* page = Shell("Dein Radio-Jam", "radio-loading", false);
  Copy("Die Musik nimmt Anlauf.", *page, 41, 0, 0.56f, 1, 0.12f, true, engine::TextAnchor::MiddleCenter);
  engine::Text* status =
      Copy("Live-Verbindung wird aufgebaut …", *page, 26, 0, 0.43f, 1, 0.1f, false, engine::TextAnchor::MiddleCenter);
  status->SetColor(gold);
  ActionButton(
      "Zurück", *page, [this] { MainMenu(); }, 0, 0.1f, 1, 0.065f, false);
  return status;
}

// Polls the source once a frame until it is ready, the time limit passes, or the start is
// overtaken by a newer one or loses its source.
engine::Routine TikoGame::RadioStart(bool forceLocal, std::int32_t token) {
  // Weak: the page may go (a layout change rebuilds the shell) while the buffer fills.
  engine::Ref<engine::Text> status = RadioLoadingPage();
  liveRadio = std::make_unique<TikoLiveRadio>();
  liveRadio->LoadStemsNow = radioStemsNow;
  liveRadio->SetDifficulty(difficulty);
  liveRadio->StartRadio(RadioFallbacks(), forceLocal);
  // Taken after StartRadio, so the time spent reading the fallback charts does not count against
  // the limit.
  const double deadline = engine::Time::RealTime() + kStartLimit;
  while (true) {
    // Checked first after every resume, before liveRadio is used. It leaves preparing alone,
    // because a newer start may have set that flag for itself.
    if (token != prepareToken || !liveRadio) co_return;
    if (liveRadio->Ready()) break;
    liveRadio->Tick(0);
    if (status) status->SetText(FillLine(*liveRadio));
    if (engine::Time::RealTime() > deadline) {
      ClearRadio();
      preparing = false;
      RadioLobbyScreen();
      co_return;
    }
    co_await engine::NextFrame{};
  }
  StartRadioJam();
}

std::vector<RadioTrack> TikoGame::RadioFallbacks() {
  std::vector<RadioTrack> tracks;
  for (const Song& song : catalog.songs) {
    if (!SongReady(song)) continue;
    // The chart is read from the song itself, while envelope, bed and drums come from the entry
    // AudioSong returns, which may have another id and revision.
    const Song audio = AudioSong(song);
    // With difficulty 3, a song without an extreme chart joins with level 2 instead of being left
    // out.
    int level = difficulty == 3 && !song.HasExtreme() ? 2 : std::clamp(difficulty, 0, 3);
    RadioTrack track;
    track.Song = song;
    try {
      track.Chart = ReadChart(song, level, true);
    } catch (const std::exception& error) {
      // One unreadable chart must not hold the whole start on its loading page.
      LogWarning(std::string("Radio-Song ohne lesbares Notenblatt übersprungen: ") + song.id + ": " + error.what());
      continue;
    }
    track.Envelope = RadioEnvelope::Key(
        audio.packageRevision.empty() ? std::nullopt : std::optional<std::string>(audio.packageRevision), audio.id);
    // An empty package revision decides three things together: the envelope key gets no revision,
    // Resource is set, and the paths come from the song entry. Otherwise both files are looked up
    // in the package folder.
    track.Resource = audio.packageRevision.empty();
    if (track.Resource) {
      track.Bed = audio.backing;
      track.Drums = audio.drums;
    } else {
      track.Bed = JoinPath(packages->Folder(audio), "backing.ogg");
      track.Drums = JoinPath(packages->Folder(audio), "drums.ogg");
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// Needs a live source: liveRadio is dereferenced without asking, which RadioStart has checked just
// before the call.
void TikoGame::StartRadioJam() {
  radioPlayedTitles.clear();
  radioBeats.clear();
  radioKicks.clear();
  radioLastTitle.clear();
  radioLastPlayableIndex = -1;
  radioSummary.clear();
  radioNextSummary = 0;
  radioRunId = NewGuid();
  radioLastHit = -100;
  radioEngaged = 0;
  radioLastAt = 0;
  radioNextPulseRefresh = 0;
  loadedSong.clear();
  loadedAudioKey.clear();
  // The seek callback holds a plain pointer and owns nothing, so it must not run once liveRadio is
  // reset or replaced.
  audioClock->ConfigureRadio(liveRadio->Output(), [radio = liveRadio.get()](double seconds) { radio->Seek(seconds); });
  ClearDownloadedAudio();

  chart = std::make_unique<ChartData>(JamChart(difficultyKeys[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))]));
  // A separate copy: what is added to chart later does not reach runChart by itself.
  runChart = std::make_unique<ChartData>(*chart);
  session = std::make_unique<RhythmSession>(*chart, stage->RecoverySeconds(), stage->EntrySeconds());
  AttachRadioSession();
  radioActive = true;  // the drains below read the audio time of a running jam
  AppendDetectedNotes(0);
  DrainRadioCharts();

  calibrationRun = false;
  playing = true;
  paused = false;
  practice = false;
  calibrationSourceValid = false;
  preparing = false;
  runStart = 0;
  endTime = chart->duration;
  StartRunStatistics();
  sectionPerformance.reset();
  ApplyBackstage();
  stage->SetVisible(true);

  // The lobby writes the same two fields from the server's status. From here on the source's own
  // title and cover take their place.
  radioLastTitle = liveRadio->Title();
  radioLastCover = liveRadio->Cover();
  NoteRadioTitle(radioLastTitle);
  UpdateRadioCover(radioLastTitle, radioLastCover);

  auto none = std::make_shared<const std::vector<double>>();
  stage->SetSections(std::make_shared<const std::vector<SongSection>>());
  stage->SetBeats(none);
  stage->SetKickTimes(none);
  stage->PlaceCamera();
  performance->Begin("live-radio");
  hud->Owner().SetActive(true);
  hudSong.clear();
  LayoutCompactHud();
  ResetStageMoments();
  ResetHitFeedback();
  ResetHudNotices();
  shownJudged = shownScore = shownCombo = -1;
  nextProgressUpdate = 0;

  // The clock seeks the ring to 0: the whole buffer plays from its first sample.
  audioClock->StartAt(0, 0.5, true);
  menu->Owner().SetActive(false);
  input->SetAccepting(true);
  CancelEntrance();
  // Asked last, when the jam is fully set up, so a refusal pauses a complete run instead of
  // breaking off a half-built one.
  if (!audioFocus->Acquire()) PauseForSystem("Pausiert · Anruf oder Systemton");
}

}  // namespace tiko
