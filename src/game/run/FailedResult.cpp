// The result page of a run that ended on the failure road: the record again with the share
// played, three numbers, the 30 seconds around the miss, and the ways back to the song.

#include <algorithm>
#include <cmath>

#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/run/TikoFailureCardMotion.h"
#include "game/run/TikoRecordView.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::Vector2;

// Builds the page from top to bottom on fixed sketch coordinates, so a line that is left out moves
// nothing below it. FailedResultScreen first settles one moment t, the miss or a fallback, and the
// percentage, the played time, the caption above the map and the practice window all follow from
// it. The counts come from lastRun, while the place of the miss comes from the session. The
// buttons and the map lead out through PracticeFailure, RetryResult and ReturnToSongOrigin, and
// resultRecord stays set as the landing place for the record that ExitRecordSequence flies in.
constexpr int kFailedMapBins = 72;

}  // namespace

// The card is background: it takes no touches, so it cannot swallow one meant for a control.
void TikoGame::FailedResultPanel(const std::string& name, engine::RectTransform& body, Vector2 min, Vector2 max,
                                 float x0, float y0, float x1, float y1) {
  engine::RectTransform* panel = Panel(name, body, panelColor);
  panel->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  SketchRect(*panel, min, max, x0, y0, x1, y1);
  FinishPanel(*panel, false);
}

void TikoGame::FailedResultScreen() {
  celebration->StopAll();
  // Without a stored run the default TikoRun supplies the counts, so the page can still be built.
  const TikoRun run = lastRun.value_or(TikoRun{});
  std::optional<Song> song = ResultSong();
  engine::RectTransform& body = *Shell("Auftritt beendet", "result", false);
  rewardMotion = nullptr;
  Vector2 min = ContentMin(), max = ContentMax();
  double D = chart && chart->duration > 0 ? chart->duration : song && song->duration > 0 ? song->duration : 1;
  bool failed = session && session->FailureTime() > 0;
  // Without a failure time the page takes 48 % of the length as its moment: a length of 200 s
  // gives t = 96 s.
  double t = failed ? session->FailureTime() : D * 0.48;
  float progress = RunProgress(t);
  // RunProgress stays within 0.01 to 0.99, so the page shows 1 to 99 % and neither 0 nor 100. A
  // miss at 90 s of a 200 s chart reads 45.
  std::string percent = std::to_string(static_cast<int>(std::nearbyint(progress * 100)));
  FailedResultPanel("Failed run record card", body, min, max, 110, 410, 970, 1300);
  std::string title = song ? song->title : std::string();
  // In a gig the title is a plain label: the press does nothing and the arrow is left off the
  // caption.
  engine::Button* details = SketchButton(
      body, min, max, 140, 426, 940, 496, "", "", 40, "",
      [this] {
        if (!gigResult) SongDetails(true);
      },
      false);
  details->Owner().SetName("Songdetails nach Ergebnis");
  if (auto* caption = details->Owner().Find("Text")->GetComponent<engine::Text>()) {
    caption->SetText(gigResult ? title : title + "  ›");
    caption->SetAlignment(engine::TextAnchor::MiddleLeft);
  }
  QuietResultButton(*details, 40);
  // The order decides when several flags are set: practice wins over the gig, and the gig over the
  // arcade setting in the profile.
  std::string mode = practice ? "Training" : gigResult ? "Tages-Gig" : profile->arcadeMode ? "Arcade" : "Voller Song";
  SketchText(difficultyNames[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))] + " · " + mode, body, min, max, 32,
             false, SketchMuted, 150, 496, 940, 540, engine::TextAnchor::MiddleLeft);
  resultRecord = nullptr;
  TikoRecordView* record = SketchRecord("Result record", body, min, max, 540, 838, 262);
  if (song) BindSongArtwork(*record->Cover, *song);
  record->Setup(nullptr, progress, ReachTracked() ? static_cast<float>(runReachBefore) : 0, Duration(t));
  // ExitRecordSequence reads this pointer after Finish to learn where its flying record must land;
  // while it is null there is no flight.
  resultRecord = record;
  SketchText(percent + " % geschafft", body, min, max, 84, true, SketchCream, 110, 1146, 970, 1252,
             engine::TextAnchor::MiddleCenter);
  if (std::string reach = failed ? ReachLine(session->FailureTime()) : ""; !reach.empty())
    SketchText(reach, body, min, max, 30, false, SketchGold, 110, 1250, 970, 1290, engine::TextAnchor::MiddleCenter);
  FailedResultPanel("Failed run stats", body, min, max, 110, 1322, 970, 1474);
  const std::string values[] = {Duration(t), std::to_string(run.perfectPlus + run.perfect + run.good),
                                std::to_string(run.combo)};
  const char* labels[] = {"gespielt", "Treffer", "beste Kombo"};
  for (int i = 0; i < 3; ++i) {
    // The centres of three equal columns on a card 860 wide that starts at 110: 253.3, 540 and
    // 826.7. Each text is 280 wide and so stays inside its column of 286.7.
    float centre = 110 + static_cast<float>(2 * i + 1) * 860 / 6;
    SketchText(values[i], body, min, max, 58, true, SketchCream, centre - 140, 1336, centre + 140, 1408,
               engine::TextAnchor::MiddleCenter);
    SketchText(labels[i], body, min, max, 31, false, SketchMuted, centre - 140, 1408, centre + 140, 1450,
               engine::TextAnchor::MiddleCenter);
  }
  FailedResultPanel("Failed run waveform card", body, min, max, 110, 1496, 970, 1818);
  // Lanes count from 0 in the session and from 1 for the player; without a failed note the caption
  // names lane 1.
  int lane = session && session->FailureIndex() >= 0 ? session->LaneAt(session->FailureIndex()) + 1 : 1;
  SketchText("HIER HAT ES GEHAKT · SPUR " + std::to_string(lane) + " BEI " + Duration(t), body, min, max, 31, true,
             SketchGold, 146, 1512, 940, 1556, engine::TextAnchor::MiddleLeft);
  FailedTimingMap(body, min, max, D, t);
  SketchButton(
      body, min, max, 146, 1724, 934, 1800, "Diese Stelle gratis üben  ›", "", 35, "", [this] { PracticeFailure(); },
      false)
      ->Owner()
      .SetName("Die verpasste Stelle kostenlos üben");
  SketchButton(
      body, min, max, 110, 1842, 970, 1992, "Noch einmal", "", 60, "", [this] { RetryResult(); }, true)
      ->Owner()
      .SetName("Noch einmal · Bühne frei");
  std::string back = SongReturnLabel();
  SketchButton(
      body, min, max, 110, 2016, 970, 2130, back, "", 43, "", [this] { ReturnToSongOrigin(); }, false);
  SketchText("Abgebrochene Auftritte zählen nicht für XP, V und Rekorde.", body, min, max, 30, false, SketchMuted, 90,
             2166, 990, 2206, engine::TextAnchor::MiddleCenter);
  body.Owner().AddComponent<TikoFailureCardMotion>()->reduced = reducedEffects();
}

// The timing map of the failed run: how it went up to the miss, the 30 seconds around the miss as
// its window and the miss under the playhead; a touch anywhere on it practises that spot.
void TikoGame::FailedTimingMap(engine::RectTransform& body, Vector2 min, Vector2 max, double duration, double t) {
  // The same window rule as the practice start: a miss at 100 s of 200 s shows 85 to 115 s.
  auto [w0, w1] = SpotWindow(t, duration);
  auto* map = engine::Object::Create("Failed run timing map", &body.Owner())->AddComponent<TikoSongMap>();
  SketchRect(map->GetRectTransform(), min, max, 145, 1566, 935, 1706);
  // This points into lastRun itself and is no copy; null tells the map that there is no stored
  // run.
  const TikoRun* run = lastRun ? &*lastRun : nullptr;
  map->SetTimingRun(FailedSong(), chart.get(), session.get(), run, w0, w1, kFailedMapBins);
  map->Position = t;
  map->ShowPlayhead = true;
  // The touched position is ignored, so the map does the same as the practice button below it.
  map->Seek = [this](double) { PracticeFailure(); };
}

}  // namespace tiko
