/*
 * Turns a string and its settings into textured quads, and tells layout how large the text wants
 * to be. Setters store a value and call Changed, which raises a content version; the measuring
 * getters compare it with the version they last measured, while a mesh rebuild lays the text out
 * again into layout_. Atlas textures are shared by all texts, one per page, and refreshed when the
 * page's version differs from the uploaded one.
 */
#include "engine/ui/Text.h"

#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/text/Font.h"
#include "engine/ui/text/GlyphAtlas.h"

namespace engine {

namespace {

struct AtlasPageTexture {
  std::shared_ptr<Texture2D> texture;
  std::uint64_t version = 0;
};

std::vector<AtlasPageTexture>& PageTextures() {
  static std::vector<AtlasPageTexture> pages;
  return pages;
}

}  // namespace

std::shared_ptr<Texture2D> Text::AtlasTexture(int page) {
  GlyphAtlas& atlas = GlyphAtlas::Shared();
  auto& pages = PageTextures();
  if (page < 0 || page >= atlas.PageCount()) return nullptr;
  // Grown before the reference below is taken, since a resize can move the entries.
  if (pages.size() < static_cast<std::size_t>(atlas.PageCount()))
    pages.resize(static_cast<std::size_t>(atlas.PageCount()));
  AtlasPageTexture& entry = pages[static_cast<std::size_t>(page)];
  const GlyphAtlas::Page& source = atlas.GetPage(page);
  if (!entry.texture) {
    entry.texture = std::make_shared<Texture2D>(GlyphAtlas::kPageSize, GlyphAtlas::kPageSize, TextureFormat::RGBA8);
    entry.texture->SetName("Glyph atlas " + std::to_string(page));
    entry.texture->SetWrap(TextureWrap::Clamp);
    entry.version = 0;
  }
  if (entry.version != source.version) {
    entry.texture->SetPixelData(source.pixels);
    entry.texture->Apply();
    entry.version = source.version;
  }
  return entry.texture;
}

void Text::Changed() {
  ++contentVersion_;
  SetVerticesDirty();
  // A caption nothing sizes itself by only redraws: the canvas patches its vertices alone.
  if (LayoutUtility::SizesRead(Owner())) Canvas::MarkStructureChanged();
}

void Text::SetText(std::string_view text) {
  // Setting the same caption every frame therefore causes no rebuild.
  if (text == text_) return;
  text_.assign(text);
  Changed();
}

void Text::SetFont(std::shared_ptr<Font> font) {
  settings_.font = std::move(font);
  Changed();
}

void Text::SetFontSize(int size) {
  if (size == settings_.fontSize) return;
  settings_.fontSize = size;
  Changed();
}

void Text::SetAlignment(TextAnchor alignment) {
  settings_.alignment = alignment;
  Changed();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
  settings_.horizontalOverflow = mode;
  Changed();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
  settings_.verticalOverflow = mode;
  Changed();
}

void Text::SetBestFit(bool bestFit, int minSize, int maxSize) {
  settings_.bestFit = bestFit;
  settings_.minSize = minSize;
  settings_.maxSize = maxSize;
  Changed();
}

void Text::SetLineSpacing(float spacing) {
  settings_.lineSpacing = spacing;
  Changed();
}

void Text::SetRichText(bool rich) {
  settings_.richText = rich;
  Changed();
}

TextSettings Text::Settings() const {
  TextSettings s = settings_;
  // Colour and scale belong to the graphic and its canvas, so they are filled in on each call
  // instead of being kept in settings_.
  s.color = GetColor();
  Canvas* canvas = GetCanvas();
  s.pixelScale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
  return s;
}

float Text::PreferredWidth() const {
  if (!settings_.font) return 0;
  // The content version starts at 1 and the measured one at 0, so the first ask measures.
  if (measuredVersion_ != contentVersion_) {
    measuredVersion_ = contentVersion_;
    preferredWidth_ = TextLayout::PreferredWidth(text_, settings_);
    // Marks the height as unmeasured, as new content can change it at the same width.
    preferredHeightWidth_ = -1;
  }
  return preferredWidth_;
}

float Text::PreferredHeight() const {
  if (!settings_.font) return 0;
  float width = GetRectTransform().Size().x;
  // Called for its side effect: after a content change it drops the cached height, which the width
  // test alone would keep.
  PreferredWidth();
  if (preferredHeightWidth_ != width) {
    preferredHeightWidth_ = width;
    preferredHeight_ = TextLayout::PreferredHeight(text_, settings_, width);
  }
  return preferredHeight_;
}

const TextLayoutResult& Text::Layout() {
  Mesh();
  return layout_;
}

std::shared_ptr<Texture> Text::MainTexture() const { return AtlasTexture(0); }

void Text::OnPopulateMesh(VertexHelper& vh) {
  if (!settings_.font) {
    // Without this, Layout would go on reporting lines laid out with the former font.
    layout_ = {};
    return;
  }
  // Build runs before the page textures are asked for, so glyphs it adds to the atlas are part of
  // the uploads below.
  TextLayout::Build(text_, Settings(), GetRectTransform().GetRect(), &GlyphAtlas::Shared(), layout_);
  int page = -1;
  for (const GlyphQuad& q : layout_.quads) {
    // A new run starts only where the page changes: quads on pages 0, 0, 1, 0 make three runs. The
    // starting -1 makes the first quad set its texture.
    if (q.page != page) {
      page = q.page;
      vh.SetTexture(AtlasTexture(page));
    }
    Color32 c = VertexHelper::ToColor32(q.color);
    UIVertex quad[4] = {
        {{q.min.x, q.min.y, 0}, c, {q.uvMin.x, q.uvMin.y, 0, 0}, {}},
        {{q.min.x, q.max.y, 0}, c, {q.uvMin.x, q.uvMax.y, 0, 0}, {}},
        {{q.max.x, q.max.y, 0}, c, {q.uvMax.x, q.uvMax.y, 0, 0}, {}},
        {{q.max.x, q.min.y, 0}, c, {q.uvMax.x, q.uvMin.y, 0, 0}, {}},
    };
    vh.AddQuad(quad);
  }
}

}  // namespace engine
