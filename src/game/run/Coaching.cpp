// Coaching: how the run went section by section, and its page ("Dein Flow im Song") that points
// at the passage most worth practising, with one row per section and the run's timing.

#include <algorithm>
#include <cmath>

#include "base/NumberFormat.h"
#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using Selection = TikoGame::CoachSelection;

// All in seconds. kPassage is the length of the opening passage that CoachDetail falls back on
// when the run offers nothing better.
constexpr double kPassage = 24, kPick = 20, kPickLead = 4;
constexpr int kMapBins = 96;

std::string Span(double start, double end) { return TikoGame::Duration(start) + " – " + TikoGame::Duration(end); }

// Used for the first label and again after each touch on the map, so both have the same wording.
std::string PracticeButtonText(const Selection& s) {
  return "▶ Stelle gezielt üben: " + s.title + " (" + Span(s.start, s.end) + ")  ›";
}

std::string SectionHint(const SectionResult& r) {
  if (r.misses == 0 && r.Accuracy() >= 95) return "Sicher im Flow · Zum Wiederholen tippen";
  // One side must lead by more than two hits before the hint names a direction. With 5 early and 2
  // late, 4 < 5 holds and the hint says early; with 5 early and 3 late it stays neutral.
  if (r.late + 2 < r.early) return "Treffer eher früh · Passage üben  ›";
  if (r.early + 2 < r.late) return "Treffer eher spät · Passage üben  ›";
  return "Passage üben  ›";
}

// What a touch at second s of the coaching map selects: the coached section under it, else 20 s
// from 4 s before it, kept inside the song.
Selection CoachPick(const std::vector<SectionResult>& sections, double s, double duration) {
  // Both ends count as inside, so a touch on the border shared by two sections selects the one
  // that comes first in the list.
  auto hit = std::find_if(sections.begin(), sections.end(),
                          [s](const SectionResult& r) { return r.start <= s && s <= r.end; });
  if (hit != sections.end()) return {hit->start, hit->end, hit->title};
  // In a song of 180 s, a touch at 100 selects 96 to 116, one at 178 selects 160 to 180 and one at
  // 2 selects 0 to 20. The maximum is applied last because duration - kPick is negative for songs
  // under 20 s; a song of 15 s gives 0 to 15.
  double from = std::max(0.0, std::min(duration - kPick, s - kPickLead));
  return {from, std::min(duration, from + kPick), "Auswahl"};
}

}  // namespace

// Needs a loaded chart. Replaces the sections of any earlier run and notes which song and
// difficulty they belong to, which HasCoaching compares later.
void TikoGame::BeginCoaching(const std::vector<NoteData>& notes) {
  sectionPerformance.emplace(notes, chart->sections, chart->duration);
  const Song* song = SelectedSong();
  // Without a selected song the id comes from the chart.
  coachSong = song != nullptr ? song->id : std::string(TextOf(chart->song_id));
  coachDifficulty = difficulty;
}

// Results count just for the song and difficulty they were recorded with, so choosing another song
// or level hides them without clearing them.
bool TikoGame::HasCoaching() const {
  const Song* song = SelectedSong();
  return sectionPerformance.has_value() && song != nullptr && coachSong == song->id && coachDifficulty == difficulty;
}

void TikoGame::PracticeSection(const SectionResult& section) { PracticeAndStart(section.start, section.end); }

void TikoGame::CoachDetail() {
  engine::RectTransform& page = *Shell("Dein Flow im Song", "detail", false);
  bool training = practice;
  engine::RectTransform& list = *Scroller(page, training ? 0.22f : 0.14f, 0.86f);
  std::optional<Song> song = ResultSong();
  // Takes the chart's length, then the song's, then 1, so the map and the passage limits get a
  // length above zero.
  double D = chart && chart->duration > 0 ? chart->duration : song && song->duration > 0 ? song->duration : 1;
  bool coached = HasCoaching();
  // A named empty list gives the reference below something to bind to that lives until the end of
  // the function.
  const std::vector<SectionResult> none;
  const std::vector<SectionResult>& sections = coached ? sectionPerformance->Sections() : none;
  int weakest = coached ? sectionPerformance->Weakest() : -1;
  // The passage offered first is picked in falling order of evidence: the weakest coached section,
  // the session's weakest passage, the first section, and last the opening of the song. With a
  // length of 10 s that opening is 0 to 10 and not 0 to 24.
  Selection first;
  std::optional<WeakPassage> passage = session ? session->WeakestPassage() : std::nullopt;
  if (weakest >= 0) {
    const SectionResult& w = sections[static_cast<std::size_t>(weakest)];
    first = {w.start, w.end, w.title};
  } else if (passage) {
    first = {passage->Start, passage->End, "Schwächste Stelle"};
  } else if (!sections.empty()) {
    first = {sections.front().start, sections.front().end, sections.front().title};
  } else {
    first = {0, std::min(D, kPassage), "Passage"};
  }
  CoachMapRow(list, song ? &*song : nullptr, sections, first, D);
  if (weakest >= 0) {
    const SectionResult& w = sections[static_cast<std::size_t>(weakest)];
    engine::RectTransform* next = Row(list, "Dein nächster Schritt", 220);
    Copy("HIER KANNST DU WACHSEN", *next, 24, 0.055f, 0.72f, 0.89f, 0.2f, true, engine::TextAnchor::MiddleLeft)
        ->SetColor(gold);
    Copy(w.title + " · " + Span(w.start, w.end), *next, 33, 0.055f, 0.4f, 0.89f, 0.28f, true,
         engine::TextAnchor::MiddleLeft);
    Copy("Tippen und diese Passage gezielt üben  ›", *next, 27, 0.055f, 0.08f, 0.89f, 0.28f, false,
         engine::TextAnchor::MiddleLeft)
        ->SetColor(muted);
    // The section is copied into the callback, because the tap comes after this function and its
    // references are gone.
    MakeRowTap(*next, [this, w] { PracticeSection(w); });
  }
  for (const SectionResult& r : sections) {
    // Sections without notes or without settled ones get no row, but they remain in the list the
    // map uses and can still be selected there by touch.
    if (r.total > 0 && r.settled > 0) CoachSectionRow(list, r);
  }
  engine::RectTransform* timing = Row(list, "Dein Timing", 205);
  int early = lastRun ? lastRun->early : 0, late = lastRun ? lastRun->late : 0;
  double mean = lastRun ? lastRun->meanError : 0;
  // The minus sign of the mean is U+2212, as every signed millisecond of the game.
  Copy("Früh: " + std::to_string(early) + " · Spät: " + std::to_string(late) +
           " · Mittel: " + NumberFormat::German().Format(mean * 1000, "+0;\u22120;0") + " ms",
       *timing, 28, 0.055f, 0.6f, 0.89f, 0.25f, true, engine::TextAnchor::MiddleLeft);
  Copy("Timing beschreibt deine Anschläge. Üben verändert weder XP noch Rekorde.", *timing, 27, 0.055f, 0.12f, 0.89f,
       0.4f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  if (training) {
    // The answer is stored once so that the label and the action agree. ApplyCalibration checks
    // again on the tap and does nothing if the offer no longer holds.
    bool calibrate = CanApplyCalibration();
    engine::Button* other = ActionButton(
        calibrate ? CalibrationActionLabel() : "Andere Passage üben", page,
        [this, calibrate] { calibrate ? ApplyCalibration() : PracticeScreen(); }, 0, 0.13f, 1, 0.06f, false);
    if (auto* text = other->Owner().GetComponentInChildren<engine::Text>(true)) text->SetFontSize(25);
  }
  ActionButton(
      "Zurück zum Ergebnis", page, [this] { ResultScreen(); }, 0, 0.045f, 1, 0.065f, true);
}

void TikoGame::CoachMapRow(engine::RectTransform& list, const Song* song, const std::vector<SectionResult>& sections,
                           const CoachSelection& first, double duration) {
  engine::RectTransform* row = Row(list, "Deine Timing-Partitur", 295);
  FinishPanel(*row, true);
  Copy("DEINE TIMING-WELLENFORM · GANZER DURCHLAUF", *row, 22, 0.045f, 0.83f, 0.91f, 0.12f, true,
       engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  Copy("■ Hellgold: Perfekt   ·   ⊥ Bernstein: Gut (Früh/Spät)   ·   ⊤ Kappe + [ ]: Wackler", *row, 18, 0.045f, 0.71f,
       0.91f, 0.11f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  auto* map = engine::Object::Create("Coach timing map", &row->Owner())->AddComponent<TikoSongMap>();
  Anchor(map->GetRectTransform(), 0.035f, 0.27f, 0.965f, 0.68f);
  map->ShowPlayhead = false;
  const TikoRun* run = lastRun ? &*lastRun : nullptr;
  map->SetTimingRun(song, chart.get(), session.get(), run, first.start, first.end, kMapBins);
  // Shared by the button and the map's touch callback. A touch writes the new passage here and the
  // button reads it when tapped, so it starts what its label shows.
  auto selection = std::make_shared<Selection>(first);
  engine::Button* practiseIt = ActionButton(
      PracticeButtonText(first), *row, [this, selection] { PracticeAndStart(selection->start, selection->end); },
      0.035f, 0.04f, 0.93f, 0.19f, true);
  practiseIt->Owner().SetName("Coach waveform practice");
  engine::Text* caption = practiseIt->Owner().GetComponentInChildren<engine::Text>(true);
  caption->SetFontSize(22);
  caption->SetBestFit(true, 18, 22);
  // Held as Refs and tested before use, so a touch still updates the selection when the label or
  // the map is gone.
  engine::Ref<engine::Text> label(caption);
  engine::Ref<TikoSongMap> shown(map);
  // The section list is captured by value because touches arrive long after the caller's list may
  // have gone or been replaced by the next run.
  map->Seek = [sections, selection, duration, label, shown](double s) {
    *selection = CoachPick(sections, s, duration);
    if (shown) {
      shown->WindowStart = selection->start;
      shown->WindowEnd = selection->end;
      shown->SetVerticesDirty();
    }
    if (label) label->SetText(PracticeButtonText(*selection));
  };
}

void TikoGame::CoachSectionRow(engine::RectTransform& list, const SectionResult& r) {
  engine::RectTransform* row = Row(list, r.title, 225);
  Copy(r.title, *row, 33, 0.055f, 0.7f, 0.6f, 0.24f, true, engine::TextAnchor::MiddleLeft);
  Copy(NumberFormat::German().Format(r.Accuracy(), "0.0") + " %", *row, 32, 0.67f, 0.7f, 0.28f, 0.24f, true,
       engine::TextAnchor::MiddleRight)
      ->SetColor(gold);
  Copy(Span(r.start, r.end) + " · " + std::to_string(r.misses) + " verpasst · " + std::to_string(r.hits) + " getroffen",
       *row, 26, 0.055f, 0.43f, 0.89f, 0.22f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  engine::RectTransform* bar = FixedPanel("Trefferanteil", *row, {0.2f, 0.23f, 0.24f, 1}, 0.055f, 0.32f, 0.89f, 0.035f);
  // Accuracy is a percentage and the panel width a share of the bar: 87.5 gives 0.875. The clamp
  // keeps the fill inside the bar.
  FixedPanel("Deine Präzision", *bar, gold, 0, 0, static_cast<float>(std::clamp(r.Accuracy() / 100, 0.0, 1.0)), 1);
  Copy(SectionHint(r), *row, 25, 0.055f, 0.06f, 0.89f, 0.22f, false, engine::TextAnchor::MiddleLeft);
  // The row keeps its own copy of the section, so a later tap does not depend on the list it was
  // built from.
  MakeRowTap(*row, [this, r] { PracticeSection(r); });
}

}  // namespace tiko
