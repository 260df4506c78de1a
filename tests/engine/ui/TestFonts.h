#pragma once
// Fonts for the interface tests: DejaVu Sans from the system (always installed), Barlow from the
// setup's font cache beside the build folder the tests run in.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/ui/text/Font.h"

namespace engine::test {

inline std::shared_ptr<Font> DejaVu() {
  static auto font = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return font;
}

// Null when setup has not fetched the fonts yet.
inline std::shared_ptr<Font> Barlow() {
  static std::shared_ptr<Font> font = []() -> std::shared_ptr<Font> {
    for (const char* path :
         {"../asset-cache/fonts/Barlow_500Medium.ttf", "build/asset-cache/fonts/Barlow_500Medium.ttf"}) {
      if (std::filesystem::exists(path)) return Font::FromFile(path);
    }
    return nullptr;
  }();
  return font;
}

}  // namespace engine::test
