// The library-style pieces the progress page shares with the collection (copy, route buttons,
// calm row surfaces, the quiet button), a song's record line and the history page.

#include <algorithm>
#include <optional>

#include "base/NumberFormat.h"
#include "core/progression/Progression.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

namespace {

// Turns saved results into the short German lines of the song rows and the history page. For an
// open song, SongCardRecord lets BestCardRecord compare the records of both modes, and this struct
// carries the winner together with the difficulty and mode it was found under. A locked song gets
// its unlock condition instead, without a record lookup. ProgressHistory puts the mode overview
// above the stored runs and builds one row for each run it shows.
struct ChosenRecord {
  TikoRecord record;
  int difficulty = 0;
  bool arcade = false;
};

// A record with neither score nor accuracy is treated as not played. One with score 0 but 12.5 %
// accuracy still counts.
bool Counts(const TikoRecord& record) { return record.score > 0 || record.best_accuracy > 0; }

// The medal decides before the score: medal 2 with 900 points beats medal 1 with 2000. Equal medal
// and score do not beat, so the record found first stays.
bool Beats(const TikoRecord& later, const TikoRecord& chosen) {
  return later.medal > chosen.medal || (later.medal == chosen.medal && later.score > chosen.score);
}

// Walks difficulties 0 to 2 and asks for arcade before the full song. On a complete tie the lower
// difficulty wins, and arcade within the same difficulty.
std::optional<ChosenRecord> BestCardRecord(const TikoProfile& profile, const std::string& song) {
  std::optional<ChosenRecord> chosen;
  for (int difficulty = 0; difficulty < 3; ++difficulty)
    for (bool arcade : {true, false}) {
      std::optional<TikoRecord> record = profile.ModeBest(song, difficulty, arcade);
      if (!record || !Counts(*record)) continue;
      if (!chosen || Beats(*record, chosen->record)) chosen = ChosenRecord{*record, difficulty, arcade};
    }
  return chosen;
}

}  // namespace

std::string TikoGame::LockedSongContext(const Song& song) {
  if (song.unlockLevel <= 0) return "3 Start-Songs mit 50 % öffnen diesen Song";
  // Names the chapter before the song's own. The inner max lifts a missing chapter to 1 and the
  // outer one keeps the result at 1 or more: chapter 3 gives "02", chapters 1 and 0 give "01".
  int previous = std::max(1, std::max(song.chapter, 1) - 1);
  return "Ab Level " + std::to_string(song.unlockLevel) + " & Kapitel " +
         NumberFormat::Invariant().Format(previous, "00");
}

// Returns the main line and sets context on each path, so a caller can show both without checking.
// The profile must exist for an open song.
std::string TikoGame::SongCardRecord(const Song& song, std::string& context) {
  if (!SongOpen(song)) {
    context = LockedSongContext(song);
    return "Gesperrt · Noch nicht freigespielt";
  }
  std::optional<ChosenRecord> best = BestCardRecord(*profile, song.id);
  if (!best) {
    context = "Dein erster Rekord wartet";
    return "Noch kein Auftritt";
  }
  context = std::string(best->arcade ? "Arcade" : "Voller Song") + " · " +
            difficultyNames[static_cast<std::size_t>(best->difficulty)];
  const NumberFormat& german = NumberFormat::German();
  // Medal 0 has a result but no medal to name, so the neutral word takes its place.
  std::string medal = best->record.medal == 0 ? "Bestwert" : Progression::MedalName(best->record.medal);
  return medal + " · " + german.Format(best->record.score, "N0") + " Pkt. · " +
         german.Format(best->record.best_accuracy, "0.0") + " %";
}

// The catalog's title comes first, so a song renamed there shows its present name. A song no
// longer in the catalog shows the title stored with the run, and failing that its id.
std::string TikoGame::HistoryTitle(const TikoRun& run) const {
  for (const Song& song : catalog.songs)
    if (song.id == run.song) return song.title;
  return run.title.empty() ? run.song : run.title;
}

void TikoGame::HistoryRow(engine::RectTransform& list, const TikoRun& run) {
  engine::RectTransform* row = Row(list, "Letzter Durchlauf", 145);
  CalmLibrarySurface(*row, false);
  bool radio = run.song == "live-radio";
  // The stored difficulty is limited before it indexes the names: a 7 reads the entry of 3, and a
  // negative number that of 0.
  std::string line =
      HistoryTitle(run) + " · " + difficultyNames[static_cast<std::size_t>(std::clamp(run.difficulty, 0, 3))];
  if (radio && run.radioSeconds > 0) line += " · " + Duration(run.radioSeconds);
  LibraryCopy(line, *row, 28, 0.05f, 0.52f, 0.9f, 0.4f, true);
  // A radio run shows the V it earned where other runs show their medal.
  std::string gain = radio ? "+" + std::to_string(run.vEarned) + " V" : Progression::MedalName(run.medal);
  engine::Text* second = LibraryCopy(
      NumberFormat::German().Format(run.accuracy, "0.0") + " % · " + gain + " · +" + std::to_string(run.xp) + " XP",
      *row, 24, 0.05f, 0.1f, 0.9f, 0.38f, false);
  second->SetColor(gold);
}

void TikoGame::ProgressHistory() {
  StopGameplay();
  engine::RectTransform* body = Shell("Dein Verlauf", "progress-history", false);
  if (body == nullptr) return;
  engine::RectTransform* list = Scroller(*body, 0.105f, 0.87f);
  BuildModeOverview(*list);
  // At most 30 rows are built, taken from the front of runs in stored order: 12 runs give 12 rows,
  // 200 give 30.
  std::size_t shown = std::min<std::size_t>(profile->runs.size(), 30);
  for (std::size_t i = 0; i < shown; ++i) HistoryRow(*list, profile->runs[i]);
  ActionButton(
      "Zurück zum Fortschritt", *body, [this] { ProgressScreen(); }, 0, 0.025f, 1, 0.065f, true);
}

}  // namespace tiko
