#pragma once
// Stand-in album display recording its calls: no listening room is rendered yet, so the backdrop
// picture is none; the real display replaces it under the same name.

#include <memory>

#include "engine/render/Texture2D.h"

namespace tiko {

struct TikoAlbumDisplay {
  // The listening-room picture last rendered, read by page backdrops.
  static inline std::shared_ptr<engine::Texture2D> RoomBackdrop;
};

}  // namespace tiko
