// The daily gig's run: a step-wise start that reads three full charts and decodes six stems while
// a loading page stays live, the medley on the audio clock and one judging session, the switch from
// one song segment to the next as the heard time crosses a segment start, the finish into a run
// record for the song "tages-gig", and the clean-up.

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "base/Clock.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Time.h"
#include "core/chart/MedleyPlan.h"
#include "core/practice/ApproachPolicy.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/ClipLoading.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/library/TikoPackages.h"
#include "game/library/TikoPreview.h"
#include "game/online/TikoArenaClient.h"
#include "game/results/TikoShareCard.h"
#include "game/run/RunCounts.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr const char* kNeedThree = "Für den Tages-Gig brauchst du drei bereite Songs.";
constexpr const char* kNotOpened = "Dieser Song konnte nicht geöffnet werden. Bitte erneut versuchen.";
constexpr const char* kStemMissing = "Eine Musikspur des Tages-Gigs fehlt.";
constexpr const char* kStemNotReady = "Die Musikspur ist noch nicht bereit. Bitte erneut versuchen.";
// Limit for the wait on a single stem, counted from when its turn comes, not for all six together.
constexpr double kStemSeconds = 20;
constexpr double kBannerSeconds = MedleyPlan::TransitionSeconds;
// Lengths in seconds of the banner's fade at its start and its end.
constexpr double kBannerIn = 0.12, kBannerOut = 0.18;

// One stem as the start asked for it: a clip being decoded, or why there is none.
struct GigStem {
  std::shared_ptr<engine::AudioClip> clip;
  // Set only when a package file is absent. A null clip without this flag means the built-in audio
  // was not found, and the player gets a different text.
  bool requestFailed = false;
};

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

void TikoGame::BeginDailyGig(bool fromLobby) { StartRoutine(DailyGigStart(fromLobby)); }

// Replays the lobby's songs, charts and plan only for a custom gig whose three charts are still
// held; otherwise the start builds the daily gig again from DailySongs.
void TikoGame::RestartDailyGig() { BeginDailyGig(customGigActive && lobbyCharts.size() == 3); }

engine::Routine TikoGame::DailyGigStart(bool fromLobby) {
  // A second tap while a start is under way is ignored. StartGigRun clears the flag once the run
  // is set up.
  if (preparing) co_return;
  const std::string today = profile->TimeSource().UtcDayKeyNow();
  // Songs and charts are copied into the routine, because the lobby members can change while it
  // waits over many frames.
  std::vector<Song> songs = fromLobby ? lobbySongs : DailySongs();
  std::vector<ChartData> charts = fromLobby ? lobbyCharts : std::vector<ChartData>{};
  std::shared_ptr<const MedleyPlan> chosenPlan = fromLobby ? lobbyPlan : nullptr;
  std::string day = fromLobby ? lobbyDay : today;
  // A restart outside the lobby may run past midnight: the server's plan counts only for today's
  // setlist of exactly these songs, or the entry would name one trio under another's plan.
  std::string serverPlan = fromLobby ? lobbyCompetitionPlan : "";
  if (!fromLobby && arenaClient != nullptr && arenaClient->Daily && arenaClient->Daily->day == today) {
    std::vector<std::string> ids;
    for (const Song& song : songs) ids.push_back(song.id);
    // The comparison includes the order, so the same three songs in another sequence do not get
    // the server's plan.
    if (ids == arenaClient->Daily->songs) serverPlan = arenaClient->Daily->plan;
  }
  std::int32_t level = fromLobby ? lobbyDifficulty : difficulty;
  if (songs.size() != 3) {
    errorMessage = kNeedThree;
    Collection();
    co_return;
  }
  // Checked before preparing is set, so leaving here needs no clean-up and a later start is not
  // blocked.
  if (!std::all_of(songs.begin(), songs.end(), [this](const Song& s) { return SongReady(s); })) {
    DailyGigLobbyScreen();
    co_return;
  }
  StopGameplay();
  if (songPreview != nullptr) songPreview->Stop(true);
  preparing = true;
  // Identifies this start. After a wait the routine compares it with prepareToken and quits
  // silently if the number has moved on, so an abandoned start cannot launch a run.
  const std::int32_t token = ++prepareToken;
  GigLoadingPage(songs);
  gigSongs = songs;
  gigDay = day;
  gigCompetitionPlan = serverPlan;
  // One level serves all three songs, so it drops until each allows it. Starting at 3, a song open
  // up to 2 and another open up to 1 give 1. Level 0 is taken without asking.
  for (const Song& song : songs)
    while (level > 0 && !profile->CanPlay(song.id, level)) --level;
  // Has to be set before the charts are read below, since ReadChart and the plan use this member.
  difficulty = level;
  const bool chosenCharts = charts.size() == 3;
  if (!chosenCharts) charts.assign(3, ChartData{});
  // All six decodes start at once and are awaited in setlist order: the waits overlap.
  std::array<GigStem, 6> stems;
  for (int s = 0; s < 3; ++s) {
    const Song audio = AudioSong(songs[static_cast<std::size_t>(s)]);
    for (int part = 0; part < 2; ++part) {
      // Each song owns two neighbouring places, backing then drums, so the drums of the second
      // song are at 2 * 1 + 1 = 3. The waiting loop uses the same formula.
      GigStem& stem = stems[static_cast<std::size_t>(2 * s + part)];
      const std::string& name = part == 0 ? audio.backing : audio.drums;
      // Songs without a package revision load their audio from the built-in resources; the others
      // are read from their package folder.
      if (audio.packageRevision.empty()) {
        if (auto bytes = engine::Resources::LoadAudioBytes(name))
          stem.clip = engine::AudioClip::FromBytes(name, std::move(bytes->bytes));
      } else {
        const std::string path = JoinPath(packages->Folder(audio), name);
        stem.requestFailed = !FileExists(path);
        if (!stem.requestFailed) stem.clip = engine::AudioClip::FromFile(path, path);
      }
      // A missing stem does not stop the start here. The error is reported in the second loop when
      // its song's turn comes.
      if (stem.clip == nullptr) continue;
      // Recorded before the first wait, so ClearDailyGig can unload the clips even if the start is
      // abandoned halfway.
      gigOwnedClips.push_back(stem.clip);
      StartLoading(stem.clip);
    }
  }
  std::vector<TikoAudioClock::Clip> beds(3), drums(3);
  for (int s = 0; s < 3; ++s) {
    const Song& song = songs[static_cast<std::size_t>(s)];
    if (!chosenCharts) {
      try {
        // Reads one chart per pass with a frame between songs, which spreads the parsing out so
        // the loading page can redraw.
        charts[static_cast<std::size_t>(s)] = ReadChart(song, difficulty, true);
      } catch (const std::exception& error) {
        Fail(std::string("Tages-Gig: ") + error.what());
        co_return;
      }
    }
    if (gigLoading != nullptr) gigLoading->SetText("Bühne vorbereiten · " + std::to_string(s + 1) + " / 3");
    // One frame per song at least, so the loading page draws its progress even when decodes are done.
    co_await engine::NextFrame{};
    if (token != prepareToken) co_return;
    for (int part = 0; part < 2; ++part) {
      GigStem& stem = stems[static_cast<std::size_t>(2 * s + part)];
      // Tested before the null check, because an absent package file also leaves the clip null and
      // would otherwise get the wrong text.
      if (stem.requestFailed) {
        Fail(kNotOpened);
        co_return;
      }
      if (stem.clip == nullptr) {
        Fail(kStemMissing);
        co_return;
      }
      bool ready = false;
      co_await AwaitGigStem(stem.clip, token, ready);
      // Not ready means either a failure already shown or a start that was replaced, so nothing
      // more is reported here.
      if (!ready) co_return;
      (part == 0 ? beds : drums)[static_cast<std::size_t>(s)] = stem.clip;
    }
  }
  if (token != prepareToken) co_return;
  try {
    // A plan chosen in the lobby is used as it is; otherwise one is built from the charts, the day
    // text and the difficulty key.
    gigPlan = chosenPlan != nullptr ? chosenPlan
                                    : std::make_shared<const MedleyPlan>(
                                          charts, gigDay, difficultyKeys[static_cast<std::size_t>(difficulty)]);
    audioClock->ConfigureMedley(beds, drums, gigPlan);
    chart = std::make_unique<ChartData>(gigPlan->Chart());
    gigSegment = 0;
    // Set only after the steps that may throw, so UpdateDailyGig does not act on a half-configured
    // medley.
    gigActive = true;
    gigResult = false;
  } catch (const std::exception& error) {
    Fail(std::string("Tages-Gig konnte nicht starten: ") + error.what());
    co_return;
  }
  StartGigRun(songs);
  co_await RevealStage();
}

// Polls the clip once per frame and sets ready only on success. The clip is held by shared pointer
// so that it survives the waits, and ready refers to a variable in the awaiting routine, which
// stays suspended meanwhile. A clip already loaded returns without waiting a frame.
engine::Routine TikoGame::AwaitGigStem(std::shared_ptr<engine::AudioClip> clip, std::int32_t token, bool& ready) {
  const double deadline = engine::Time::RealTime() + kStemSeconds;
  while (clip->LoadState() != engine::ClipLoadState::Loaded) {
    // Checked before the next wait, so a failed decode is reported at once and not after the 20
    // seconds.
    if (clip->LoadState() == engine::ClipLoadState::Failed || engine::Time::RealTime() > deadline) {
      Fail(kStemNotReady);
      co_return;
    }
    co_await engine::NextFrame{};
    if (token != prepareToken) co_return;
  }
  ready = token == prepareToken;
}

void TikoGame::GigLoadingPage(const std::vector<Song>& songs) {
  engine::RectTransform* page = Shell("Dein Tages-Gig", "gig-loading", false);
  if (page == nullptr) return;
  Copy("DREI SONGS. EINE BÜHNE.", *page, 39, 0, 0.8f, 1, 0.07f, true, engine::TextAnchor::MiddleCenter);
  for (std::size_t i = 0; i < songs.size(); ++i) {
    // Three equal columns at about 0.015, 0.348 and 0.682, each 0.303 wide.
    float x = static_cast<float>(i) / 3 + 0.015f;
    CoverArt(*page, songs[i], x, 0.48f, 0.303f, 0.23f);
    Copy(songs[i].title, *page, 24, x, 0.38f, 0.303f, 0.09f, true, engine::TextAnchor::MiddleCenter);
  }
  // Kept as a member because DailyGigStart writes its progress here. It checks for null, since the
  // page may not have been built.
  gigLoading =
      Copy("Dein Auftritt wird vorbereitet …", *page, 28, 0, 0.25f, 1, 0.065f, false, engine::TextAnchor::MiddleCenter);
  gigLoading->SetColor(gold);
  ActionButton(
      "Zurück", *page,
      [this] {
        StopGameplay();
        MainMenu();
      },
      0, 0.08f, 1, 0.06f, false);
}

void TikoGame::StartGigRun(const std::vector<Song>& songs) {
  const MedleyPlan& plan = *gigPlan;
  const Song& first = songs.front();
  // The song index starts at the first song and follows the medley: EnterGigSegment changes it at
  // each segment.
  songIndex = CatalogIndexOf(first.id);
  StartRunStatistics();
  calibrationRun = calibrationApplied = practice = false;
  runRate = 1;
  calibrationSourceValid = true;
  runStart = 0;
  runOffset = audioClock->Clock.OffsetSeconds;
  practiceFrom = practiceUntil = -1;
  sectionPerformance.reset();
  endTime = chart->duration;
  BindPracticeReview(first, nullptr);
  runChart = std::make_unique<ChartData>(*chart);
  // The notes are optional in a chart but are dereferenced below, so a chart without any gets an
  // empty list.
  if (!runChart->notes) runChart->notes.emplace();
  // A new session for each run takes its subscriptions with it when it is replaced, so they need
  // no tokens, unlike the one on the stage.
  session = std::make_unique<RhythmSession>(*runChart, stage->RecoverySeconds(), stage->EntrySeconds());
  session->StopOnMiss = !profile->freeRun;
  session->Judged.Subscribe([this](const Judgement& j) { Judged(j); });
  session->HoldTicked.Subscribe([this](int, int lane) {
    stage->HoldTick(lane);
    Haptic(4);
  });
  // The medley's sections are its songs: a clean one is announced as a hook.
  session->SectionCompleted.Subscribe([this](int section, int bonus) { CelebrateCleanSection(section, bonus, true); });
  // The stage outlives a run, so the old subscription must go first, or each restart would add
  // another vibration per chord.
  stage->ChordStruck.Unsubscribe(chordToken_);
  chordToken_ = stage->ChordStruck.Subscribe([this] { ChordHaptic(); });
  heardTier = 1;
  stage->SetArtwork(SongArtwork(first), first.accent);
  stage->SetBeats(std::make_shared<const std::vector<double>>(chart->beat_times.value_or(std::vector<double>{})));
  stage->SetKickTimes(std::make_shared<const std::vector<double>>(chart->kick_times.value_or(std::vector<double>{})));
  stage->SetSections(
      std::make_shared<const std::vector<SongSection>>(chart->sections.value_or(std::vector<SongSection>{})));
  stage->NoteWindowStart = 0;
  // The stage's note window covers only the current song and is moved on by EnterGigSegment.
  stage->NoteWindowEnd = plan.Ends()[0];
  stage->PlaceCamera();
  performance->Begin("tages-gig");
  preparing = false;
  playing = true;
  paused = false;
  stage->SetVisible(true);
  hud->Owner().SetActive(true);
  LayoutCompactHud();
  const TikoRecord* record = profile->ExactBest(CompletedRecordKey());
  runBestScore = record != nullptr ? record->score : 0;
  runBestMedal = record != nullptr ? record->medal : 0;
  lastAnnouncedSection = -1;
  gigBanner = false;
  ResetStageMoments();
  ResetHitFeedback();
  ResetHudNotices();
  BeginReach();
  BuildSectionMarkers();
  shownScore = shownCombo = shownSeconds = shownJudged = -1;
  // The second value shifts medley time to song time. The first segment starts at 0, so its source
  // start is the whole shift.
  BindStageLyrics(first, plan.SourceStarts()[0], 0, plan.Ends()[0]);
  hudSong = "SONG 1 / 3 · " + first.title;
  if (shareCard != nullptr) shareCard->Warm(first);
  const std::vector<NoteData>& notes = *runChart->notes;
  // The lead before the start depends on the first note's time; a chart without notes counts as if
  // it came at 1 second.
  audioClock->StartAt(0, ApproachPolicy::StartLead(notes.empty() ? 1 : notes.front().time), true);
  input->SetAccepting(false);
  StartEntrance();
  // Comes last because a refused audio focus pauses the run, which needs the clock and the session
  // already in place.
  if (!audioFocus->Acquire()) PauseForSystem("Pausiert · Anruf oder Systemton");
}

// Follows the audio clock rather than the frame time, so song changes stay with the music. It does
// nothing while resuming or without a plan.
void TikoGame::UpdateDailyGig() {
  if (!gigActive || resuming || !gigPlan) return;
  const double t = audioClock->AudioNow();
  const int n = gigPlan->SegmentAt(t);
  // Any difference counts, so a rewind into an earlier song switches back as well.
  if (n != gigSegment) EnterGigSegment(n);
  const double a = t - gigPlan->Starts()[static_cast<std::size_t>(n)];
  if (n > 0) stage->BlendArtwork(static_cast<float>(a / kBannerSeconds));
  // The first song has no banner; a rewind back into it ends a banner that was showing.
  const bool shown = n > 0 && a >= 0 && a < kBannerSeconds;
  // The banner gives the stage moment back once its own time is over: other moments may follow.
  if (!shown && !gigBanner) return;
  // Stored after the early return above, so the first update past the banner's end still writes an
  // alpha of 0 once, and later updates leave the moment alone.
  gigBanner = shown;
  // The smaller of the two ramps wins. At 0.06 seconds the fade-in stands at 0.5, and 0.09 seconds
  // before the end the fade-out does.
  const double alpha = shown ? std::min(Clamp01(a / kBannerIn), Clamp01((kBannerSeconds - a) / kBannerOut)) : 0;
  momentAlpha->SetAlpha(static_cast<float>(alpha));
}

void TikoGame::EnterGigSegment(int n) {
  const auto i = static_cast<std::size_t>(n);
  // Set before the range check, so a segment without a song is handled once and not again in each
  // update.
  gigSegment = n;
  if (i >= gigSongs.size()) return;
  const Song& song = gigSongs[i];
  const MedleyPlan& plan = *gigPlan;
  songIndex = CatalogIndexOf(song.id);
  stage->BeginArtworkBlend(SongArtwork(song), song.accent);
  const std::string number = "SONG " + std::to_string(n + 1) + " / 3";
  hudSong = number + " · " + song.title;
  stage->NoteWindowStart = plan.Starts()[i];
  stage->NoteWindowEnd = plan.Ends()[i];
  // The shift is the source start minus the medley start. A hook taken from second 42 and placed
  // at second 30 gives 12, so medley time 33 is song time 45.
  BindStageLyrics(song, plan.SourceStarts()[i] - plan.Starts()[i], plan.Starts()[i], plan.Ends()[i]);
  momentTitle->SetFontSize(46);
  momentTitle->SetText(number);
  momentDetail->SetText(song.title);
  // The banner uses the title and detail lines of the shared stage moment, so scale, lines and
  // anchors are put back to known values each time.
  momentRoot->Owner().SetLocalScale({1, 1, 1});
  ResetStageMomentLines();
  Anchor(*engine::RectTransform::Of(momentTitle->Owner()), 0, 0.27f, 1, 0.59f);
  Anchor(*engine::RectTransform::Of(momentDetail->Owner()), 0, 0.10f, 1, 0.25f);
}

TikoRun TikoGame::GigRunRecord(const TikoRecord* best) const {
  TikoRun run;
  run.id = runId;
  // All gigs are recorded under this one song id; gigDay and the key tell them apart.
  run.song = "tages-gig";
  run.title = "Tages-Gig";
  run.mode = "Tages-Gig";
  run.gigDay = gigDay;
  run.key = CompletedRecordKey();
  run.date = FormatRoundTrip(profile->TimeSource().UtcNow());
  run.difficulty = difficulty;
  run.aborted = abortedRun;
  run.revives = revivesUsed;
  run.goldFinale = GoldFinaleWon();
  CountRun(*this, run, best);
  return run;
}

void TikoGame::FinishDailyGig() {
  gigActive = false;
  gigResult = true;
  const TikoRecord* found = profile->ExactBest(CompletedRecordKey());
  // Copied out of the profile before the save, because the pointer refers to data the save may
  // replace, and the medal is still needed below.
  std::optional<TikoRecord> record = found != nullptr ? std::optional<TikoRecord>(*found) : std::nullopt;
  previousLevel = profile->Level();
  previousXp = profile->xp;
  previousV = profile->vBalance;
  // Only a strictly higher score is a new best; an equal one is not. Without an earlier record any
  // score counts.
  newBest = !record || record->score < session->Score();
  lastRun = GigRunRecord(record ? &*record : nullptr);
  chapterJustOpened = openedNormal = openedHard = openedFullSong = openedExtreme = false;
  // An aborted run goes straight to the result page and does not start the result save.
  if (abortedRun) {
    rankImproved = false;
    ResultScreen();
    return;
  }
  saveHadExtreme = false;
  StartResultSave(true, record ? record->medal : 0, false, false, false, false);
}

void TikoGame::ClearDailyGig() {
  gigActive = false;
  gigResult = false;
  gigPlan.reset();
  gigSongs.clear();
  gigBanner = false;
  // The clock lets go of the medley before the clips are unloaded, so it does not refer to audio
  // data that is gone.
  if (audioClock != nullptr) audioClock->ClearMedley();
  for (const auto& clip : gigOwnedClips) clip->Unload();
  gigOwnedClips.clear();
  if (stage != nullptr) {
    // Opens the note window so wide that no note falls outside it, since a normal song has no
    // segments to limit.
    stage->NoteWindowStart = -1e300;
    stage->NoteWindowEnd = 1e300;
  }
}

void TikoGame::PracticeGigSection(const SongSection& section) {
  if (!chart || !chart->sections || !gigPlan) return;
  const std::vector<SongSection>& sections = *chart->sections;
  // Matches by address, so the argument must refer to an element of chart->sections itself; an
  // equal copy is not found and the call does nothing.
  auto found = std::find_if(sections.begin(), sections.end(), [&](const SongSection& s) { return &s == &section; });
  const auto i = static_cast<std::size_t>(found - sections.begin());
  if (found == sections.end() || i >= gigSongs.size() || i > 2) return;
  // The song and its times are copied first, because ClearDailyGig empties gigSongs and drops the
  // plan they come from.
  const Song song = gigSongs[i];
  const double from = gigPlan->SourceStarts()[i];
  // Gives the range in the full song: a hook from second 42 lasting 30 seconds is practised from
  // 42 to 72.
  const double until = from + gigPlan->Durations()[i];
  ClearDailyGig();
  songIndex = CatalogIndexOf(song.id);
  profile->arcadeMode = false;  // the hook's positions are positions in the full song
  practiceFrom = from;
  practiceUntil = until;
  RequestSelectedStart(true, false);
}

std::string TikoGame::GigSongsSubtitle() const {
  // Returns an empty subtitle unless exactly three songs are held, for example after
  // ClearDailyGig, and so protects the fixed indexes below.
  if (gigSongs.size() != 3) return "";
  return gigSongs[0].title + " · " + gigSongs[1].title + " · " + gigSongs[2].title;
}

}  // namespace tiko
