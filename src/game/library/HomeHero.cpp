// The hero refresh: brings the home page's covers, texts and buttons up to the selected song,
// mode and difficulty; the expensive work (covers, stage artwork, beats, preview) only runs when
// the song itself changed.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/Json.h"
#include "base/Log.h"
#include "base/NumberFormat.h"
#include "core/progression/Progression.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoDownloadButton.h"
#include "game/library/TikoHeroCaptionMotion.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/library/TikoPreview.h"
#include "game/results/ResultTexts.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoGraphics.h"
#include "profile/TikoProfile.h"

namespace tiko {

namespace {

constexpr engine::Color kOpenTint{1, 0.9f, 0.76f, 1};
constexpr engine::Color kLockedTint{0.62f, 0.57f, 0.5f, 1};
constexpr const char* kLockedSelection = "Diese Auswahl ist hier noch gesperrt. Tippe auf die Spielauswahl.";
constexpr const char* kSlides = "Neu: Gleitnoten · halten und dem Band folgen";
constexpr const char* kSmallNotes = "Neu: kleine Tasten · kurz hintereinander zweimal tippen";

// The preview's beat times as the resource stores them.
struct PreviewBeatData {
  std::vector<double> beats;
  template <class F>
  void Fields(F& f) {
    f("beats", beats);
  }
};

}  // namespace

// SelectHomeSong, SelectPlayMode and SelectPlayDifficulty come here after storing their change, so
// everything is read afresh from the profile and the selection. Without a carousel nothing is
// refreshed; without a song only the level and currency labels are.
void TikoGame::RefreshHero() {
  if (heroCarousel == nullptr) return;
  if (heroLevelLabel != nullptr) heroLevelLabel->SetText("LVL " + std::to_string(profile->Level()));
  if (currencyHeader != nullptr) currencyHeader->SetText("V " + std::to_string(profile->vBalance));
  const Song* song = HeroSong();
  if (song == nullptr) return;
  // Compared by id, so a change of mode or difficulty leaves the preview and the menu beats alone.
  // The new id is stored before the song work starts; a second refresh of the same song then
  // counts as unchanged.
  bool changed = heroSongId != song->id;
  heroSongId = song->id;
  if (changed) RefreshHeroSong(*song);
  TikoAlbumDisplay::SetRoomVariant(profile->ActiveRoom());
  int count = static_cast<int>(catalog.songs.size());
  std::array<std::shared_ptr<engine::Texture>, 3> covers;
  for (int step = -1; step <= 1; ++step) {
    auto card = static_cast<std::size_t>(step + 1);
    int index = CardSongIndex(songIndex, step, count);
    // Steps -1, 0 and 1 fill slots 0, 1 and 2. A slot stays null when its image is missing or the
    // index is negative, and the bind loop below relies on that: a cover that is set proves that
    // its image exists.
    if (heroArt[card] != nullptr && index >= 0)
      covers[card] = SongArtwork(catalog.songs[static_cast<std::size_t>(index)]);
  }
  TikoAlbumDisplay::FollowCovers(heroArt, covers);
  for (std::size_t card = 0; card < covers.size(); ++card)
    if (covers[card]) TikoAlbumDisplay::Bind(*heroArt[card], covers[card], reducedEffects(), card == 1);
  bool open = SongOpen(*song);
  bool available = HomeSelectionAvailable(song);
  if (homeLinksButton != nullptr) Anchor(*homeLinksButton, 0.015f, 0.08f, 0.82f, 0.92f);
  if (heroArt[1] != nullptr) heroArt[1]->SetColor(open ? kOpenTint : kLockedTint);
  if (heroCoverLock != nullptr) heroCoverLock->Owner().SetActive(!open);
  if (heroCoverLockSub != nullptr) heroCoverLockSub->SetText(HeroLockLine(*song));
  heroTitle->SetText(song->title);
  heroRecord->SetText(HeroRecordText());
  heroRecord->SetColor(muted);
  if (heroHeart != nullptr) heroHeart->SetColor(profile->Favourite(song->id) ? gold : cream);
  // Three cases: a locked song shows its goal, an open song with a playable choice shows a hint
  // about a new kind of note or nothing, and an open song whose mode or difficulty is still locked
  // points to the selection.
  if (!open)
    heroGoal->SetText(SongGoal(*song));
  else
    heroGoal->SetText(available ? NewNoteKinds(*song).value_or("") : kLockedSelection);
  UpdateHomeRadioTeaser();
  if (homePractice != nullptr) homePractice->SetInteractable(open);
  RefreshHeroPlay(*song, open, available);
  RefreshPlaySetupSummary();
  // Comes last, when the texts above already belong to the new song.
  if (changed && heroCaption != nullptr) heroCaption->Reveal();
}

void TikoGame::RefreshHeroSong(const Song& song) {
  int count = static_cast<int>(catalog.songs.size());
  for (int step = -1; step <= 1; ++step) {
    engine::RawImage* image = heroArt[static_cast<std::size_t>(step + 1)];
    int index = CardSongIndex(songIndex, step, count);
    if (image != nullptr && index >= 0) BindSongArtwork(*image, catalog.songs[static_cast<std::size_t>(index)]);
  }
  heroCarousel->ResetSelection();
  if (stage != nullptr) {
    stage->SetArtwork(SongArtwork(song), song.accent);
    stage->SetMenuBeats(MenuBeats(song));
  }
  if (songPreview == nullptr) return;
  // Configured before playing, and also when previews are off, so the player has the current
  // switch and volume in either case.
  songPreview->Configure(profile->previews, profile->previewVolume);
  PlaySongPreview(song);
  if (!profile->previews) return;
  // The following song is warmed before the preceding one. A neighbour without a built-in clip
  // gives an empty path and is skipped, even where PlaySongPreview could play it by web id.
  for (int step : {1, -1}) {
    const Song& neighbour = catalog.songs[static_cast<std::size_t>(CardSongIndex(songIndex, step, count))];
    if (std::string path = PreviewResource(neighbour); !path.empty()) songPreview->Warm(path);
  }
}

void TikoGame::RefreshHeroPlay(const Song& song, bool open, bool available) {
  if (heroPlay == nullptr) return;
  auto* bound = heroPlay->Owner().GetComponent<TikoDownloadButton>();
  // False only for an open song whose mode or difficulty is locked. A closed song keeps the button
  // active, since StartHomeSong leads from it to the song gate.
  bool active = !open || available;
  if (bound != nullptr) {
    bound->SongId = song.id;
    bound->SetEnabled(active);
  }
  UpdateAccessButtons();
  // Comes after UpdateAccessButtons so that this caption and state have the last word: the
  // download component is off, yet the button itself can still be tapped to change the choice.
  if (!active && bound != nullptr) {
    bound->Show("Auswahl ändern", 0, false, false, SongReady(song));
    heroPlay->SetInteractable(true);
  }
  // The download button writes its own 35 at its next refresh; a locked choice keeps 28.
  CaptionSize(*heroPlay, available && open ? 36 : 28);
}

// An unlock level of 0 or less means that the song opens through the start songs instead.
// Otherwise the line names the chapter before the song's own, but at least 1: chapter 3 gives 2,
// chapter 1 stays 1.
std::string TikoGame::HeroLockLine(const Song& song) const {
  if (song.unlockLevel <= 0) return "3 Start-Songs mit 50 % öffnen diesen Song";
  int chapter = std::max(1, song.chapter - 1);
  return "Ab Level " + std::to_string(song.unlockLevel) + " & Kapitel " +
         NumberFormat::Invariant().Format(chapter, "00");
}

std::string TikoGame::HeroRecordText() {
  const Song* song = HeroSong();
  if (song == nullptr) return "";
  if (!SongOpen(*song)) return "Gesperrt · " + SongGoal(*song);
  std::optional<TikoRecord> best = profile->ModeBest(song->id, difficulty, profile->arcadeMode);
  if (!best || (best->score <= 0 && best->best_accuracy <= 0)) return "Dein erster Durchlauf wartet";
  std::string medal = best->medal > 0 ? Progression::MedalName(best->medal) : "Bestwert";
  return medal + " · " + results::Grouped(best->score) + " Punkte · " + results::OneDecimal(best->best_accuracy) + " %";
}

// Works on the revision text: it must contain "-stem-", and one ending in "-stem-1" is left out
// while "-stem-11" passes. Level 0 gives no hint. From level 2 the small notes come first, then
// the slides once seenSmall is set; level 1 only gets the slides.
std::optional<std::string> TikoGame::NewNoteKinds(const Song& song) const {
  int level = LevelFor(&song, difficulty);
  std::optional<std::string> revision = song.Revision(level, profile->arcadeMode);
  if (!revision || revision->find("-stem-") == std::string::npos) return std::nullopt;
  if (revision->ends_with("-stem-1") || level == 0) return std::nullopt;
  if (level >= 2 && !profile->seenSmall) return kSmallNotes;
  if (!profile->seenSlides) return kSlides;
  return std::nullopt;
}

std::string TikoGame::HomeSetupCaption() const {
  const Song* song = HeroSong();
  std::string mode = profile->arcadeMode ? "Arcade" : "Voller Song";
  std::string level = difficultyNames[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))];
  double seconds = song == nullptr ? 0 : (profile->arcadeMode ? song->PlayDuration() : song->duration);
  return mode + " · " + level + " · " + Duration(seconds) + "  ›";
}

void TikoGame::RefreshPlaySetupSummary() {
  if (homeSetup == nullptr) return;
  if (auto* caption = homeSetup->Owner().GetComponentInChildren<engine::Text>(true))
    caption->SetText(HomeSetupCaption());
}

// Height of one bar, between 0.14 and 0.88. Samples 0.2 and 0.6 differ by 0.4, so they are
// stretched to 0.16 and 1 and end near 0.20 and 0.88; an even row of 0.5 is not stretched and ends
// near 0.50. No waveform gives 0.35.
float TikoGame::NormalizedWaveBar(const std::vector<float>* waveform, int index) {
  if (waveform == nullptr || waveform->empty()) return 0.35f;
  // A sample beyond the float range reads as silence.
  auto sample = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  float lo = 1, hi = 0;
  for (float v : *waveform) {
    lo = std::min(lo, sample(v));
    hi = std::max(hi, sample(v));
  }
  int last = static_cast<int>(waveform->size()) - 1;
  float v = sample((*waveform)[static_cast<std::size_t>(std::clamp(index, 0, last))]);
  // Below this spread, stretching would blow small differences up to full height, and equal
  // samples would divide by zero.
  if (hi - lo > 0.08f)
    v = 0.16f + 0.84f * std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
  else
    v = std::clamp(v, 0.2f, 0.95f);
  return std::clamp(std::pow(v, 0.82f) * 0.88f, 0.14f, 0.88f);
}

// Null means no beats, for a missing resource as well as for one that cannot be read; only the
// latter is logged.
std::shared_ptr<const std::vector<double>> TikoGame::MenuBeats(const Song& song) const {
  std::optional<std::string> text = engine::Resources::LoadText("Tiko/PreviewBeats/" + song.id);
  if (!text) return nullptr;
  try {
    return std::make_shared<const std::vector<double>>(JsonRead<PreviewBeatData>(*text).beats);
  } catch (const std::exception& error) {
    LogFailure("Tiko/PreviewBeats/" + song.id, error);
    return nullptr;
  }
}

}  // namespace tiko
