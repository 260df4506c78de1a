// The artist's whole catalogue as the game ships it ("Tiko/discovery"): read once, its count shown
// on the collection pages.

#include <exception>

#include "base/Json.h"
#include "base/Log.h"
#include "engine/assets/Resources.h"
#include "game/shell/TikoGame.h"

namespace tiko {

std::int32_t TikoGame::DiscoveryCount() {
  if (discoveryCount) return *discoveryCount;
  discoveryCount = 0;
  // A broken resource is logged once and counts no songs; it is not read again.
  try {
    if (auto text = engine::Resources::LoadText("Tiko/discovery")) {
      JsonValue feed = JsonParse(*text);
      if (feed.contains("tracks") && feed["tracks"].is_array())
        discoveryCount = static_cast<std::int32_t>(feed["tracks"].size());
    }
  } catch (const std::exception& error) {
    LogFailure("Musikkatalog nicht lesbar", error);
  }
  return *discoveryCount;
}

}  // namespace tiko
