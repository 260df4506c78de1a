#pragma once
// Stand-in album display recording its calls: no listening room is rendered yet, so the backdrop
// picture is none; the real display replaces it under the same name.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"

namespace tiko {

struct TikoAlbumDisplay {
  // The listening-room picture last rendered, read by page backdrops.
  static inline std::shared_ptr<engine::Texture2D> RoomBackdrop;
  // The room variants asked for, in order (the home page's turntable shows the last).
  static inline std::vector<std::string> RoomVariants;
  static void SetRoomVariant(const std::string& room) { RoomVariants.push_back(room); }
};

}  // namespace tiko
