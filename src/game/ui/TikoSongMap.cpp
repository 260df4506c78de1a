#include "game/ui/TikoSongMap.h"

#include <algorithm>

#include "core/catalog/Song.h"
#include "core/chart/ChartData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"

namespace tiko {

void TikoSongMap::SetTimingRun(const Song& song, const ChartData* chart, const RhythmSession* session,
                               const TikoRun* run, double winStart, double winEnd, int bins) {
  (void)session;
  (void)run;
  double length = chart != nullptr && chart->duration > 0 ? chart->duration : song.duration;
  Duration = length > 0 ? length : 1;
  WindowStart = winStart;
  WindowEnd = winEnd;
  Bins = bins;
  SetVerticesDirty();
}

double TikoSongMap::TimeAt(engine::Vector2 screen) const {
  const engine::RectTransform* rect = engine::RectTransform::Of(Owner());
  std::optional<engine::Vector2> local = rect->ScreenToLocal(screen);
  if (!local) return 0;
  engine::Rect area = rect->GetRect();
  double u = area.width > 0 ? (local->x - area.x) / area.width : 0;
  return std::clamp(u, 0.0, 1.0) * Duration;
}

void TikoSongMap::OnPointerClick(engine::PointerEventData& e) {
  if (Seek) Seek(TimeAt(e.position));
}

void TikoSongMap::OnPopulateMesh(engine::VertexHelper& vh) { vh.Clear(); }

}  // namespace tiko
