#pragma once
// The whole generation run: what it needs and what it found wrong.

#include <string>
#include <vector>

#include "core/catalog/GameServer.h"

namespace tiko::content {

struct GeneratorOptions {
  std::string assets;         // the build's assets folder
  std::string serverContent;  // the stand-in server's content folder
  std::string fonts;          // where scripts/fonts put the fetched Barlow fonts
  GameServer server{"127.0.0.1", 8443};
};

// Writes everything and checks it with the game's own rules; returns the problems found (empty
// when the content is good). Raises on failures to write.
std::vector<std::string> Generate(const GeneratorOptions& options);

}  // namespace tiko::content
