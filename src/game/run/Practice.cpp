// Practice: the page where a slice and its tempo and mix are chosen, the settings the run start
// reads, the review that compares attempts at the same slice while the app runs, and the lines
// and buttons of a training result. The slice itself is cut by the run start; the tempo reaches
// the audio only as the clock's playback rate at that start.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "base/NumberFormat.h"
#include "core/practice/PracticeWindow.h"
#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// One tempo choice: the playback rate, the button's visible text and the object name given to that
// button.
struct Step {
  float value;
  const char* label;
  const char* name;
};
// The same three rates are the ones SetPracticeTempo and CyclePracticeTempo produce. Their
// thresholds 0.85 and 0.95 lie halfway between neighbours here, so a changed rate needs changed
// thresholds too.
constexpr Step kTempos[] = {{0.8f, "80 % Tempo", "Practice tempo 80"},
                            {0.9f, "90 % Tempo", "Practice tempo 90"},
                            {1.0f, "100 % Original", "Practice tempo 100"}};
// The position in this list is the bookMix value, 0 to 2. PracticeReceipt spells out entries 1 and
// 2 again, so a renamed mix must be changed there as well.
constexpr const char* kMixes[] = {"Voller Mix", "Drums-Fokus", "Musikbett"};
// Length in seconds of the window the map shows while no slice has been chosen.
constexpr double kQuickSeconds = 30;
// A spot picked on the map starts no later than kMapLead seconds before the song's end, and its
// slice runs for at most kMapSlice seconds.
constexpr double kMapLead = 8, kMapSlice = 25;
constexpr int kMapBins = 72;

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which the bytes of a UTF-8 umlaut can be where char is signed. In the default C
// locale such letters stay as they are.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Rounds before the cast, because a float product can land just under a whole number and
// truncation would then show one percent too little.
std::string Percent(float tempo) { return std::to_string(static_cast<int>(std::nearbyint(tempo * 100))); }

}  // namespace

// Stores the slice unchecked. The pair -1, -1 means that no slice is chosen; BuildPracticeMap
// accepts a pair as a choice when the start is not negative and lies before the end.
void TikoGame::SelectPractice(double start, double end) {
  practiceFrom = start;
  practiceUntil = end;
}

// Snaps to the nearest step, so 0.87 becomes 0.9 and 0.97 becomes 1.0. Values outside the range
// end at 0.8 or 1.0.
void TikoGame::SetPracticeTempo(float tempo) { practiceTempo = tempo < 0.85f ? 0.8f : tempo < 0.95f ? 0.9f : 1.0f; }

// Goes round 1.0, 0.8, 0.9 and back to 1.0. Comparing with the midpoints avoids testing floats for
// equality. The tempo is set before refresh runs, so a rebuilt page shows the new one; an empty
// refresh is allowed.
void TikoGame::CyclePracticeTempo(const std::function<void()>& refresh) {
  practiceTempo = practiceTempo > 0.95f ? 0.8f : practiceTempo < 0.85f ? 0.9f : 1.0f;
  if (refresh) refresh();
}

// Clamps first, so the stored index fits kMixes, and passes that same value to the audio clock at
// once. The clock must exist by then.
void TikoGame::SetBookMix(std::int32_t mix) {
  bookMix = std::clamp(mix, 0, 2);
  audioClock->SetMonitorMix(bookMix);
}

// Turns a picked second into a slice inside the song. With a span of 180, a pick at 60 gives 60 to
// 85, and a pick at 178 is pulled back to 172 and gives 172 to 180. A song shorter than kMapLead
// gives 0 to its end.
std::pair<double, double> TikoGame::PracticeMapSelection(double second, double span) {
  double start = std::max(0.0, std::min(second, std::max(0.0, span - kMapLead)));
  return {start, std::min(span, start + kMapSlice)};
}

// Counts through a PracticeWindow instead of comparing note times here, so the number on a
// section's row follows the window's own rule for notes at the edges.
std::int32_t TikoGame::CountSection(const ChartData& data, const SongSection& section) {
  return static_cast<std::int32_t>(PracticeWindow(data, section.start, section.end).Notes().size());
}

// The slice must be stored before the start is requested, because the request carries no slice of
// its own. ApplyPracticeToSong makes the same request with false as its first argument.
void TikoGame::PracticeAndStart(double start, double end) {
  SelectPractice(start, end);
  RequestSelectedStart(true, false);
}

// Builds the whole page anew on each call, which is also how a tempo or mix tap updates the
// highlighted buttons.
void TikoGame::PracticeScreen() {
  const Song* found = SelectedSong();
  if (found == nullptr) return;
  // A copy, so the rest of the page does not depend on the pointer staying valid while other
  // methods run.
  const Song song = *found;
  // A true result ends the page here, before the preview is stopped or a chart is read.
  if (ShowGateOrPackage(song)) return;
  if (songPreview != nullptr) songPreview->Stop(true);
  engine::RectTransform& page = *Shell("Finde deinen Flow", "practice", false);
  // The level is written back to the shared field, so the chart read below, the caption and a
  // later start agree on it.
  difficulty = LevelFor(&song, difficulty);
  ChartData data;
  try {
    data = ReadChart(song, difficulty);
  } catch (const std::exception& error) {
    // The page says why there is nothing to practise, without a map or sections.
    Copy(error.what(), page, 26, 0, 0.7f, 1, 0.1f, false, engine::TextAnchor::MiddleCenter)->SetColor(muted);
    ActionButton(
        "Zurück zum Song", page, [this] { MainMenu(); }, 0, 0.025f, 1, 0.065f, false);
    return;
  }
  // The clamp guards the array index alone; the difficulty field itself keeps its value.
  std::string level = difficultyNames[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))];
  Copy(song.title + " · " + level + " · " + ModeName(), page, 30, 0, 0.842f, 1, 0.05f, true,
       engine::TextAnchor::MiddleLeft);
  Copy("PARTITUR · " + Upper(level) + " · STELLE ANTIPPEN ODER PASSAGE WÄHLEN", page, 20, 0, 0.798f, 1, 0.034f, true,
       engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  BuildPracticeMap(page, data, song);
  Copy("Höhe: Notendichte · obere Striche: Doppelanschläge · helle Striche: Halten", page, 19, 0, 0.642f, 1, 0.032f,
       false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  engine::RectTransform& list = *Scroller(page, 0.11f, 0.632f);
  // Choosing a tempo or mix calls this method again, and the chart is read again with it.
  BuildPracticeTempoRow(list, [this] { PracticeScreen(); });
  engine::RectTransform* quick = Row(list, "Kurzübung", 150);
  Copy("30 Sekunden im Song", *quick, 32, 0.055f, 0.48f, 0.89f, 0.36f, true, engine::TextAnchor::MiddleLeft);
  Copy("Direkt in den bekannten Übungsabschnitt", *quick, 26, 0.055f, 0.12f, 0.89f, 0.28f, false,
       engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  // The negative pair clears an earlier choice, so the quick exercise does not repeat the last
  // section or map spot.
  MakeRowTap(*quick, [this] { PracticeAndStart(-1, -1); });
  // A chart without sections yields an empty list and therefore no section rows. The value_or
  // result is a temporary copy that lives until the loop ends.
  for (const SongSection& section : data.sections.value_or(std::vector<SongSection>{})) {
    std::string title(TextOf(section.title));
    engine::RectTransform* row = Row(list, title, 160);
    Copy(title, *row, 33, 0.055f, 0.51f, 0.89f, 0.33f, true, engine::TextAnchor::MiddleLeft);
    Copy(Duration(section.start) + " – " + Duration(section.end) + "  ·  " +
             std::to_string(CountSection(data, section)) + " Noten",
         *row, 25, 0.055f, 0.13f, 0.89f, 0.3f, false, engine::TextAnchor::MiddleLeft)
        ->SetColor(muted);
    // The two times are captured by value, because the section belongs to the temporary list and
    // is gone when the row is tapped.
    MakeRowTap(*row, [this, from = section.start, to = section.end] { PracticeAndStart(from, to); });
  }
  ActionButton(
      "Zurück zum Song", page, [this] { MainMenu(); }, 0, 0.025f, 1, 0.065f, false);
}

// Adds a new Button component on each call, so call it once per row.
void TikoGame::MakeRowTap(engine::RectTransform& row, std::function<void()> action) {
  auto* button = row.Owner().AddComponent<engine::Button>();
  button->onClick.Subscribe(std::move(action));
}

// The rhythm map: the chart's density, chords and holds with the chosen slice as its window. The
// finger picks the spot (the window follows it along a drag); lifting it starts the training run.
void TikoGame::BuildPracticeMap(engine::RectTransform& page, const ChartData& data, const Song& song) {
  // At least one second, so an empty or zero-length chart does not give the map a zero span.
  double span = std::max(1.0, data.duration);
  bool chosen = practiceFrom >= 0 && practiceFrom < practiceUntil;
  double from = chosen ? practiceFrom : song.practiceStart;
  // The default window is cut at the song's end: a practiceStart of 150 in a song of 170 seconds
  // shows 150 to 170.
  double to = chosen ? practiceUntil : std::min(span, song.practiceStart + kQuickSeconds);
  engine::Object* object = engine::Object::Create("Practice rhythm map", &page.Owner());
  Anchor(*engine::RectTransform::Of(*object), 0, 0.682f, 1, 0.79f);
  TikoSongMap* map = object->AddComponent<TikoSongMap>();
  // Kept as a member so that the Seek callback can reach the map and test that it is still there.
  practiceWaveMap = map;
  map->ShowPlayhead = false;
  map->WindowStart = from;
  map->WindowEnd = to;
  map->SetChart(data, 0, span, kMapBins);
  // Each call stores the slice first and then moves the visible window to the same bounds, so what
  // is drawn is what a release will start. The span is captured by value because the chart data
  // may be gone by then.
  map->Seek = [this, span](double second) {
    auto [start, end] = PracticeMapSelection(second, span);
    SelectPractice(start, end);
    if (practiceWaveMap) {
      practiceWaveMap->WindowStart = start;
      practiceWaveMap->WindowEnd = end;
      practiceWaveMap->SetVerticesDirty();
    }
  };
  // Reads the members when the finger lifts, not when the page is built, and so takes the slice
  // from the latest Seek.
  map->Released = [this] { PracticeAndStart(practiceFrom, practiceUntil); };
}

// Adds the tempo and mix rows to the list. The buttons keep their own copies of refresh, since the
// reference passed in need not outlive this call.
void TikoGame::BuildPracticeTempoRow(engine::RectTransform& list, const std::function<void()>& refresh) {
  auto row = [&](const std::string& name, float height, const std::string& caption) {
    engine::RectTransform* r = Row(list, name, height);
    Copy(caption, *r, 20, 0.055f, 0.68f, 0.89f, 0.22f, true, engine::TextAnchor::MiddleLeft)->SetColor(gold);
    return r;
  };
  // Places a button in one of three columns. The left edges are 0.055, 0.36 and 0.665, and with a
  // width of 0.28 the last one ends at 0.945, which matches the caption's right edge.
  auto choice = [&](engine::RectTransform& r, int i, const std::string& label, const std::string& name, bool on,
                    std::function<void()> pick) {
    engine::Button* b =
        ActionButton(label, r, std::move(pick), 0.055f + 0.305f * static_cast<float>(i), 0.14f, 0.28f, 0.48f, on);
    b->Owner().SetName(name);
    if (auto* text = b->Owner().GetComponentInChildren<engine::Text>(true)) {
      text->SetFontSize(20);
      text->SetBestFit(true, 15, 20);
    }
  };
  engine::RectTransform* tempo = row("Tempo-Lupe", 134, "TEMPO-LUPE · ÜBUNGSGESCHWINDIGKEIT");
  tempo->Owner().SetName("Practice tempo row");
  for (int i = 0; i < 3; ++i) {
    const Step& s = kTempos[i];
    // The steps are 0.1 apart, so a tolerance of 0.03 can light one button at most while absorbing
    // float error.
    choice(*tempo, i, s.label, s.name, std::fabs(practiceTempo - s.value) < 0.03f, [this, s, refresh] {
      SetPracticeTempo(s.value);
      if (refresh) refresh();
    });
  }
  engine::RectTransform* mix = row("Practice studio mix row", 124, "STUDIO-MONITOR · MIX-FOKUS BEIM ÜBEN");
  for (int i = 0; i < 3; ++i) {
    choice(*mix, i, kMixes[i], "Practice mix " + std::to_string(i), bookMix == i, [this, i, refresh] {
      SetBookMix(i);
      if (refresh) refresh();
    });
  }
}

// Prepares the review for the run about to be played. Old results are cleared before the early
// return, so a calibration, an intro or a run without a window leaves an empty key and
// CompletePracticeReview then records nothing. Past that return, chart and profile must be set.
void TikoGame::BindPracticeReview(const Song& song, const PracticeWindow* window) {
  practiceReview.reset();
  practiceKey.clear();
  if (window == nullptr || calibrationRun || introRun) return;
  // Attempts belong to one profile. After a switch the ledger starts empty, so the new profile is
  // not compared with the old one's runs.
  if (practiceOwner != profile) {
    practiceLedger = PracticeLedger{};
    practiceOwner = profile;
  }
  practiceNoteStart = window->NoteStart();
  practiceNoteEnd = window->NoteEnd();
  // Attempts are compared when these parts agree. Another difficulty, chart revision or mode, or a
  // slice with other note bounds, therefore begins its own count of attempts.
  practiceKey = PracticeLedger::Key(song.id, song.recordingId, TextOf(chart->chart_revision), difficulty,
                                    profile->arcadeMode, chart->source_start, window->NoteStart(), window->NoteEnd(),
                                    static_cast<int>(window->Notes().size()));
}

// Needs the key from BindPracticeReview and a finished lastRun; otherwise the review stays unset
// and the texts below fall back to their plain forms.
void TikoGame::CompletePracticeReview() {
  if (!practice || calibrationRun || introRun || practiceKey.empty() || !lastRun) return;
  const TikoRun& run = *lastRun;
  // The last value is the number of judged notes: 10 perfectPlus, 20 perfect, 5 good and 3 misses
  // give 38.
  PracticeAttempt attempt{run.accuracy, run.misses, run.combo, run.perfectPlus + run.perfect + run.good + run.misses};
  practiceReview = practiceLedger.Record(practiceKey, attempt);
}

// Picks one sentence, best news first. Going from 5 misses to 3 reports two fewer even if accuracy
// fell. Without a review the timing summary stands in, and a first attempt has nothing to compare
// with.
std::string TikoGame::PracticeInsight() const {
  if (!practiceReview) return TimingSummary();
  const PracticeReview& review = *practiceReview;
  std::string head = "Versuch " + std::to_string(review.Number) + " · ";
  if (!review.Previous) return head + "dein Ausgangspunkt für diese Passage";
  const PracticeAttempt &cur = review.Current, &prev = *review.Previous;
  int fewer = prev.Misses - cur.Misses;
  double gain = cur.Accuracy - prev.Accuracy;
  if (fewer > 0)
    return head + std::to_string(fewer) + (fewer == 1 ? " verpasste Note weniger" : " verpasste Noten weniger");
  // The limit of 0.05 matches the single decimal shown: a smaller gain would be printed as zero.
  if (gain >= 0.05)
    return head + "+" + NumberFormat::German().Format(gain, "0.0") + " Prozentpunkte zum vorigen Versuch";
  // Reached when misses did not drop and accuracy did not clearly rise, so a clean run is still
  // praised when its accuracy slipped.
  if (cur.Misses == 0) return head + "alle Noten getroffen";
  if (std::fabs(gain) < 0.05) return head + "auf deinem vorigen Niveau";
  // Here gain is at most -0.05. The part after the semicolon formats negatives with a true minus
  // sign; the escape takes exactly four hex digits, so the 0 after it belongs to the number
  // pattern.
  return head + NumberFormat::German().Format(gain, "+0.0;\u22120.0") + " Prozentpunkte zum vorigen Versuch";
}

// Full tempo and mix 0 add nothing to the line. With a review, the passage shown runs between the
// note bounds stored by BindPracticeReview, which need not equal the chosen start and end.
std::string TikoGame::PracticeReceipt() const {
  std::string tempo = practiceTempo < 0.99f ? " · " + Percent(practiceTempo) + " % Tempo" : "";
  std::string mix = bookMix == 1 ? " · Drums-Fokus" : bookMix == 2 ? " · Musikbett" : "";
  if (!practiceReview) return "Training" + tempo + mix + " verändert weder XP noch Rekorde.";
  const PracticeReview& review = *practiceReview;
  return "Passage " + Duration(practiceNoteStart) + " – " + Duration(practiceNoteEnd) + tempo + mix + " · Versuch " +
         std::to_string(review.Number) +
         "\nSitzungsbestwert: " + NumberFormat::German().Format(review.Best.Accuracy, "0.0") + " % · Kombo " +
         std::to_string(review.Best.Combo) + "\nÜben ist kostenlos · ohne XP, V oder Rekordänderung";
}

// Lays three buttons side by side under a training result, with gaps of 0.015 between them. In the
// helper, a least size of 0 leaves best fit untouched.
void TikoGame::BuildPracticeNext(engine::RectTransform& body) {
  auto sized = [](engine::Button* b, const char* name, int size, int least) {
    b->Owner().SetName(name);
    if (auto* text = b->Owner().GetComponentInChildren<engine::Text>(true)) {
      text->SetFontSize(size);
      if (least > 0) text->SetBestFit(true, least, size);
    }
  };
  sized(ActionButton(
            "Wiederholen", body, [this] { RetryResult(); }, 0, 0.065f, 0.36f, 0.06f, true),
        "Result retry", 22, 0);
  // Changes the tempo for the next attempt and rebuilds the result page, which renews this label.
  // The button is highlighted while the tempo is below full.
  sized(ActionButton(
            Percent(practiceTempo) + " % Tempo ›", body, [this] { CyclePracticeTempo([this] { ResultScreen(); }); },
            0.375f, 0.065f, 0.24f, 0.06f, practiceTempo < 0.99f),
        "Practice tempo cycle", 19, 15);
  const Song* song = SelectedSong();
  // The label promises the full song under the same ownership test that ApplyPracticeToSong
  // repeats when tapped.
  bool full = !profile->arcadeMode && song != nullptr && profile->CanPlayFull(song->id);
  sized(ActionButton(
            full ? "Vollen Song spielen" : "Arcade spielen", body, [this] { ApplyPracticeToSong(); }, 0.63f, 0.065f,
            0.37f, 0.06f, false),
        "Apply practice to song", 21, 16);
}

// Leaves training for a normal start. Tempo, slice and mix go back to their defaults before the
// request, or the practice settings would carry over into the song.
void TikoGame::ApplyPracticeToSong() {
  if (!practice || calibrationRun) return;
  practiceTempo = 1;
  practiceFrom = practiceUntil = -1;
  SetBookMix(0);
  const Song* song = SelectedSong();
  // Without a song or the right to play it in full, the start falls back to arcade. This changes
  // the profile's own field, so the mode outlasts this one start.
  if (song == nullptr || !profile->CanPlayFull(song->id)) profile->arcadeMode = true;
  RequestSelectedStart(false, false);
}

// Goal kinds not listed here share the default label about setting a personal best.
std::string TikoGame::ReplayFocusLabel(PlayerGoalKind goal) {
  switch (goal) {
    case PlayerGoalKind::FullSong:
      return "Vollen Song freispielen";
    case PlayerGoalKind::Normal:
      return "Normal freispielen";
    case PlayerGoalKind::Hard:
      return "Schwer freispielen";
    case PlayerGoalKind::Gold:
      return "Gold holen · noch einmal";
    case PlayerGoalKind::Diamond:
      return "Diamant holen · noch einmal";
    default:
      return "Meine Bestmarke setzen";
  }
}

// Gives encore runs their own record by inserting a part before the suffix: a key ending in
// :score-5 then ends in :encore:score-5. If ScoreKey stopped ending that way, encores would share
// the plain key without any error.
std::string TikoGame::GoalRecordKey(const Song& song) {
  std::string key = ScoreKey(song.id, difficulty);
  const std::string plain = ":score-5";
  if (encoreActive && key.ends_with(plain)) key.replace(key.size() - plain.size(), plain.size(), ":encore:score-5");
  return key;
}

}  // namespace tiko
