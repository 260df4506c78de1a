#pragma once
// Stand-in song map: keeps what it is told to show and turns a tap into a song time for Seek, but
// draws no density or timing bins yet; the real map replaces it under the same name.

#include <cstdint>
#include <functional>

#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace tiko {

struct ChartData;
class RhythmSession;
struct Song;
struct TikoRun;

class TikoSongMap : public engine::Graphic, public engine::PointerClickHandler {
 public:
  double Position = 0, Duration = 1, WindowStart = -1, WindowEnd = -1;
  bool ShowPlayhead = true, ShowWell = false, IsHudMode = false;
  std::int32_t Bins = 0;
  std::function<void(double)> Seek;

  void SetTimingRun(const Song& song, const ChartData* chart, const RhythmSession* session, const TikoRun* run,
                    double winStart, double winEnd, int bins);
  // The song time under a screen point (clamped to the map).
  double TimeAt(engine::Vector2 screen) const;
  void OnPointerClick(engine::PointerEventData& e) override;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko
