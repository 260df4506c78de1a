// The play setup sheet over home: the cut (arcade or full song) and the difficulty of the
// selected song, or in its second form the other ways to play; and the hero's song selection and
// start.

#include <algorithm>

#include "base/Clock.h"
#include "base/Time.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/library/TikoPlaySetupMotion.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

namespace {

constexpr engine::Color kOverlay{0.006f, 0.009f, 0.011f, 0.78f};
constexpr engine::Color kChoiceFace{0.075f, 0.088f, 0.093f, 0.98f};
// Texts only, indexed by difficulty 0 to 3. Whether a level can be played is decided by the
// profile's CanPlay, so a change of the limits there needs a change of the wording here.
constexpr const char* kDifficultyRules[] = {"Im Takt ankommen.", "Ab 75 % auf Leicht.", "Ab 85 % auf Normal.",
                                            "Nach Diamant auf Schwer."};

// Squared distance over the four channels, so the limit is a distance of 0.00001: rounding passes,
// while 0.001 in one channel gives 0.000001 and counts as different.
bool SameColour(engine::Color a, engine::Color b) {
  float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
  return r * r + g * g + bl * bl + al * al < 1e-10f;
}

}  // namespace

void TikoGame::OpenPlaySetup() { OpenPlaySheet(false); }
void TikoGame::OpenMorePlayModes() { OpenPlaySheet(true); }

// Builds the overlay with the sheet inside it. The carousel is settled first, because the contents
// are built for the song that HeroSong then returns. An open sheet is closed before its pointers
// are replaced, or nothing here could reach it any more.
void TikoGame::OpenPlaySheet(bool more) {
  if (heroCarousel != nullptr) heroCarousel->CompleteSelection();
  ClosePlaySetupIfOpen();
  CancelPendingLaunch();
  playSetupShowsMore = more;
  engine::RectTransform& root = *engine::RectTransform::Of(canvas->Owner());
  playSetupOverlay = FixedPanel("Play setup overlay", root, kOverlay, 0, 0, 1, 1);
  auto* dismiss = playSetupOverlay->Owner().AddComponent<engine::Button>();
  dismiss->SetTargetGraphic(playSetupOverlay->Owner().GetComponent<engine::Image>());
  dismiss->onClick.Subscribe([this] { ClosePlaySetupIfOpen(); });
  playSetupSheet = FixedPanel(more ? "More play modes sheet" : "Play setup sheet", *playSetupOverlay,
                              TikoMenuDesign::Sheet, 0, 0, 1, 1);
  // The sheet lies inside the overlay, whose button closes everything. This button has no handler
  // of its own and takes the taps that land between the choices.
  auto* holder = playSetupSheet->Owner().AddComponent<engine::Button>();
  holder->SetTargetGraphic(playSetupSheet->Owner().GetComponent<engine::Image>());
  auto* group = playSetupOverlay->Owner().AddComponent<engine::CanvasGroup>();
  group->SetAlpha(reducedEffects() ? 1.0f : 0.0f);
  auto* motion = playSetupOverlay->Owner().AddComponent<TikoPlaySetupMotion>();
  motion->group = group;
  motion->sheet = playSetupSheet;
  motion->reduced = reducedEffects();
  ReflowPlaySetup();
  BuildPlaySetupContent();
}

void TikoGame::ClosePlaySetupIfOpen() {
  if (playSetupOverlay == nullptr) return;
  engine::RectTransform* overlay = playSetupOverlay;
  // Cleared before the fade starts, so a second close, a reflow or a rebuild returns early instead
  // of touching a sheet that is on its way out.
  playSetupOverlay = playSetupSheet = nullptr;
  // A new sheet may open while this one still fades out.
  if (auto* motion = overlay->Owner().GetComponent<TikoPlaySetupMotion>()) return motion->Dismiss();
  engine::Object::Destroy(&overlay->Owner());
}

void TikoGame::ReflowPlaySetup() {
  if (playSetupSheet == nullptr) return;
  Box b = CurrentMenuBounds();
  bool wide = IsWide(engine::Screen::Width(), engine::Screen::Height());
  // A wide layout keeps at least 0.15 free on both sides: bounds from 0.05 to 0.95 become 0.15 to
  // 0.85, and bounds already inside that stay as they are.
  float left = wide ? std::max(b.x, 0.15f) : b.x;
  float right = wide ? std::min(b.x + b.width, 0.85f) : b.x + b.width;
  Anchor(*playSetupSheet, left, wide ? 0.055f : 0.075f, right, wide ? 0.945f : 0.925f);
  playSetupSheet->SetOffsetMin({0, 0});
  playSetupSheet->SetOffsetMax({0, 0});
}

// Rebuilds everything in the sheet, on opening and after a choice of mode or difficulty, so locks,
// ticks and colours follow the current profile. Without an open sheet it does nothing, so the
// select methods can call it without asking.
void TikoGame::BuildPlaySetupContent() {
  if (playSetupSheet == nullptr) return;
  for (engine::Object* child : playSetupSheet->Owner().Children()) {
    // Hidden at once, so the old choices do not show beside the new ones, whenever the destruction
    // itself takes effect.
    child->SetActive(false);
    engine::Object::Destroy(child);
  }
  const Song* song = HeroSong();
  bool open = song != nullptr && SongOpen(*song);
  engine::RectTransform& sheet = *playSetupSheet;
  bool more = playSetupShowsMore;
  Copy(more ? "Weitere Spielarten" : "Dein Spiel", sheet, 42, 0.045f, 0.88f, 0.91f, 0.085f, true,
       engine::TextAnchor::MiddleLeft);
  std::string sub = more ? "Musik entdecken oder ein Konzert spielen." : (song != nullptr ? song->title : "");
  engine::Text* subLine = Copy(sub, sheet, 28, 0.045f, 0.815f, 0.91f, 0.061f, false, engine::TextAnchor::MiddleLeft);
  subLine->SetColor(muted);
  subLine->SetBestFit(true, 26, 28);
  if (more)
    BuildMoreModes(sheet);
  else if (song != nullptr)
    BuildPlayChoices(sheet, *song, open);
  engine::Button* done = ActionButton(
      "Fertig", sheet, [this] { ClosePlaySetupIfOpen(); }, 0.045f, 0.025f, 0.91f, 0.075f, true);
  done->Owner().SetName("Close play setup");
  CaptionSize(*done, 31);
}

// Both choices are passed as available and not selected, so they get neither the gold face nor a
// prefix. Each action closes the sheet before it opens its page.
void TikoGame::BuildMoreModes(engine::RectTransform& sheet) {
  (void)sheet;
  auto radio = [this] {
    ClosePlaySetupIfOpen();
    RadioLobbyScreen();
  };
  homeRadio = PlaySetupChoice("Mode Live Radio", "Radio-Jam", RadioModeLine(), false, true, radio,
                              {0.045f, 0.58f, 0.91f, 0.19f});
  auto gig = [this] {
    ClosePlaySetupIfOpen();
    DailyGigLobbyScreen();
  };
  homeGig =
      PlaySetupChoice("Mode Daily Gig", "Tages-Gig", GigModeLine(), false, true, gig, {0.045f, 0.36f, 0.91f, 0.19f});
  ModeIcon(homeRadio, "radio");
  ModeIcon(homeGig, "play");
  auto progress = [this] {
    ClosePlaySetupIfOpen();
    ProgressScreen();
  };
  QuietAction("Play progress details", "Kapitel & persönliche Ziele  ›", *playSetupSheet, progress,
              {0.045f, 0.225f, 0.91f, 0.095f}, 28);
}

void TikoGame::BuildPlayChoices(engine::RectTransform& sheet, const Song& song, bool open) {
  engine::Text* length =
      Copy("SPIELDAUER", sheet, 26, 0.045f, 0.761f, 0.91f, 0.042f, true, engine::TextAnchor::MiddleLeft);
  length->SetColor(muted);
  double arcadeSeconds = song.PlayDuration() > 0 ? song.PlayDuration() : song.duration;
  // The index follows arcadeMode: 1 is the cut, 0 the full song.
  heroModes[1] =
      PlaySetupChoice("Mode Arcade", "Arcade · " + Duration(arcadeSeconds), "Kurzer Song-Ausschnitt.",
                      profile->arcadeMode, open, [this] { SelectPlayMode(true); }, {0.045f, 0.58f, 0.44f, 0.172f});
  bool full = profile->CanPlayFull(song.id);
  heroModes[0] =
      PlaySetupChoice("Mode Full", "Voller Song · " + Duration(song.duration),
                      full ? "Der komplette Song." : "Ab 50 % Genauigkeit in diesem Song.", !profile->arcadeMode,
                      open && full, [this] { SelectPlayMode(false); }, {0.515f, 0.58f, 0.44f, 0.172f});
  engine::Text* levels =
      Copy("SCHWIERIGKEIT", sheet, 26, 0.045f, 0.526f, 0.91f, 0.042f, true, engine::TextAnchor::MiddleLeft);
  levels->SetColor(muted);
  // Cleared because the earlier buttons went with the old contents, and so that slot 3 stays empty
  // for a song without the extreme level.
  heroDifficulties = {};
  int count = song.HasExtreme() ? 4 : 3;
  for (int d = 0; d < count; ++d) {
    std::string rule = open ? kDifficultyRules[d] : "Zuerst diesen Song freispielen.";
    // Rows step down by 0.102 with a height of 0.094: row 0 starts at 0.42 and row 3 at 0.114,
    // just above the top edge of the close button at 0.1.
    heroDifficulties[static_cast<std::size_t>(d)] =
        PlaySetupChoice("Play difficulty " + std::to_string(d), difficultyNames[static_cast<std::size_t>(d)], rule,
                        difficulty == d, open && profile->CanPlay(song.id, d), [this, d] { SelectPlayDifficulty(d); },
                        {0.045f, 0.42f - 0.102f * static_cast<float>(d), 0.91f, 0.094f});
  }
}

engine::Button* TikoGame::PlaySetupChoice(const std::string& name, const std::string& title,
                                          const std::string& explanation, bool selected, bool available,
                                          std::function<void()> choose, Box box) {
  // A choice that is selected but locked is not primary: it keeps the dark face, cannot be tapped
  // and reads "Gesperrt", since the prefix tests the lock before the selection.
  bool primary = selected && available;
  engine::Button* choice =
      ActionButton("", *playSetupSheet, std::move(choose), box.x, box.y, box.width, box.height, primary);
  choice->Owner().SetName(name);
  choice->SetInteractable(available);
  engine::RectTransform& rect = *engine::RectTransform::Of(choice->Owner());
  FinishPanel(rect, primary);
  choice->Owner().GetComponent<engine::Image>()->SetColor(primary ? gold : kChoiceFace);
  engine::Text* head = Copy(title, rect, 31, 0.045f, 0.49f, 0.91f, 0.42f, true, engine::TextAnchor::MiddleLeft);
  head->SetBestFit(true, 26, 31);
  head->SetColor(primary ? ink : cream);
  std::string prefix = !available ? "Gesperrt · " : (selected ? "✓ Ausgewählt · " : "");
  engine::Text* line =
      Copy(prefix + explanation, rect, 26, 0.045f, 0.055f, 0.91f, 0.43f, false, engine::TextAnchor::MiddleLeft);
  line->SetColor(primary ? ink : (available ? cream : muted));
  return choice;
}

// Moves the left edge of the texts from 0.045 to 0.17 and keeps their height, since the glyph
// takes the space from 0.035 to 0.135.
void TikoGame::ModeIcon(engine::Button* choice, const std::string& glyph) {
  if (choice == nullptr) return;
  for (engine::Text* text : choice->Owner().GetComponentsInChildren<engine::Text>(true)) {
    engine::RectTransform& rect = *engine::RectTransform::Of(text->Owner());
    rect.SetAnchorMin({0.17f, rect.AnchorMin().y});
  }
  // Reads the face colour that PlaySetupChoice set, so it has to run after that: ink on gold, gold
  // on the dark face.
  bool gilded = SameColour(choice->Owner().GetComponent<engine::Image>()->GetColor(), gold);
  Glyph(glyph, *engine::RectTransform::Of(choice->Owner()), gilded ? ink : gold, 0.035f, 0.22f, 0.1f, 0.56f);
}

// Repeats the conditions that make the button tappable, so a call from elsewhere cannot store a
// locked mode. The mode is stored before RefreshHero, which reads it from the profile for the
// record, the caption and the play button.
void TikoGame::SelectPlayMode(bool arcade) {
  const Song* song = HeroSong();
  if (song == nullptr || !SongOpen(*song) || (!arcade && !profile->CanPlayFull(song->id))) return;
  CancelPendingLaunch();
  profile->arcadeMode = arcade;
  // A change of mode drops this range, as a new song does; a change of difficulty keeps it.
  practiceFrom = practiceUntil = -1;
  RememberChoice();
  RefreshHero();
  BuildPlaySetupContent();
}

void TikoGame::SelectPlayDifficulty(std::int32_t level) {
  const Song* song = HeroSong();
  if (level < 0 || level > 3 || song == nullptr || !SongOpen(*song)) return;
  if ((level == 3 && !song->HasExtreme()) || !profile->CanPlay(song->id, level)) return;
  CancelPendingLaunch();
  difficulty = level;
  RememberChoice();
  RefreshHero();
  BuildPlaySetupContent();
}

std::string TikoGame::RadioModeLine() const {
  // The arena client carries no radio state yet, so no title is playing.
  return "Live-Radio rund um die Uhr · spiel mit, bis zum ersten Fehler.";
}

std::string TikoGame::GigModeLine() const {
  if (DailySongs().size() != 3) return "Drei freigespielte Songs laden · Setlist ansehen.";
  const Clock& clock = profile->TimeSource();
  // One booking per day key: once the day changes, the new key is not among the rewards yet, and
  // the line goes back to the waiting gig by itself.
  std::string booked = "v:gig:" + UtcDayKey(clock.UtcNow(), clock.Zone());
  if (std::find(profile->rewards.begin(), profile->rewards.end(), booked) != profile->rewards.end())
    return "✓ Heute gespielt · morgen wartet eine neue Setlist.";
  return "Heute: 3 Songs als Setlist · Tagesbonus wartet.";
}

// The index is taken as it is, so callers must pass a valid one. The origin is captured while
// songIndex still holds the old song; RefreshHero then finds a different id and does the full song
// work.
void TikoGame::SelectHomeSong(std::int32_t index) {
  CaptureSongOrigin();
  CancelPendingLaunch();
  downloadMessage.clear();
  songIndex = index;
  practiceFrom = practiceUntil = -1;
  RememberChoice();
  RefreshHero();
}

// Settles the carousel before reading the song, so the start applies to the final selection. A
// closed song leads to its gate, an open one with a playable choice starts, and otherwise the
// setup sheet opens for another choice.
void TikoGame::StartHomeSong() {
  if (heroCarousel != nullptr) heroCarousel->CompleteSelection();
  const Song* song = HeroSong();
  if (song == nullptr) return;
  if (!SongOpen(*song)) {
    RememberChoice();
    return SongGate(*song);
  }
  if (HomeSelectionAvailable(song)) return StartSelected(false, false);
  OpenPlaySetup();
}

}  // namespace tiko
