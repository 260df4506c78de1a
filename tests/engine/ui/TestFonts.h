#pragma once
// Fonts for the interface tests: DejaVu Sans from the system (always installed), Barlow from the
// font cache of the build folder the tests run in (scripts/fonts fills it).

#include <filesystem>
#include <memory>
#include <string>

#include "engine/ui/text/Font.h"

namespace engine::test {

inline std::shared_ptr<Font> DejaVu() {
  static auto font = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return font;
}

// Null when the build has not fetched the fonts (a tree without the content generator).
inline std::shared_ptr<Font> Barlow() {
  static std::shared_ptr<Font> font = []() -> std::shared_ptr<Font> {
    const char* path = "asset-cache/fonts/Barlow_500Medium.ttf";
    return std::filesystem::exists(path) ? Font::FromFile(path) : nullptr;
  }();
  return font;
}

}  // namespace engine::test
