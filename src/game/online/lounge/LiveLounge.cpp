// The listening lounge: a minute of a song's own stems over the moving stage, counted by the core
// session while it is heard in the foreground; eight taps on the beat earn the groove bonus. It
// opens from the wallet card or, after a knock-out, from the revive page.

#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "base/Files.h"
#include "base/Log.h"
#include "core/chart/ChartData.h"
#include "core/lyrics/LyricTimeline.h"
#include "core/online/LiveLoungeSession.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/input/TikoInput.h"
#include "game/library/TikoPackages.h"
#include "game/library/TikoPreview.h"
#include "game/online/lounge/LoungeTexts.h"
#include "game/online/lounge/TikoLoungeAudio.h"
#include "game/platform/TikoHaptics.h"
#include "game/results/ResultParts.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"
#include "profile/TikoProfile.h"

namespace tiko {

using engine::RectTransform;
using engine::TextAnchor;
using namespace lounge;

namespace {

// Where the fill of a bar reaches: its right anchor.
void Reach(RectTransform* fill, double fraction) {
  if (fill == nullptr) return;
  // The clamp keeps the fill inside its track: 1.2 gives a full bar and a negative value an empty
  // one.
  fill->SetAnchorMax({static_cast<float>(std::clamp(fraction, 0.0, 1.0)), 1});
}

// "1:00", "0:07": whole seconds left, minutes without a leading zero.
std::string MinuteClock(int seconds) {
  // Only the seconds are padded to two digits: 67 gives 1:07 and 7 gives 0:07.
  std::string s = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + ":" + (s.size() < 2 ? "0" + s : s);
}

// The lyric line is rich text, so an angle bracket within a word could be read as a tag.
// Similar-looking quotation marks take its place: a<b becomes a‹b.
std::string Guarded(const std::string& word) {
  std::string out;
  for (char c : word) out += c == '<' ? "‹" : c == '>' ? "›" : std::string(1, c);
  return out;
}

}  // namespace

// ---- Opening ----

bool TikoGame::LoungeChoice(bool revive, Song& song, double& start) {
  // A running gig is asked first, but only after a knock-out. If it has no choice to offer, the
  // selected song is used as in a single run.
  bool gig = revive && gigActive && GigLoungeChoice(song, start);
  if (!gig) {
    const Song* selected = SelectedSong();
    if (selected != nullptr) song = *selected;
    // After a knock-out the music goes on from where the run stopped; from the wallet it begins at
    // the song's arcade start, never below 0.
    start = revive ? audioClock->SourcePosition() : std::max(0.0, selected != nullptr ? selected->arcadeStart : 0.0);
  }
  // The id is empty when no song is selected. That case goes on to the first ready song in the
  // catalog.
  if (SongReady(song) && !song.id.empty()) return true;
  for (const Song& candidate : catalog.songs) {
    if (!SongReady(candidate)) continue;
    song = candidate;
    // After a knock-out a substitute song keeps the start position taken from the run.
    if (!revive) start = std::max(0.0, candidate.arcadeStart);
    return true;
  }
  return false;
}

// Opens in a fixed order: check the right to enter, choose the song, create the session, silence
// the game, read the data, then build stage, page and audio.
void TikoGame::OpenLiveLounge(bool revive) {
  // The session pointer doubles as the open state, so a second call while the lounge is open does
  // nothing.
  if (lounge) return;
  if (revive) {
    if (!playing || failureTransition || !session || !session->KnockedOut()) return;
    // A revive that is already earned is used directly, without another minute of listening.
    if (LoungeReviveReady()) return ReviveRun();
  } else if (!profile->LoungeAvailable(profile->TimeSource().UnixSeconds())) {
    return;
  }
  if (revive) audioClock->Pause();  // the start position is where the run's audio stopped
  Song song;
  double start = 0;
  if (!LoungeChoice(revive, song, start)) {
    walletMessage = kNoSong;
    return WalletScreen();
  }
  lounge = std::make_unique<LiveLoungeSession>(revive ? LoungeOrigin::Revive : LoungeOrigin::Wallet,
                                               revive ? LoungeContext() : "", LiveLoungeSession::PlayerSeconds);
  loungeSong = song;
  loungePaused = loungeClosing = false;
  loungeForeground = engine::Application::IsFocused();
  // -2 means nothing has been drawn yet. It differs from real indexes and from the -1 set while
  // lyrics are off, so the first lyric update is not skipped as unchanged.
  loungePhrase = loungeWord = -2;
  if (songPreview != nullptr) songPreview->Stop(true);
  if (celebration != nullptr) celebration->StopAll();
  audioClock->CancelBrake();
  input->SetAccepting(false);
  if (hud != nullptr) hud->Owner().SetActive(false);
  try {
    // May throw, so it runs before the stage and page are changed. On failure the lounge closes
    // again and the player returns to the page they came from.
    ReadLoungeData(song);
  } catch (const std::exception& error) {
    CloseLiveLoungeSilently();
    walletMessage = reviveError = kDataFailed;
    LogWarning(std::string("Lounge-Daten: ") + error.what());
    return revive ? ShowRevive(false) : WalletScreen();
  }
  stage->ClearMissedCard();
  stage->SetArtwork(SongArtwork(song), song.accent);
  stage->EnterMenu();
  stage->SetMenuBeats(loungeBeats);
  BuildLoungePage(song);
  engine::Object* transport = engine::Object::Create("Live-Lounge separate music transport", &Owner());
  loungeAudio = transport->AddComponent<TikoLoungeAudio>();
  Song audio = AudioSong(song);
  // A package revision marks an installed song, whose stems lie in its package folder. Otherwise
  // the stem names are passed on as they stand, with local false.
  bool local = !audio.packageRevision.empty();
  std::string bed = local ? JoinPath(packages->Folder(audio), audio.backing) : audio.backing;
  std::string drums = local ? JoinPath(packages->Folder(audio), audio.drums) : audio.drums;
  // Each opening takes a new number and gives it to both routines, which sets them apart from
  // those of an earlier opening.
  std::int32_t ticket = ++loungeTicket;
  loungeLoading = StartRoutine(LoadLounge(ticket, bed, drums, local, start));
  StartRoutine(LoungeRadioHint(ticket));
}

void TikoGame::ReadLoungeData(const Song& song) {
  ChartData full = ReadChart(song, 0, true);
  auto beats = std::make_shared<std::vector<double>>();
  if (full.beat_times)
    for (double beat : *full.beat_times) beats->push_back(beat + full.source_start);
  // The binary search for the button pulse needs ascending times.
  std::sort(beats->begin(), beats->end());
  // A chart without beats leaves an empty list here, not a null pointer.
  loungeBeats = std::move(beats);
  // Cleared first, so the previous song's lyrics cannot remain if none are found or the load
  // fails.
  loungeLyrics.reset();
  auto* lyrics = Owner().GetComponent<TikoStageLyrics>();
  if (lyrics == nullptr) return;
  // Lyrics are a bonus: a broken file or another recording's timing plays the minute without them.
  try {
    auto found = lyrics->Load(song);
    if (found && found->Data().recordingId == song.recordingId) loungeLyrics = std::move(found);
  } catch (const std::exception& error) {
    LogWarning(std::string("Songtext ungültig: ") + error.what());
  }
}

// ---- The page ----

void TikoGame::BuildLoungePage(const Song& song) {
  RectTransform* body = Shell("Live-Lounge", "lounge", false);
  if (body == nullptr) return;
  if (auto* image = menu->Owner().GetComponent<engine::Image>()) image->SetColor({0.01f, 0.019f, 0.026f, 0.64f});
  loungeTimer = Copy("01:00", *body, 58, 0, 0.813f, 1, 0.07f, true, TextAnchor::MiddleCenter);
  loungeTimer->SetColor(gold);
  loungeStatus = Copy(kPreparing, *body, 23, 0.025f, 0.777f, 0.95f, 0.034f, false, TextAnchor::MiddleCenter);
  loungeStatus->SetColor(cream);
  RectTransform* track =
      FixedPanel("Lounge minute track", *body, {0.18f, 0.21f, 0.22f, 1}, 0.045f, 0.756f, 0.91f, 0.005f);
  // Starts with zero width; Reach later moves its right edge as time is counted.
  loungeProgress = FixedPanel("Lounge minute progress", *track, gold, 0, 0, 0, 1);
  loungeRadio = Copy(kOwnSong, *body, 20, 0, 0.72f, 1, 0.03f, false, TextAnchor::MiddleCenter);
  loungeRadio->SetColor(muted);
  loungeRadio->SetRichText(false);  // it shows the server's text as it stands
  RectTransform* frame = FixedPanel("Lounge concert artwork", *body, {0, 0, 0, 0}, 0.23f, 0.476f, 0.54f, 0.234f);
  auto* cover = RectTransform::Of(*engine::Object::Create("Lounge cover", &frame->Owner()));
  Anchor(*cover, 0, 0, 1, 1);
  auto* image = cover->Owner().AddComponent<engine::RawImage>();
  image->raycastTarget = false;
  BindSongArtwork(*image, song);
  auto* fitter = cover->Owner().AddComponent<engine::AspectRatioFitter>();
  fitter->SetAspectMode(engine::AspectMode::FitInParent);
  fitter->SetAspectRatio(1);
  Copy(song.title, *body, 36, 0.025f, 0.429f, 0.95f, 0.042f, true, TextAnchor::MiddleCenter);
  Copy(song.genre, *body, 21, 0.025f, 0.4f, 0.95f, 0.027f, false, TextAnchor::MiddleCenter)->SetColor(muted);
  loungeLine = Copy("", *body, 32, 0.015f, 0.33f, 0.97f, 0.06f, true, TextAnchor::MiddleCenter);
  loungeLine->SetBestFit(true, 23, 32);
  // Needed for the colour tag around the sung word. The line below stays plain, so its phrase can
  // be shown without replacing brackets.
  loungeLine->SetRichText(true);
  loungeNext = Copy("", *body, 21, 0.025f, 0.3f, 0.95f, 0.03f, false, TextAnchor::MiddleCenter);
  loungeNext->SetColor({cream.r, cream.g, cream.b, 0.55f});
  loungeNext->SetRichText(false);
  // One button serves several purposes: tapping the beat, unmuting, resuming and leaving after the
  // credit. LoungeTap picks by state, and LoungeTapCaption keeps the label in step.
  loungeTap = ActionButton(
      kTapInTime, *body, [this] { LoungeTap(); }, 0.045f, 0.164f, 0.91f, 0.102f, true);
  loungeTap->Owner().SetName("Lounge groove button");
  RectTransform& tapRect = *RectTransform::Of(loungeTap->Owner());
  engine::Text* tapCaption = results::TextOf(*loungeTap);
  tapCaption->SetFontSize(34);
  // Moves the caption into the upper part of the button, leaving room for the groove count below.
  Anchor(*RectTransform::Of(tapCaption->Owner()), 0, 0.35f, 1, 1);
  loungeGroove = Copy(GrooveLabel(0), tapRect, 23, 0, 0.055f, 1, 0.32f, true, TextAnchor::MiddleCenter);
  loungeGroove->SetColor(ink);
  RectTransform* groove =
      FixedPanel("Lounge groove track", *body, {0.19f, 0.22f, 0.23f, 1}, 0.045f, 0.144f, 0.91f, 0.007f);
  loungeGrooveFill = FixedPanel("Lounge groove earned", *groove, gold, 0, 0, 0, 1);
  Copy(kHint, *body, 21, 0, 0.101f, 1, 0.031f, false, TextAnchor::MiddleCenter)->SetColor(muted);
  loungeCancel = ActionButton(
      kLeave, *body, [this] { CancelLiveLounge(); }, 0.045f, 0.029f, 0.66f, 0.052f, false);
  results::TextOf(*loungeCancel)->SetFontSize(24);
  engine::Button* arena = ActionButton(
      "Live-Arena", *body, [this] { OpenArena(); }, 0.735f, 0.029f, 0.22f, 0.052f, false);
  results::TextOf(*arena)->SetFontSize(21);
}

void TikoGame::LoungeTapCaption(const std::string& text, bool reacts) {
  if (loungeTap == nullptr) return;
  results::TextOf(*loungeTap)->SetText(text);
  loungeTap->SetInteractable(reacts);
}

// ---- Each frame ----

void TikoGame::UpdateLiveLounge() {
  if (!lounge) return;
  bool audible = loungeAudio != nullptr && loungeAudio->Audible();
  bool focused = engine::Application::IsFocused();
  // Time counts only while the music is audible, the app is in front and focused, and nothing is
  // paused. The unscaled delta keeps a changed game speed from altering the minute.
  lounge->Advance(engine::Time::UnscaledDelta(), audible && loungeForeground && focused && !loungePaused);
  // The player's offset is added here and in LoungeTap alike, so lyrics, pulse and taps refer to
  // the same moment.
  double s = loungeAudio != nullptr ? loungeAudio->SourceTime() + profile->offset : 0;
  // On the way back to a revived run the stage already shows that run by its own clock, and the
  // lounge page is no longer updated.
  if (loungeClosing && lounge->Origin() == LoungeOrigin::Revive) {
    if (session) stage->Render(*session, audioClock->VisualNow());
    return;
  }
  stage->RenderMenu(loungeAudio != nullptr ? loungeAudio->Level : 0, s, audible && !loungePaused);
  // Once the minute is claimed, the countdown must not overwrite the closing texts.
  if (loungeClosing || lounge->Claimed()) return;
  // The tiny deduction absorbs rounding errors: 7.0000000001 seconds left would otherwise round up
  // to 8 instead of 7.
  int left = std::max(0, static_cast<int>(std::ceil(lounge->Required() - lounge->Elapsed() - 1e-9)));
  if (loungeTimer != nullptr) loungeTimer->SetText(loungePaused ? "PAUSE" : MinuteClock(left));
  Reach(loungeProgress, lounge->Elapsed() / lounge->Required());
  bool revive = lounge->Origin() == LoungeOrigin::Revive;
  if (loungeStatus != nullptr) {
    if (audible && !loungePaused) {
      loungeStatus->SetText("Noch " + std::to_string(left) + " Sek. bis zur " +
                            (revive ? "Gratis-Wiederbelebung" : "Gutschrift"));
    } else if (!audible && !loungePaused && loungeAudio != nullptr && loungeAudio->Ready() &&
               loungeAudio->Gain <= TikoLoungeAudio::kSilentGain) {
      // The music is loaded but the volume is practically zero, so no time counts. The button now
      // offers to unmute, which LoungeTap carries out.
      loungeStatus->SetText(kMusicOff);
      LoungeTapCaption(kUnmute, true);
    }
  }
  if (loungeGroove != nullptr) loungeGroove->SetText(lounge->Bonus() ? kGrooveDone : GrooveLabel(lounge->Groove()));
  // Eight counted taps fill the bar, so three reach 0.375.
  Reach(loungeGrooveFill, lounge->Groove() * 0.125);
  float scale = 1;
  if (audible && loungeBeats && !loungeBeats->empty() && !profile->reducedEffects) {
    // Finds the first beat after now; the one before it drives the pulse. The button is 1.2 %
    // larger on the beat and only about 0.13 % larger a quarter of a second later. Before the
    // first beat it keeps its size.
    auto after = std::upper_bound(loungeBeats->begin(), loungeBeats->end(), s);
    if (after != loungeBeats->begin())
      scale = 1 + 0.012f * static_cast<float>(std::exp(-9 * std::max(0.0, s - *(after - 1))));
  }
  if (loungeTap != nullptr) loungeTap->Owner().SetLocalScale({scale, scale, scale});
  UpdateLoungeLyrics(s, audible && !loungePaused);
  // Comes last, so no widget is touched after completion may have changed the page.
  if (lounge->Complete() && !loungePaused) CompleteLiveLounge();
}

void TikoGame::UpdateLoungeLyrics(double source, bool audible) {
  if (loungeLine == nullptr || loungeNext == nullptr) return;
  if (loungeLyrics && profile->stageLyrics && audible) {
    int phrase = loungeLyrics->PhraseAt(source);
    int word = loungeLyrics->WordAt(phrase, source);
    // The text is rebuilt only when the phrase or the word changes, not in every frame.
    if (phrase == loungePhrase && word == loungeWord) return;
    loungePhrase = phrase;
    loungeWord = word;
    const LyricData& data = loungeLyrics->Data();
    if (phrase >= 0 && loungeLyrics->SilenceFor(source) <= 2 && data.phrasen && data.woerter) {
      const LyricPhrase& line = (*data.phrasen)[static_cast<std::size_t>(phrase)];
      std::string text;
      for (int index : line.woerter) {
        // Word indexes come from the lyric file, so one outside the word list is skipped instead
        // of read.
        if (index < 0 || static_cast<std::size_t>(index) >= data.woerter->size()) continue;
        std::string word = Guarded((*data.woerter)[static_cast<std::size_t>(index)].wort);
        if (!text.empty()) text += " ";
        // Both sides are indexes into the full word list, not positions within the phrase. The
        // member is used because the local string hides the outer word index.
        text += index == loungeWord ? "<color=#E9BA73>" + word + "</color>" : word;
      }
      loungeLine->SetText(text);
      // The preview is looked up from the end of the current phrase, so it stays the same while
      // that phrase is sung.
      int next = loungeLyrics->NextPhrase(line.ende);
      loungeNext->SetText(next >= 0 ? (*data.phrasen)[static_cast<std::size_t>(next)].text : "");
      return;
    }
  } else {
    // Forgets the drawn position, so the line is written anew when lyrics can be shown again.
    loungePhrase = loungeWord = -1;
  }
  loungeLine->SetText("");
  loungeNext->SetText("");
}

// ---- Tapping, pausing and resuming ----

bool TikoGame::UnmuteLounge() {
  // Kept so that a failed save can restore the old volume.
  float before = profile->volume;
  profile->volume = 0.65f;
  try {
    profile->Save();
  } catch (const std::exception& error) {
    profile->volume = before;
    if (loungeStatus != nullptr) loungeStatus->SetText(kVolumeNotSaved);
    LogWarning(std::string("Lounge-Lautstärke: ") + error.what());
    return false;
  }
  // Reached only after a successful save, so the audible and the stored volume agree. The lounge
  // has its own transport, whose gain is set separately from the game clock's.
  audioClock->MasterGain = profile->volume;
  loungeAudio->Gain = profile->volume;
  LoungeTapCaption(kTapInTime, true);
  return true;
}

// The order of the checks matters: a claimed minute leads out of the lounge first, then silence is
// lifted, then a pause ends, and only then does a tap count as groove.
void TikoGame::LoungeTap() {
  if (!lounge) return;
  if (lounge->Claimed() && lounge->Origin() == LoungeOrigin::Revive) {
    StartRoutine(ReturnFromLounge());
    return;
  }
  if (lounge->Claimed() && loungeClosing) {  // the credit is shown: back to the vault
    CloseLiveLoungeSilently();
    return WalletScreen();
  }
  // UnmuteLounge runs only if the music is loaded and silent. When it succeeds, the same tap goes
  // on to resume or to count; when the save fails, it ends here.
  if (loungeAudio != nullptr && loungeAudio->Ready() && loungeAudio->Gain <= TikoLoungeAudio::kSilentGain &&
      !UnmuteLounge())
    return;
  if (loungePaused) return ResumeLiveLounge();
  if (loungeAudio == nullptr || !loungeAudio->Audible() || !loungeBeats) return;
  // The loop goes along so the session can match a tap against the repeating section. Only a tap
  // that it accepts gives haptic feedback.
  if (lounge->Tap(loungeAudio->SourceTime() + profile->offset, *loungeBeats, loungeAudio->Loop()) && haptics != nullptr)
    haptics->PlayPattern(profile->haptics, profile->hapticStyle, 0);
}

void TikoGame::PauseLiveLounge() {
  if (!lounge) return;
  // Stops the counting in UpdateLiveLounge; the time heard so far stays in the session.
  loungePaused = true;
  if (loungeAudio != nullptr) loungeAudio->Pause();
  if (audioFocus != nullptr) audioFocus->Release();
  if (loungeStatus != nullptr) loungeStatus->SetText(kPaused);
  // Names what the next tap will do, following the same claimed and origin checks as LoungeTap.
  std::string caption = !lounge->Claimed()                         ? "Lounge fortsetzen"
                        : lounge->Origin() == LoungeOrigin::Revive ? "Gratis weiterspielen"
                                                                   : "Zurück zum V-Tresor";
  // Without loaded audio there is nothing to resume, so the button does not react.
  LoungeTapCaption(caption, loungeAudio != nullptr && loungeAudio->Ready());
}

void TikoGame::ResumeLiveLounge() {
  // The pause stays in place while the app is in the background, where listening would not count
  // anyway.
  if (!lounge || !loungeForeground || !engine::Application::IsFocused()) return;
  // Audio focus is obtained before any sound starts. If it is refused, the lounge stays paused and
  // the player can tap again.
  if (audioFocus == nullptr || !audioFocus->Acquire()) return;
  if (loungeAudio != nullptr) loungeAudio->Resume(profile->volume);
  loungePaused = false;
  // Forces the current lyric line to be drawn again, since it was cleared during the pause.
  loungePhrase = loungeWord = -2;
  LoungeTapCaption(kTapInTime, true);
}

}  // namespace tiko
