#pragma once
// Stand-in album display recording its calls: no listening room is rendered yet, so the backdrop
// picture is none, and no cover carries one (tests add one to a cover to see what a cover with a
// display does); the real display replaces it under the same name.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoAlbumDisplay : public engine::Behaviour {
 public:
  // The listening-room picture last rendered, read by page backdrops.
  static inline std::shared_ptr<engine::Texture2D> RoomBackdrop;
  // The room variants asked for, in order (the home page's turntable shows the last).
  static inline std::vector<std::string> RoomVariants;
  static void SetRoomVariant(const std::string& room) { RoomVariants.push_back(room); }
};

}  // namespace tiko
