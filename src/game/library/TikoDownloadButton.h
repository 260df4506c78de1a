#pragma once
// A song button that shows, at every refresh of the song library, whether its song plays at once,
// waits behind another download, or is loading with its percentage on an inline bar. List buttons
// show the percentage; the home page's main button keeps its caption and lights its edge.

#include <string>

#include "engine/scene/Behaviour.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace tiko {

class TikoGlyph;
class TikoPanelFinish;

class TikoDownloadButton : public engine::Behaviour {
 public:
  std::string SongId;
  std::string ReadyCaption;
  bool Hero = false;
  engine::Text* Availability = nullptr;

  engine::Button* button = nullptr;
  engine::Text* label = nullptr;
  TikoGlyph* glyph = nullptr;
  TikoPanelFinish* surface = nullptr;
  engine::RectTransform* fill = nullptr;
  bool wasLoading = false;

  static constexpr const char* kFillName = "Inline download progress";

  void Initialise();
  void Show(const std::string& text, float progress, bool loading, bool disabled, bool ready);
  // What a list button reads while loading: "…" while it waits, else the whole percent (halves to
  // even, so 12.5 % reads 12).
  static std::string LoadingText(const std::string& text, float progress);

 private:
  void ShowLabel(const std::string& text);
  void ShowGlyph(const std::string& text, bool loading);
  void ShowFill(float progress, bool loading);
};

}  // namespace tiko
