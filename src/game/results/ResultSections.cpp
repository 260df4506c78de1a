// The result page's optional sections: the medal ceremony (the song's medals and the chapter's
// crown), the timing waveform (where the run wobbled, with one-tap practice), the gig banner and
// the next step. Each decides for itself whether it applies; the page places what they return.

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/results/ResultParts.h"
#include "game/results/ResultTexts.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;
using results::IgnoreTouches;
using results::TextOf;

// Each builder fills the body it is given and returns its panel, or null when the section does not
// fit the run; only BuildResultNextStep puts its buttons straight on the body and returns nothing.
// The sections read state that crediting the run has already set, such as the opened flags and
// newlyClaimedChapterBoss, so they have to be built after it. Taps lead onward into play: the
// waveform and its button choose a passage and start it, while the next step replays the song or
// starts another one.
constexpr const char* NewSongId = "nakvedo";
constexpr double PracticeSpan = 20;  // seconds practised around a tap without sections
constexpr double WeakReach = 3;      // seconds around the weak passage that still practise it

engine::Color ToColor(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

// A transparent or coloured panel of a section that lets touches through to the page.
RectTransform* SectionPanel(TikoGame& game, const std::string& name, RectTransform& body, engine::Color color) {
  RectTransform* panel = game.FixedPanel(name, body, color, 0, 0, 1, 1);
  IgnoreTouches(*panel);
  return panel;
}

}  // namespace

// ---- Chapter counts ----

std::int32_t TikoGame::ChapterSongCount(std::int32_t chapter) const {
  return profile->ProfileChapterSongCount(chapter, &catalog.songs);
}

std::int32_t TikoGame::ChapterGoldDone(std::int32_t chapter) const {
  return profile->ProfileChapterGoldCount(chapter, &catalog.songs);
}

// ---- Medal ceremony ----

RectTransform* TikoGame::BuildResultMedalCeremony(RectTransform& body, const Song* song, const TikoRun* run,
                                                  bool smartShown) {
  (void)smartShown;
  // Medals and crown belong to a normal run of one song, so practice, calibration and gigs get no
  // ceremony.
  if (run == nullptr || song == nullptr || practice || calibrationRun || gigResult) return nullptr;
  RectTransform* panel = SectionPanel(*this, "Result medal ceremony", body, {0, 0, 0, 0});
  engine::Button* medals = ActionButton(
      "Medaillen  ›", *panel, [this] { SongDetails(true); }, 0, 0.04f, 0.44f, 0.92f, false);
  medals->Owner().SetName("Result song medals");
  QuietResultButton(*medals, 25);

  // A song may name a chapter the tour does not have (a newer catalog): it counts in the last one.
  int chap = std::clamp(song->chapter, 1, std::max(ChapterCount(catalog), 1));
  const ChapterMasteryRule& rule = TikoChapterMastery::ForChapter(chap);
  std::int32_t golds = ChapterGoldDone(chap), count = ChapterSongCount(chap);
  // The crown is open while the boss is unclaimed and golds are missing: 7/10 is open, 10/10 is
  // not. A count of 0 also stays open, so that 0/0 does not pass for a finished chapter.
  bool crownOpen = !profile->ChapterBossClaimed(chap) && (count <= 0 || golds < count);
  std::string label =
      "Kapitel " + results::TwoDigits(chap) + " · " + std::to_string(golds) + "/" + std::to_string(count) + " Gold+  ›";
  engine::Button* crown = ActionButton(
      label, *panel,
      [this, chap] {
        songOrigin = "home";
        ChapterDetail(chap);
      },
      0.44f, 0.04f, 0.56f, 0.92f, false);
  crown->Owner().SetName("Result chapter crown status");
  QuietResultButton(*crown, 25);
  // Gold text marks a crown still to be won. Once it is claimed, the golds are complete or this
  // run has just claimed a boss, the label takes the chapter's own tone.
  bool plain = crownOpen && newlyClaimedChapterBoss <= 0;
  TextOf(*crown)->SetColor(plain ? gold : ToColor(rule.BossTheme.Tone()));
  return panel;
}

// ---- Timing waveform ----

void TikoGame::PractiseResultSeek(const std::optional<WeakPassage>& weak, double duration, double time) {
  auto practise = [this](double start, double end) {
    SelectPractice(start, end);
    StartSelected(true, false);
  };
  // The weak passage is tried before the sections and takes taps slightly outside it: for 40 to 48
  // s, a tap from 37 to 51 counts. Practice still covers just 40 to 48.
  if (weak && time >= weak->Start - WeakReach && time <= weak->End + WeakReach) return practise(weak->Start, weak->End);
  // Both section ends are inclusive, so a tap on a shared border goes to whichever section comes
  // first in the list. A tap in a gap between sections falls through to the window below.
  if (chart != nullptr && chart->sections) {
    for (const SongSection& section : *chart->sections)
      if (section.start <= time && time <= section.end) return practise(section.start, section.end);
  }
  // The window starts 4 s before the tap and is pushed back inside the song. In a 120 s song a tap
  // at 50 gives 46 to 66 and one at 115 gives 100 to 120. A 12 s song is practised whole, since
  // the outer max lifts the negative start to 0.
  double start = std::max(0.0, std::min(duration - PracticeSpan, time - 4));
  practise(start, std::min(duration, start + PracticeSpan));
}

RectTransform* TikoGame::BuildResultTimingWaveform(RectTransform& body, const Song* song, const TikoRun* run,
                                                   const std::optional<WeakPassage>& weak, bool smartShown) {
  (void)smartShown;
  // Practice runs do get this card, unlike the medal ceremony.
  if (calibrationRun || gigResult) return nullptr;
  // The chart's length wins over the song's. The final 1 keeps the map's duration above zero when
  // neither is known.
  double dur = chart != nullptr && chart->duration > 0 ? chart->duration
               : song != nullptr && song->duration > 0 ? song->duration
                                                       : 1;
  RectTransform* card = FixedPanel("Result timing waveform card", body, TikoMenuDesign::Surface, 0, 0, 1, 1);
  DressMenuSurface(*card, false);
  engine::Text* heading = Copy("", *card, 22, 0.03f, 0.6f, 0.63f, 0.38f, true, TextAnchor::MiddleLeft);
  heading->SetColor(gold);
  heading->Owner().SetName("Result timing heading");

  engine::Button* practiceButton = ActionButton(
      weak ? "▶ Stelle üben  ›" : "▶ Passage üben  ›", *card,
      [this, weak] {
        // With no weak passage there is nothing to start directly, so the practice page opens
        // instead.
        if (!weak) return PracticeScreen();
        SelectPractice(weak->Start, weak->End);
        StartSelected(true, false);
      },
      0.69f, 0.12f, 0.29f, 0.75f, false);
  practiceButton->Owner().SetName("Result waveform practice");
  TextOf(*practiceButton)->SetColor(cream);

  RectTransform* mapRect = RectTransform::Of(*engine::Object::Create("Result timing map", &card->Owner()));
  Anchor(*mapRect, 0.03f, 0.1f, 0.66f, 0.6f);
  auto* map = mapRect->Owner().AddComponent<TikoSongMap>();
  map->ShowPlayhead = false;
  // Taps have to reach the map, because its Seek callback below starts practice.
  map->raycastTarget = true;
  // A start and end of -1 tell the map that there is no weak passage. Without a song no run is
  // set, yet duration and Seek still are.
  if (song != nullptr)
    map->SetTimingRun(song, chart.get(), session.get(), run, weak ? weak->Start : -1, weak ? weak->End : -1, 72);
  map->Duration = dur;
  // The callback outlives this call, so it holds copies of weak and dur instead of the caller's
  // reference. It uses the same length as the map, which keeps tapped times and the practice
  // window on one scale.
  map->Seek = [this, weak, dur](double time) { PractiseResultSeek(weak, dur, time); };
  return card;
}

// ---- Gig banner ----

RectTransform* TikoGame::BuildResultGigSetlistBanner(RectTransform& body, bool smartShown) {
  (void)smartShown;
  // The loop below reads songs 0 to 2 and the layout has room for three tiles, so any other count
  // gets no banner.
  if (!gigResult || gigSongs.size() != 3) return nullptr;
  RectTransform* panel = SectionPanel(*this, "Result gig setlist banner", body, TikoMenuDesign::Surface);
  DressMenuSurface(*panel, false);
  std::string kind = !customGigActive        ? "TAGES-SETLIST"
                     : customGigChapter <= 0 ? "DEINE KONZERT-SETLIST"
                                             : "KAPITEL-0" + std::to_string(customGigChapter) + "-SHOW";
  engine::Text* heading =
      Copy(kind + " · " + GigSongsSubtitle(), *panel, 21, 0.03f, 0.68f, 0.94f, 0.26f, true, TextAnchor::MiddleLeft);
  heading->SetColor(gold);
  heading->SetBestFit(true, 18, 21);
  for (int i = 0; i < 3; ++i) {
    const Song& song = gigSongs[static_cast<std::size_t>(i)];
    // Tiles are 0.305 wide at steps of 0.32: they start at 0.025, 0.345 and 0.665, and the last
    // ends at 0.97.
    RectTransform* tile = FixedPanel("Gig result song " + std::to_string(i), *panel, {0.05f, 0.075f, 0.09f, 0.84f},
                                     0.025f + 0.32f * static_cast<float>(i), 0.08f, 0.305f, 0.56f);
    IgnoreTouches(*tile);
    CoverArt(*tile, song, 0.03f, 0.08f, 0.24f, 0.84f);
    engine::Text* title = Copy("0" + std::to_string(i + 1) + " · " + song.title, *tile, 21, 0.3f, 0.1f, 0.67f, 0.8f,
                               true, TextAnchor::MiddleLeft);
    title->SetColor(cream);
    title->SetBestFit(true, 18, 21);
  }
  return panel;
}

// ---- Next step ----

void TikoGame::BuildResultNextStep(RectTransform& body) {
  // The intro run is asked first, so it gets its own buttons even if it is also practice. A
  // calibration run passes both checks and ends up with the plain retry below.
  if (introRun) return BuildFirstPracticeNext(body);
  if (practice && !calibrationRun) return BuildPracticeNext(body);
  bool plainRun = !practice && !gigResult;
  // -1 means that no song is offered; gigs and calibration keep it and show a single button across
  // the full width.
  std::int32_t offered = plainRun ? NextPlayableSongIndex() : -1;
  bool full = plainRun && openedFullSong;
  // The highest newly opened level wins: with normal and hard both opened, level is 2. The numbers
  // are also used as the difficulty and as the index into difficultyNames.
  std::int32_t level = !plainRun ? -1 : openedExtreme ? 3 : openedHard ? 2 : openedNormal ? 1 : -1;
  bool unlock = full || level >= 0, newSong = false;
  if (unlock) {
    // An unlock concerns the song just played, so that song replaces the next playable one as the
    // offer.
    offered = songIndex;
  } else if (plainRun && chapterJustOpened) {
    for (std::size_t i = 0; i < catalog.songs.size(); ++i) {
      // If the new song is missing or still closed, the offer stays at the next playable song and
      // newSong stays false.
      if (catalog.songs[i].id != NewSongId || !SongOpen(catalog.songs[i])) continue;
      offered = static_cast<std::int32_t>(i);
      newSong = true;
    }
  }

  const Song* current = SelectedSong();
  bool plainWording = practice || gigResult || newSong || unlock;
  // Record doubles as the sign for the plain retry wording; any other goal takes the branch below
  // and returns from it.
  PlayerGoalKind goal = plainWording || current == nullptr ? PlayerGoalKind::Record : GoalForSong(*current);
  if (goal != PlayerGoalKind::Record) {
    // Alone, the button takes the full width; with an offer it starts at 0.34, leaving 0.31 on the
    // left for the other song.
    engine::Button* play = ActionButton(
        ReplayFocusLabel(goal), body, [this, goal] { PlayResultFocus(static_cast<std::int32_t>(goal)); },
        offered < 0 ? 0 : 0.34f, 0.065f, offered < 0 ? 1 : 0.66f, 0.06f, true);
    play->Owner().SetName("Result retry");
    TextOf(*play)->SetFontSize(25);
    if (offered < 0) return;
    engine::Button* other = ActionButton(
        "Anderer Song", body, [this, offered] { StartCatalogSong(offered); }, 0, 0.065f, 0.31f, 0.06f, false);
    other->Owner().SetName("Next playable song");
    TextOf(*other)->SetFontSize(23);
    return;
  }

  std::string retryText = practice ? "Passage wiederholen" : "Noch einmal";
  engine::Button* retry = ActionButton(
      retryText, body, [this] { RetryResult(); }, 0, 0.065f, offered < 0 ? 1 : 0.31f, 0.06f, offered < 0);
  retry->Owner().SetName("Result retry");
  TextOf(*retry)->SetFontSize(25);
  if (offered < 0) return;
  // The full song comes before a new level in the label, though the tap applies both when both
  // were opened.
  std::string label = full         ? "Voller Song · jetzt spielen"
                      : level >= 0 ? difficultyNames[static_cast<std::size_t>(level)] + " · jetzt spielen"
                      : newSong    ? "Neuer Song · jetzt spielen"
                                   : "Nächster Song  ›";
  engine::Button* next = ActionButton(
      label, body,
      [this, unlock, full, level, offered] {
        // The unlocked mode and level are set and remembered before the song starts, so that the
        // new run is played with them. Other offers leave the player's choice as it is.
        if (unlock) {
          if (full) profile->arcadeMode = false;
          if (level >= 0) difficulty = level;
          RememberChoice();
        }
        StartCatalogSong(offered);
      },
      0.34f, 0.065f, 0.66f, 0.06f, true);
  next->Owner().SetName(unlock || newSong ? "Play new unlock" : "Next playable song");
  engine::Text* nextText = TextOf(*next);
  nextText->SetFontSize(27);
  nextText->SetBestFit(true, 22, 27);
}

}  // namespace tiko
