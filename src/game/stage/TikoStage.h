#pragma once
// Stand-in stage recording its calls: the approach and window values and the playfield's lanes on
// screen from the layout rules, no 3D drawing; the real stage replaces it under the same names.

#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace engine {
class Camera;
}

namespace tiko {

class TikoProfile;

class TikoStage : public engine::Behaviour {
 public:
  // The late window when the approach has no travel: the judging session's default late Good.
  static constexpr double DefaultLateGood = 0.34;

  float ApproachSeconds = 1.75f;
  bool ReducedEffects = false;
  std::string Theme;
  std::vector<std::string> Calls;
  long long MenuRenders = 0;

  double EntrySeconds() const { return 0.21; }
  // Stage units a card travels in its approach.
  double Travel() const { return 6.5833335 * static_cast<double>(ApproachSeconds); }
  double RecoverySeconds() const;
  float BoardPixels() const;
  int LaneAt(float x, float y) const;

  void Build(engine::Camera* camera);
  void PlaceCamera() { Calls.push_back("PlaceCamera"); }
  void SetTheme(const std::string& id);
  void SetCosmetics(const TikoProfile& profile, const std::string& previewed, bool encore);
  void RefreshStudioBack() { Calls.push_back("RefreshStudioBack"); }
  void RenderMenu(float energy, double seconds, bool audible);
};

}  // namespace tiko
