#pragma once
// A text graphic: the string laid out in its rectangle by the text engine (font and size, colour,
// nine alignments, wrap, truncate or overflow, best fit, line spacing, "\n"), drawn from the
// shared glyph atlas. Plain by default: markup shows as typed unless richText is set. Reports its
// preferred size to layout (width of the unwrapped text; height wrapped at its current width).

#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/text/TextLayout.h"

namespace engine {

class Font;
class Texture2D;

class Text : public Graphic, public LayoutSource {
 public:
  const std::string& GetText() const { return text_; }
  // Copied into the kept string, so a caller's buffer can be reused frame after frame.
  void SetText(std::string_view text);
  const std::shared_ptr<Font>& GetFont() const { return settings_.font; }
  void SetFont(std::shared_ptr<Font> font);
  int FontSize() const { return settings_.fontSize; }
  void SetFontSize(int size);
  TextAnchor Alignment() const { return settings_.alignment; }
  void SetAlignment(TextAnchor alignment);
  HorizontalWrapMode HorizontalOverflow() const { return settings_.horizontalOverflow; }
  void SetHorizontalOverflow(HorizontalWrapMode mode);
  VerticalWrapMode VerticalOverflow() const { return settings_.verticalOverflow; }
  void SetVerticalOverflow(VerticalWrapMode mode);
  bool BestFit() const { return settings_.bestFit; }
  void SetBestFit(bool bestFit, int minSize, int maxSize);
  float LineSpacing() const { return settings_.lineSpacing; }
  void SetLineSpacing(float spacing);
  bool RichText() const { return settings_.richText; }
  void SetRichText(bool rich);

  float PreferredWidth() const override;
  float PreferredHeight() const override;
  // The layout of the last rebuild (lines, chosen size), laid out now when dirty.
  const TextLayoutResult& Layout();
  TextSettings Settings() const;

  std::shared_ptr<Texture> MainTexture() const override;
  // The texture of an atlas page, uploaded again whenever glyphs were added to it.
  static std::shared_ptr<Texture2D> AtlasTexture(int page);

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  void Changed();
  std::string text_;
  TextSettings settings_;
  TextLayoutResult layout_;
  mutable std::uint64_t measuredVersion_ = 0;
  mutable float preferredWidth_ = 0;
  mutable float preferredHeightWidth_ = -1;
  mutable float preferredHeight_ = 0;
  std::uint64_t contentVersion_ = 1;
};

}  // namespace engine
