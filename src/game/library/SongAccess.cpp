// Whether a song is open, which difficulty and cut it may be played in, and what a start request
// does with it: start at once from installed files, download first, or show the song gate. The
// chapter rules that open songs by level live here too, since the unlock conditions read them.

#include <algorithm>
#include <cmath>

#include "base/NumberFormat.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {

namespace {

constexpr int kStarterGoals = 3;
constexpr int kMaxChapterGoals = 4;

}  // namespace

bool TikoGame::SongOpen(const Song& song) {
  if (profile->SongOpen(song.id)) return true;
  if (song.unlockLevel <= 0) return false;
  if (!ChapterProgressed(SongChapter(song)) || profile->Level() < song.unlockLevel) return false;
  // Unlocks only grow: the id stays in the profile even if the catalog later moves the song. The
  // save may come while a page is being built, so a failure is warned and never thrown.
  profile->openedSongs.push_back(song.id);
  SaveSettings();
  return true;
}

int TikoGame::SongChapter(const Song& song) { return std::max(song.chapter, 1); }

double TikoGame::ChapterThreshold(int chapter) { return chapter <= 1 ? 50 : chapter == 2 ? 60 : 70; }

int TikoGame::ChapterDone(int chapter) const {
  if (chapter <= 1) return profile->ChapterClears();
  double threshold = ChapterThreshold(chapter);
  return static_cast<int>(std::count_if(catalog.songs.begin(), catalog.songs.end(), [&](const Song& song) {
    return SongChapter(song) == chapter && profile->ChapterBest(song.id) >= threshold;
  }));
}

int TikoGame::ChapterGoals(int chapter) const {
  if (chapter <= 1) return kStarterGoals;
  auto songs = std::count_if(catalog.songs.begin(), catalog.songs.end(),
                             [&](const Song& song) { return SongChapter(song) == chapter; });
  return static_cast<int>(std::min<std::ptrdiff_t>(songs, kMaxChapterGoals));
}

int TikoGame::CatalogIndexOf(const std::string& id) const {
  for (std::size_t i = 0; i < catalog.songs.size(); ++i)
    if (catalog.songs[i].id == id) return static_cast<int>(i);
  return -1;
}

int TikoGame::ChapterGoalIndex(const Song& target) {
  if (profile->ChapterClears() <= 2) {
    for (std::string_view starter : TikoProfile::StarterSongs) {
      int index = CatalogIndexOf(std::string(starter));
      if (index < 0) continue;
      const Song& song = catalog.songs[static_cast<std::size_t>(index)];
      if (profile->ChapterBest(song.id) < ChapterThreshold(1) && SongOpen(song)) return index;
    }
  }
  for (int chapter = 2; chapter < SongChapter(target); ++chapter) {
    if (ChapterDone(chapter) >= ChapterGoals(chapter)) continue;
    for (std::size_t i = 0; i < catalog.songs.size(); ++i) {
      const Song& song = catalog.songs[i];
      if (SongChapter(song) == chapter && profile->ChapterBest(song.id) < ChapterThreshold(chapter) && SongOpen(song))
        return static_cast<int>(i);
    }
  }
  int lowest = -1;
  for (std::size_t i = 0; i < catalog.songs.size(); ++i) {
    const Song& song = catalog.songs[i];
    if (!SongOpen(song)) continue;
    if (lowest < 0 || profile->ChapterBest(song.id) < profile->ChapterBest(catalog.songs[lowest].id))
      lowest = static_cast<int>(i);
  }
  return lowest;
}

int TikoGame::AvailableDifficulty(const Song& song, int requested) const {
  int highest = song.HasExtreme() ? 3 : 2;
  for (int level = std::min(requested, highest); level >= 1; --level)
    if (profile->CanPlay(song.id, level)) return level;
  return 0;  // easy is always playable
}

int TikoGame::NextPlayableSongIndex() {
  auto n = static_cast<int>(catalog.songs.size());
  for (int i = 1; i < n; ++i) {
    int index = ((songIndex + i) % n + n) % n;
    if (SongOpen(catalog.songs[static_cast<std::size_t>(index)])) return index;
  }
  return -1;
}

bool TikoGame::StartsAtOnce(const Song& song) const {
  if (!SongReady(song)) return false;
  // The playable record of the same revision is the song itself: a built-in song carries no file
  // list to compare, yet plainly plays its own stems.
  const Song playable = PlayableSong(song);
  return playable.packageRevision == song.packageRevision || SameAudio(playable, song);
}

std::string TikoGame::HeroActionLabel(const Song& song) {
  if (!SongOpen(song)) {
    int goal = ChapterGoalIndex(song);
    if (goal >= 0) return "Gesperrt · Ziel: " + catalog.songs[static_cast<std::size_t>(goal)].title + "  ›";
    return "Gesperrt · Freischaltung ansehen";
  }
  if (!profile->arcadeMode && !profile->CanPlayFull(song.id)) return "Jetzt in Arcade freispielen";
  if (difficulty <= 0 || profile->CanPlay(song.id, difficulty))
    return StartsAtOnce(song) ? "SPIELEN" : "Song herunterladen";
  return "Jetzt auf " + difficultyNames[static_cast<std::size_t>(AvailableDifficulty(song, difficulty))] +
         " freispielen";
}

void TikoGame::CancelPendingLaunch() {
  launchId.reset();
  launchPending = false;
  ++launchToken;
}

void TikoGame::StartCatalogSong(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= catalog.songs.size()) return;
  CaptureSongOrigin();
  CancelPendingLaunch();
  if (heroCarousel != nullptr) heroCarousel->ResetSelection();
  songIndex = index;
  practiceFrom = practiceUntil = -1;
  const Song& song = catalog.songs[static_cast<std::size_t>(index)];
  if (SongOpen(song)) return RequestSelectedStart(false, false);
  RememberChoice();
  SongGate(song);
}

void TikoGame::RememberChoice() {
  if (const Song* song = SelectedSong()) profile->selectedSong = song->id;
  profile->selectedDifficulty = difficulty;
  SaveSettings();
}

void TikoGame::StartSelected(bool training, bool calibration) { RequestSelectedStart(training, calibration); }

void TikoGame::RequestSelectedStart(bool training, bool calibration) {
  if (SelectedSong() == nullptr) return;
  difficulty = LevelFor(SelectedSong(), difficulty);
  if (resultSavePending) return ResultSaveScreen(false);
  if (preparing || launchPending) return;
  // A swipe still springing lands first: the start is for the song it was heading for.
  CompleteHeroSelection();
  const Song* found = SelectedSong();
  if (found == nullptr) return;
  const Song song = *found;  // the catalog may be swapped while a start is pending
  if (!SongOpen(song)) {
    RememberChoice();
    return SongGate(song);
  }
  if (!training) {
    if (!profile->CanPlayFull(song.id)) profile->arcadeMode = true;
    difficulty = AvailableDifficulty(song, difficulty);
  }
  RememberChoice();
  // The hero shows the cut and level the start settled on while the run loads or the song downloads.
  if (shellPage == "home") RefreshHero();
  if (StartsAtOnce(song)) {
    downloadMessage = "";
    StartRoutine(Begin(training, calibration));
    return;
  }
  launchPending = true;
  launchId = song.id;
  downloadMessage = "";
  std::int32_t token = ++launchToken;
  StartRoutine(DownloadAndStart(song, difficulty, profile->arcadeMode, training, calibration, token));
}

}  // namespace tiko
