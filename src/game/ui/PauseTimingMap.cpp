// The pause page's timing map: how the run went so far, the playhead at the pause, and the stretch
// offered for practice as its window; a tap or drag on it chooses the stretch.

#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoSongMap.h"

namespace tiko {

std::string TikoGame::PauseSpan() const { return Duration(pauseSelection.from) + "–" + Duration(pauseSelection.to); }

std::string TikoGame::PausePracticeText() const {
  return "Diesen Abschnitt üben · " + pauseSelection.title + " (" + PauseSpan() + ")";
}

// Expects pauseSelection to be chosen already, since the map takes its first window from it;
// pauseDuration is stored for the clamping in SeekPauseMap.
void TikoGame::PlacePauseTimingMap(engine::RectTransform& card, const Song* song, double time, double duration) {
  pauseDuration = duration;
  // Cleared so that a seek arriving before the new caption is assigned skips the text instead of
  // writing to the earlier one.
  pausePracticeCaption = nullptr;
  engine::Object* object = engine::Object::Create("Pause timing map", &card.Owner());
  Anchor(*engine::RectTransform::Of(*object), 0.025f, 0.09f, 0.975f, 0.69f);
  pauseMap = object->AddComponent<TikoSongMap>();
  pauseMap->SetTimingRun(song, chart.get(), session.get(), nullptr, pauseSelection.from, pauseSelection.to, 72);
  pauseMap->Position = time;
  pauseMap->ShowPlayhead = true;
  pauseMap->Seek = [this](double seconds) { SeekPauseMap(seconds); };
}

void TikoGame::SeekPauseMap(double seconds) {
  if (chart && chart->sections && !chart->sections->empty()) {
    const auto& sections = *chart->sections;
    // Both ends count as inside, so a time on the border of two sections picks the earlier one. A
    // time in a gap finds nothing and leaves the selection as it was.
    auto found = std::find_if(sections.begin(), sections.end(),
                              [seconds](const SongSection& s) { return s.start <= seconds && seconds <= s.end; });
    if (found == sections.end()) return;
    pauseSelection = {found->start, found->end, std::string(TextOf(found->title))};
  } else {
    // Without sections the stretch is 20 seconds starting 4 before the tap, kept inside the song:
    // with a duration of 100, a tap at 50 gives 46–66 and one at 95 gives 80–100. A song of 12
    // seconds gives 0–12.
    double from = std::max(0.0, std::min(pauseDuration - 20, seconds - 4));
    pauseSelection = {from, std::min(pauseDuration, from + 20), "Auswahl"};
  }
  if (pauseMap != nullptr) {
    pauseMap->WindowStart = pauseSelection.from;
    pauseMap->WindowEnd = pauseSelection.to;
    pauseMap->SetVerticesDirty();
  }
  if (pauseSectionHeader != nullptr)
    pauseSectionHeader->SetText("Abschnitt: " + pauseSelection.title + "  [" + PauseSpan() + "]");
  if (pausePracticeCaption != nullptr) pausePracticeCaption->SetText(PausePracticeText());
}

}  // namespace tiko
