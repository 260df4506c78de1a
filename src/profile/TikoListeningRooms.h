#pragma once
// The 9 listening rooms. The table is built once and shared.

#include <string_view>
#include <vector>

#include "profile/ListeningRoom.h"

namespace tiko {

struct TikoListeningRooms {
  static const std::vector<ListeningRoom>& All();
  // The room with that id, or none.
  static const ListeningRoom* Find(std::string_view id);
};

}  // namespace tiko
