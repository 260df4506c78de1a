// What the lyric band asks of the stage: where the lanes end on screen and whether a card passes
// behind the band.

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "game/stage/TikoStage.h"

namespace tiko {

using engine::Vector3;

// Projects the end of the lanes by hand, using the base position, pitch and field of view instead
// of the live camera, so the menu and entrance moves do not shift the lyrics. The result is a
// viewport height, with 0.5 at mid-screen.
float TikoStage::LyricLaneCeiling() const {
  Vector3 end{0, 0.38f, Travel + 0.5f * CardDepthAt(Travel) + 0.12f};
  Vector3 v = engine::Quaternion::Inverse(engine::Quaternion::Euler(25, 0, 0)) * (end - cameraBasePosition);
  return v.y / (v.z * 2 * std::tan(cameraBaseFov * 0.5f * engine::Mathf::kDeg2Rad)) + 0.5f;
}

// band: left, bottom, width, height in viewport fractions.
bool TikoStage::IntersectsLyricBand(const engine::Bounds& bounds, engine::Vector4 band) const {
  if (!view) return false;
  // A cheap way out for cards whose centre is well below the band, before eight corners are
  // projected.
  if (view->WorldToViewportPoint(bounds.center).y < band.y - 0.06f) return false;
  float left = 1e30f, right = -1e30f, bottom = 1e30f, top = -1e30f;
  for (int corner = 0; corner < 8; ++corner) {
    Vector3 e = bounds.extents;
    // Each bit of corner picks a sign for one axis: 5 is binary 101 and gives +x, -y, +z.
    Vector3 p = bounds.center + Vector3{corner & 1 ? e.x : -e.x, corner & 2 ? e.y : -e.y, corner & 4 ? e.z : -e.z};
    Vector3 s = view->WorldToViewportPoint(p);
    left = std::min(left, s.x), right = std::max(right, s.x), bottom = std::min(bottom, s.y), top = std::max(top, s.y);
  }
  // Boxes that only touch do not count as overlapping.
  return left < band.x + band.z && right > band.x && bottom < band.y + band.w && top > band.y;
}

bool TikoStage::LyricsClear(engine::Vector4 band) const {
  auto crosses = [&](const engine::Renderer* face) {
    return face && face->Enabled() && face->Owner().ActiveInHierarchy() &&
           IntersectsLyricBand(face->WorldBounds(), band);
  };
  // The count may exceed the pool, so both limits apply; slots without a note are skipped.
  for (int c = 0; c < previouslyVisible && c < static_cast<int>(pool.size()); ++c) {
    const Card& card = pool[c];
    if (card.noteIndex < 0) continue;
    if (crosses(card.icon.face) || crosses(card.finish.face)) return false;
    for (const engine::Renderer* face : card.faces)
      if (crosses(face)) return false;
  }
  return true;
}

}  // namespace tiko
