// The run start: the gates, the stems into the audio clock, the chart read and refined, the judging
// session on the run's own chart, the HUD prepared, the audio started at a scheduled sample, the
// count-in and the menu faded away. Also the keys of a run, StopGameplay and the loading page.

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Random.h"
#include "core/chart/ChartFlowRefiner.h"
#include "core/online/LiveLoungeSession.h"
#include "core/practice/ApproachPolicy.h"
#include "core/practice/PracticeWindow.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoPackages.h"
#include "game/library/TikoPreview.h"
#include "game/results/TikoShareCard.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Turns a selected song into a running, judged session. Begin passes the gates, saves the flags
// that StopGameplay would clear, stops whatever was running, waits for LoadAudio and hands over to
// PrepareRun, which reads the chart, builds the session and schedules the audio; RevealStage then
// fades the menu. The coroutines share prepareToken: a new start or a stop raises it, and a
// routine that wakes up with an older token leaves without touching the newer run's state.
constexpr const char* kSongNotLoaded = "Der Song konnte nicht geladen werden.";
constexpr const char* kSongNotReady = "Der Song ist noch nicht bereit. Bitte erneut versuchen.";
constexpr const char* kNeedsUpdate = "Dieses Notenblatt benötigt ein Song-Update.";
constexpr const char* kExtremeNeedsPackage = "Extrem braucht das aktuelle Song-Paket.";
constexpr double kAudioLimit = 15;
// 16 << 20 is 16,777,216 bytes, the limit handed to ReadText for a chart file from a package.
constexpr std::uint64_t kPackageChartLimit = 16 << 20;

std::shared_ptr<engine::AudioClip> LoadStem(const std::string& path) {
  auto bytes = engine::Resources::LoadAudioBytes(path);
  if (!bytes) return nullptr;
  return engine::AudioClip::FromBytes(path, std::move(bytes->bytes));
}

// Runs a check of the clock's stems; stems that do not belong together end the start with the
// clock's reason.
bool StemsAgree(TikoGame& game, const std::function<void()>& check) {
  try {
    check();
    return true;
  } catch (const ArgumentError& error) {
    game.Fail(error.what());
    return false;
  }
}

// A chart text of a resource list of exactly three paths (easy, normal, hard); none when the list
// does not count or the chart is missing.
std::optional<std::string> ChartText(const std::vector<std::string>* list, int level) {
  if (list == nullptr || list->size() != 3 || level < 0 || level > 2) return std::nullopt;
  return engine::Resources::LoadText((*list)[static_cast<std::size_t>(level)]);
}

}  // namespace

// The pointer leads into the catalog, so code that waits across frames copies the song instead of
// keeping it. An index outside the list gives null.
const Song* TikoGame::SelectedSong() const {
  if (songIndex < 0 || static_cast<std::size_t>(songIndex) >= catalog.songs.size()) return nullptr;
  return &catalog.songs[static_cast<std::size_t>(songIndex)];
}

// Level 3 drops to 2 when the song is null or has no extreme chart; levels below 3 pass through
// unchanged.
std::int32_t TikoGame::LevelFor(const Song* song, std::int32_t level) {
  return level < 3 || (song != nullptr && song->HasExtreme()) ? level : 2;
}

// A new package revision changes the key even though the song id stays the same, so LoadAudio
// reloads the stems instead of reusing the old ones.
std::string TikoGame::AudioKey(const Song& song) {
  return song.id + ":" + (song.packageRevision.empty() ? song.recordingId : song.packageRevision);
}

// The key comes from the chart in memory, not from the current selection, so it follows the run
// even if the selection moves. The encore suffix keeps encore scores apart from normal ones.
// Without a chart the key is empty.
std::string TikoGame::CompletedRecordKey() const {
  if (!chart) return "";
  return std::string(TextOf(chart->song_id)) + ":" + std::string(TextOf(chart->difficulty)) + ":" +
         std::string(TextOf(chart->chart_revision)) + (encoreActive ? ":encore" : "") + ":score-5";
}

std::string TikoGame::RecordKey() {
  const Song* song = SelectedSong();
  return song != nullptr ? ScoreKey(song->id, difficulty) : "";
}

std::int32_t TikoGame::ModeMedal(const std::string& song, std::int32_t level) {
  auto record = profile->Best(ScoreKey(song, level));
  return record ? record->medal : 0;
}

// A repeat keeps the practice and calibration flags of the run just shown; a gig result restarts
// the whole gig instead.
void TikoGame::RetryResult() {
  if (gigResult) return RestartDailyGig();
  RequestSelectedStart(practice, calibrationRun);
}

ChartData TikoGame::ReadChart(const Song& song, std::int32_t level) {
  return ReadChart(song, level, !profile->arcadeMode);
}

// Picks the chart text in order of preference. A ready package without full charts borrows the
// embedded twin's full chart when a full one is wanted; a song that is not ready uses the twin's
// own lists; everything else, and either case when its text is missing, falls back to
// VariantChartText. Failures here are thrown as InvalidData with a message that Begin can show.
ChartData TikoGame::ReadChart(const Song& song, std::int32_t level, bool full) {
  // Without a package manager, only a song that has no package revision counts as ready.
  const bool ready = packages != nullptr ? packages->Ready(song) : song.packageRevision.empty();
  // Extreme is refused first because the resource lists hold levels 0 to 2 only and could never
  // supply it.
  if (level == 3 && !(song.HasExtreme() && ready)) throw InvalidData(kExtremeNeedsPackage);
  const Song* twin = nullptr;
  for (const Song& s : embeddedCatalog.songs) {
    // The recording must match as well as the id, so a chart is not borrowed from an entry that
    // names a different recording.
    if (s.id == song.id && s.recordingId == song.recordingId) {
      twin = &s;
      break;
    }
  }
  std::optional<std::string> text;
  if (twin != nullptr && ready && full && !song.HasFullCharts() && twin->fullCharts)
    text = ChartText(&*twin->fullCharts, level);
  else if (twin != nullptr && !ready)
    text = ChartText(full && twin->fullCharts ? &*twin->fullCharts : &twin->charts, level);
  if (!text) text = VariantChartText(PlayableSong(song), level, full);
  if (!text) throw InvalidData(kNeedsUpdate);
  ChartData data;
  try {
    data = JsonRead<ChartData>(*text);
  } catch (const std::exception& error) {
    // The parser's detail goes to the log, while the caller receives only the update message.
    LogWarning(std::string("Notenblatt unlesbar: ") + error.what());
    throw InvalidData(kNeedsUpdate);
  }
  if (TextOf(data.song_id) != song.id || TextOf(data.difficulty) != difficultyKeys[static_cast<std::size_t>(level)])
    throw InvalidData(kNeedsUpdate);  // never a run under another song's or level's key
  // Refining comes after the identity check, so every chart returned from here is already refined
  // and callers need not do it again.
  ChartFlowRefiner::Refine(data);
  return data;
}

// A ready package is read from its folder, with "full-" put before the difficulty key for a full
// chart. If full is wanted but the package has none, the resource lists are used instead. A
// missing file gives no text, which ReadChart turns into the update message.
std::optional<std::string> TikoGame::VariantChartText(const Song& variant, std::int32_t level, bool full) {
  const bool packaged = !variant.packageRevision.empty() && packages != nullptr && packages->Ready(variant);
  if (packaged && !(full && !variant.HasFullCharts())) {
    const std::string name =
        std::string(full ? "full-" : "") + difficultyKeys[static_cast<std::size_t>(level)] + ".json";
    const std::string path = JoinPath(packages->Folder(variant), name);
    if (!FileExists(path)) return std::nullopt;
    return ReadText(path, kPackageChartLimit);
  }
  return ChartText(full && variant.fullCharts ? &*variant.fullCharts : &variant.charts, level);
}

// Call this after the session has been created, because the lyrics are handed the raw session
// pointer. The component is optional, and without it nothing happens.
void TikoGame::BindStageLyrics(const Song& song, double shift, double from, double to) {
  auto* lyrics = Owner().GetComponent<TikoStageLyrics>();
  if (lyrics == nullptr) return;
  lyrics->Enabled = profile->stageLyrics;
  // Missing, foreign or broken lyrics leave the band unbound: the run plays without them.
  lyrics->Bind(&song, session.get(), shift, from, to);
}

// Gives the run a fresh id, which Finish copies into the result, and zeroes the counters that
// CountRun later reads. It has to run before the session can judge a note.
void TikoGame::StartRunStatistics() {
  ResetCompetitionTrace();
  ResetRevive();
  resultSeen = false;
  runId = NewGuid();
  plusCount = perfectCount = goodCount = earlyCount = lateCount = errorSamples = 0;
  sumError = 0;
  timingMeasurement = TimingMeasurement();
  measuredStarts.clear();
}

// Callable in any state, also before the stage, HUD or clock exist, hence the null checks. It
// clears the encore, intro and preparing flags, so a caller that still needs them must read them
// first, as Begin does.
void TikoGame::StopGameplay() {
  // Comes first because the report depends on playing, which is cleared further down.
  if (playing && !radioActive) SendPlayStats("quit");
  CloseLiveLoungeSilently();
  introRun = false;
  encoreActive = false;
  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) {
    lyrics->Enabled = false;
    lyrics->Clear();
  }
  ResetRevive();
  ClearRadio();
  ClearDailyGig();
  preparing = false;
  // Invalidates every LoadAudio or Begin still waiting for a frame; they see the changed token and
  // return.
  ++prepareToken;
  if (celebration != nullptr) celebration->StopAll();
  if (audioFocus != nullptr) audioFocus->Release();
  // Must stay above the line that clears playing, or the performance section begun by PrepareRun
  // would not be ended here.
  if (playing && performance != nullptr) performance->End();
  ResetStageMoments();
  completionUntil = 0;
  completionPaused = false;
  resuming = false;
  if (resumeText != nullptr) resumeText->SetText("");
  if (stage != nullptr) stage->HideSettled = false;
  playing = false;
  paused = false;
  if (input != nullptr) input->SetAccepting(false);
  if (audioClock != nullptr) audioClock->Stop();
  studioTest = false;
  RestoreStudioMask();
  if (stage != nullptr) stage->SetVisible(false);
  if (hud != nullptr) hud->Owner().SetActive(false);
}

void TikoGame::SongPreparation() {
  const Song* song = SelectedSong();
  if (song == nullptr) return;
  engine::RectTransform* page = Shell("Dein Rhythmus", "loading", false);
  CoverArt(*page, *song, 0.11f, 0.39f, 0.78f, 0.43f);
  Copy(song->title, *page, 48, 0, 0.29f, 1, 0.075f, true, engine::TextAnchor::MiddleCenter);
  std::string line = difficultyNames[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))] + "  ·  " + ModeName() +
                     " · " + Duration(PlayDuration(*song));
  Copy(line, *page, 27, 0, 0.24f, 1, 0.04f, false, engine::TextAnchor::MiddleCenter)->SetColor(muted);
  Copy("Die Bühne gehört dir.", *page, 30, 0, 0.13f, 1, 0.06f, false, engine::TextAnchor::MiddleCenter)->SetColor(gold);
}

// Loads the stems and returns no status: success shows in loadedSong and loadedAudioKey, which are
// set only at the very end. After each wait the token is compared, because another start may have
// taken over the clock in the meantime.
engine::Routine TikoGame::LoadAudio(std::int32_t token, bool failurePage) {
  audioClock->Stop();
  const Song* selected = SelectedSong();
  if (selected == nullptr) co_return;
  const Song song = AudioSong(*selected);                // the catalog may change while the stems load
  if (shareCard != nullptr) shareCard->Warm(*selected);  // the result picture loads its cover meanwhile
  // The keys are cleared before other stems load, so a failed or abandoned load cannot pass for an
  // instant start later.
  if (loadedSong != song.id || loadedAudioKey != AudioKey(song)) {
    audioClock->ReleaseAudio(!downloadedId);
    ClearDownloadedAudio();
    loadedSong.clear();
    loadedAudioKey.clear();
  }
  stage->SetArtwork(SongArtwork(*selected), selected->accent);
  if (!song.packageRevision.empty()) {
    co_await LoadDownloadedAudio(song, failurePage);
    if (token != prepareToken || !downloadedId) co_return;  // a failure was reported
  } else {
    auto backing = LoadStem(song.backing);
    // Giving up a frame between the two stems keeps both loads out of a single frame.
    co_await engine::NextFrame{};
    if (token != prepareToken) co_return;
    auto drums = LoadStem(song.drums);
    co_await engine::NextFrame{};
    if (token != prepareToken) co_return;
    if (backing == nullptr || drums == nullptr) {
      StemsFailed(kSongNotLoaded, failurePage);
      co_return;
    }
    if (!StemsAgree(*this, [&] { audioClock->Configure(backing, drums); })) co_return;
  }
  // The wait is measured in real time and gives up after 15 s, so stems that never become ready
  // cannot hold the start forever.
  double limit = engine::Time::RealTime() + kAudioLimit;
  while (!audioClock->AudioReady()) {
    if (engine::Time::RealTime() >= limit) {
      StemsFailed(kSongNotReady, failurePage);
      co_return;
    }
    co_await engine::NextFrame{};
    if (token != prepareToken) co_return;  // a later start owns the clock now
  }
  // Stems decoding on workers show their shape only now.
  if (!StemsAgree(*this, [&] { audioClock->CheckStems(); })) co_return;
  // Begin compares these two with the next request to decide whether loading can be skipped.
  loadedSong = song.id;
  loadedAudioKey = AudioKey(song);
}

// With failurePage the player sees the error page. Without it the message is only stored in
// errorMessage and logged, and the caller has to look there.
void TikoGame::StemsFailed(const std::string& message, bool failurePage) {
  if (failurePage) return Fail(message);
  errorMessage = message;
  LogWarning(std::string("Musik nicht geladen: ") + message);
}

// Fades the menu out over 0.25 s with a smoothstep. With reduced effects it is switched off at
// once.
engine::Routine TikoGame::RevealStage() {
  CoverToStage();
  if (reducedEffects()) {
    menu->Owner().SetActive(false);
    co_return;
  }
  auto* group = menu->Owner().GetOrAddComponent<engine::CanvasGroup>();
  // The fading menu must not catch touches meant for the stage beneath it.
  group->SetBlocksRaycasts(false);
  std::int32_t token = prepareToken;
  double started = engine::Time::RealTime();
  auto still = [this, token] { return playing && !paused && token == prepareToken; };
  while (still() && engine::Time::RealTime() - started < 0.25) {
    float t = std::clamp(static_cast<float>(4 * (engine::Time::RealTime() - started)), 0.0f, 1.0f);
    // A quarter of the way, t = 0.25 gives 0.0625 * 2.5 = 0.156, so the menu is still at about
    // 0.84 opacity.
    group->SetAlpha(1 - t * t * (3 - 2 * t));
    co_await engine::NextFrame{};
  }
  // If the run was paused or replaced during the fade, the menu may be needed again and stays
  // active. Alpha and raycasts are restored in both cases, so the next page is visible and usable.
  if (still()) menu->Owner().SetActive(false);
  group->SetAlpha(1);
  group->SetBlocksRaycasts(true);
}

// True means that a gate or the package page has been opened and the start must end there.
bool TikoGame::ShowGateOrPackage(const Song& song) {
  if (!SongOpen(song)) {
    SongGate(song);
    return true;
  }
  if (SongReady(song)) return false;
  PackageScreen();
  return true;
}

engine::Routine TikoGame::Begin(bool training, bool calibration) {
  // A result that is still waiting to be saved takes precedence: its page is shown and no new run
  // begins.
  if (resultSavePending) {
    ResultSaveScreen(false);
    co_return;
  }
  // A second request during preparation is ignored rather than restarting the load.
  if (preparing) co_return;
  CompleteHeroSelection();
  const Song* found = SelectedSong();
  if (found == nullptr) co_return;  // an index outside the catalog starts nothing
  // Copied because this coroutine waits for frames and PrepareRun needs the song afterwards.
  const Song song = *found;
  if (ShowGateOrPackage(song)) co_return;
  // Without access to the full song the profile switches to arcade mode, which makes ReadChart
  // pick the short chart. Training is exempt.
  if (!training && !profile->arcadeMode && !profile->CanPlayFull(song.id)) profile->arcadeMode = true;
  // Instant means that the same song with the same audio key is loaded and ready, so the loading
  // page and LoadAudio are both skipped.
  bool instant = loadedSong == song.id && loadedAudioKey == AudioKey(AudioSong(song)) && audioClock->AudioReady();
  bool fromHome = shellPage == "home";
  bool intro = introRequested;
  introRequested = false;
  // Evaluated before StopGameplay, which clears encoreActive; this is how repeating an encore
  // stays an encore.
  bool encore = !training && (encoreRequested || encoreActive) && profile->EncoreOpen(song.id);
  StopGameplay();
  encoreActive = encore;
  introRun = intro;
  encoreRequested = false;
  ApplyBackstage();
  if (fromHome) stage->EnterMenu();
  preparing = true;
  // Taken after StopGameplay, which raises the counter itself; an earlier copy would already be
  // out of date.
  std::int32_t token = ++prepareToken;
  LastStartWasInstant(instant);
  if (songPreview != nullptr) songPreview->Stop(true);
  StartRunStatistics();
  calibrationRun = training && calibration;
  calibrationApplied = false;
  calibrationSourceValid = true;
  runOffset = audioClock->Clock.OffsetSeconds;
  input->SetAccepting(false);
  errorMessage = "";
  if (!instant) {
    if (!fromHome) SongPreparation();
    co_await LoadAudio(token);
    // Return without resetting preparing here: the flag now belongs to whoever raised the token.
    if (token != prepareToken) co_return;
    if (!errorMessage.empty()) {
      preparing = false;
      co_return;
    }
  }
  try {
    PrepareRun(song, training);
  } catch (const std::exception& error) {
    LogError(std::string("Der Lauf konnte nicht beginnen: ") + error.what());
    // PrepareRun can throw halfway through, so everything it has set up is torn down before the
    // error page appears.
    StopGameplay();
    const InvalidData* chartError = dynamic_cast<const InvalidData*>(&error);
    // Only the two chart messages are written for players. Any other exception text stays in the
    // log and the general loading message is shown.
    bool chartText = chartError != nullptr &&
                     (std::string(error.what()) == kNeedsUpdate || std::string(error.what()) == kExtremeNeedsPackage);
    Fail(chartText ? error.what() : kSongNotLoaded);
    co_return;
  }
  co_await RevealStage();
}

// Builds the run in dependent steps: chart, optional practice window, run chart, session, audio
// window, scheduled start, then HUD and entrance. It throws when the chart cannot be used, so
// playing is set only after the audio has been scheduled.
void TikoGame::PrepareRun(const Song& song, bool training) {
  // The level is settled before the chart is read, so a song without extreme is not asked for one.
  difficulty = LevelFor(&song, difficulty);
  chart = std::make_unique<ChartData>(ReadChart(song, difficulty));
  stage->SetBeats(std::make_shared<const std::vector<double>>(chart->beat_times.value_or(std::vector<double>{})));
  stage->SetKickTimes(std::make_shared<const std::vector<double>>(chart->kick_times.value_or(std::vector<double>{})));
  stage->SetSections(
      std::make_shared<const std::vector<SongSection>>(chart->sections.value_or(std::vector<SongSection>{})));
  performance->Begin(song.id);
  practice = training;
  std::optional<PracticeWindow> window;
  if (training) {
    double from = practiceFrom >= 0 ? practiceFrom : song.practiceStart;
    // A negative practiceFrom selects the song's own practice start. An end that is not after the
    // start becomes start + 30: from 40 with until 0 gives 40 to 70.
    double until = practiceUntil > from ? practiceUntil : from + 30;
    window.emplace(*chart, from, until);
  }
  runStart = window ? window->AudioStart() : 0;
  endTime = window ? window->AudioEnd() : chart->duration;
  BindPracticeReview(song, window ? &*window : nullptr);
  stage->PlaceCamera();
  runChart = std::make_unique<ChartData>();
  runChart->song_id = chart->song_id;
  runChart->difficulty = chart->difficulty;
  runChart->chart_revision = chart->chart_revision;
  runChart->duration = chart->duration;
  runChart->notes = window ? window->Notes() : chart->notes.value_or(std::vector<NoteData>{});
  std::vector<SongSection> sections;
  for (const SongSection& s : chart->sections.value_or(std::vector<SongSection>{})) {
    // In practice only sections lying wholly inside the window count. With a note range of 40 to
    // 70, a section from 65 to 80 is dropped, as its last notes are not in the run.
    if (!window || (s.start >= window->NoteStart() && s.end <= window->NoteEnd())) sections.push_back(s);
  }
  runChart->sections = std::move(sections);
  BeginCoaching(*runChart->notes);
  session = std::make_unique<RhythmSession>(*runChart, stage->RecoverySeconds(), stage->EntrySeconds());
  // A miss ends the run only outside practice, calibration and free run, and only once the profile
  // is past its first steps.
  session->StopOnMiss = !(practice || calibrationRun || profile->freeRun) && !profile->FirstSteps();
  session->Judged.Subscribe([this](const Judgement& j) { Judged(j); });
  session->SectionCompleted.Subscribe([this](int section, int bonus) { CelebrateCleanSection(section, bonus, false); });
  // The stage is reused from run to run while the session is new, so the old subscription must go
  // or each chord would trigger the haptic several times.
  stage->ChordStruck.Unsubscribe(chordToken_);
  chordToken_ = stage->ChordStruck.Subscribe([this] { ChordHaptic(); });
  session->HoldTicked.Subscribe([this](int, int lane) {
    stage->HoldTick(lane);
    Haptic(4);
  });
  heardTier = 1;
  BindStageLyrics(song, chart->source_start, window ? window->NoteStart() : 0,
                  window ? window->NoteEnd() : chart->duration);
  // The audio window is checked before the run counts as playing.
  audioClock->SetWindow(chart->source_start, chart->duration);
  bool coached = training && !calibrationRun && !introRun;
  audioClock->SetMonitorMix(coached ? bookMix : 0);
  // Calibration and the intro run at full speed without the monitor mix. Coached practice is held
  // between 0.8 and 1, so a tempo of 0.7 plays at 0.8.
  audioClock->SetPlaybackRate(coached ? std::clamp(practiceTempo, 0.8f, 1.0f) : 1.0f);
  runRate = audioClock->PlaybackRate();
  const std::vector<NoteData>& notes = *runChart->notes;
  // Seconds between the audio start and the first note, from which StartLead derives the lead-in.
  // A run without notes uses 1.
  double gap = notes.empty() ? 1 : notes.front().time - runStart;
  audioClock->StartAt(runStart, ApproachPolicy::StartLead(gap), true);
  preparing = false;
  playing = true;
  paused = false;
  stage->SetVisible(true);
  hud->Owner().SetActive(true);
  LayoutCompactHud();
  hudSong = song.title + (encoreActive ? " · ENCORE" : "");
  if (coached && practiceTempo < 0.99f)
    hudSong += " · " + std::to_string(static_cast<int>(std::nearbyint(practiceTempo * 100))) + " % TEMPO";
  nextProgressUpdate = 0;
  runArtistMarkRead = false;
  // The key is built from the chart read above, so this lookup has to follow it. No record counts
  // as score 0 and medal 0.
  const TikoRecord* record = profile->ExactBest(CompletedRecordKey());
  runBestScore = record != nullptr ? record->score : 0;
  runBestMedal = record != nullptr ? record->medal : 0;
  lastAnnouncedSection = -1;
  ResetStageMoments();
  shownScore = shownCombo = shownJudged = -1;
  ResetHitFeedback();
  ResetHudNotices();
  BeginReach();
  BuildSectionMarkers();
  // Input stays closed during the count-in; UpdateStageMoments opens it at ReadyAt.
  input->SetAccepting(false);
  StartEntrance();
  // Requested last, so that a refusal pauses a run that is fully set up.
  if (!audioFocus->Acquire()) PauseForSystem("Pausiert · Anruf oder Systemton");
  if (LastStartWasInstant()) {
    // Draws the stage and score once now, before RevealStage begins to uncover them.
    stage->Render(*session, audioClock->VisualNow());
    UpdateLiveScore();
  }
}

}  // namespace tiko
