#pragma once
// Places the result page's three surfaces: stacked on a portrait screen, the record scene on the
// left and performance over receipt on the right of a wide one (width > 0.8 x height). Late in
// every frame it lays out again when the screen size changed.

#include <cstdint>

#include "engine/scene/Behaviour.h"

namespace engine {
class RectTransform;
}

namespace tiko {

struct TikoRun;

class TikoResultComposition : public engine::Behaviour {
 public:
  struct Box {
    float x, y, w, h;
  };
  struct Boxes {
    Box record, performance, receipt;
  };
  static bool Wide(std::int32_t width, std::int32_t height);
  static Boxes For(std::int32_t width, std::int32_t height);

  engine::RectTransform* record = nullptr;
  engine::RectTransform* performance = nullptr;
  engine::RectTransform* receipt = nullptr;
  std::int32_t width = 0, height = 0;
  void Layout();

 protected:
  void Awake() override;
  void LateUpdate() override;
};

// Whether a run set a new personal record: a run is given, neither practice nor gig nor aborted,
// and its earlier best lies below its score.
struct TikoRecordMoment {
  static bool Earned(const TikoRun* run, bool practice, bool gig);
};

}  // namespace tiko
