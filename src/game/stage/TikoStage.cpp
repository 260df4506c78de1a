#include "game/stage/TikoStage.h"

#include <algorithm>

#include "core/motion/PlayfieldLayout.h"
#include "engine/render/Graphics.h"

namespace tiko {

double TikoStage::RecoverySeconds() const {
  double travel = Travel();
  // No travel would divide by zero: answer the session's own late window.
  if (!(travel > 0)) return DefaultLateGood;
  return std::max(0.32, 3.02 / (travel / static_cast<double>(ApproachSeconds)));
}

float TikoStage::BoardPixels() const {
  return PlayfieldLayout::Width(static_cast<float>(engine::Graphics::ScreenWidth()),
                                static_cast<float>(engine::Graphics::ScreenHeight()));
}

int TikoStage::LaneAt(float x, float y) const {
  return PlayfieldLayout::Lane(x, y, static_cast<float>(engine::Graphics::ScreenWidth()),
                               static_cast<float>(engine::Graphics::ScreenHeight()));
}

void TikoStage::Build(engine::Camera* camera) {
  (void)camera;
  Calls.push_back("Build");
}

void TikoStage::SetTheme(const std::string& id) {
  Theme = id;
  Calls.push_back("SetTheme " + id);
}

void TikoStage::SetCosmetics(const TikoProfile& profile, const std::string& previewed, bool encore) {
  (void)profile;
  Calls.push_back("SetCosmetics " + previewed + (encore ? " encore" : ""));
}

void TikoStage::RenderMenu(float energy, double seconds, bool audible) {
  (void)energy;
  (void)seconds;
  (void)audible;
  // Called every home frame: counted, not listed, so a steady frame allocates nothing.
  ++MenuRenders;
}

}  // namespace tiko
