#pragma once
// The one glyph atlas every text draws from: RGBA pages of a fixed size, filled on demand shelf by
// shelf; a full page starts the next one, so the places (and texture coordinates) of glyphs
// already drawn never change. Outline glyphs are stored white with their coverage as alpha, so the
// vertex colour tints them; colour emoji keep their own colours (the layout tints them by alpha
// only). Rows are stored bottom first, as textures are.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class Font;

class GlyphAtlas {
 public:
  static constexpr int kPageSize = 1024;

  struct Page {
    std::vector<std::uint8_t> pixels;  // kPageSize² RGBA, rows bottom first
    std::uint64_t version = 0;         // grows with every glyph written
  };

  // A glyph's place: pixel box on its page (x, y of the lower-left corner) and its bitmap's
  // offset from the pen position, in pixels (left edge right of the pen, top edge above the
  // baseline). An empty box (a space) has no pixels.
  struct Entry {
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    float left = 0, top = 0;
    bool color = false;
  };

  static GlyphAtlas& Shared();

  // Rasterises the glyph at this pixel size on first use.
  const Entry& Get(const Font& font, std::uint32_t glyph, int pixelSize);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const Page& GetPage(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  std::size_t GlyphCount() const { return entries_.size(); }
  // Drops every glyph and page (texts lay themselves out again when the atlas version changes).
  void Clear();
  // Changes whenever a page is added or the atlas is cleared.
  std::uint64_t Generation() const { return generation_; }

 private:
  struct Bitmap {
    int width = 0, height = 0;
    float left = 0, top = 0;
    bool color = false;
    std::vector<std::uint8_t> rgba;  // rows top first
  };

  Bitmap Rasterise(const Font& font, std::uint32_t glyph, int pixelSize) const;
  Entry Place(const Bitmap& bitmap);

  struct Key {
    std::uint32_t font, glyph;
    int size;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      std::uint64_t h = (static_cast<std::uint64_t>(k.font) << 40) ^ (static_cast<std::uint64_t>(k.glyph) << 12) ^
                        static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.size));
      return std::hash<std::uint64_t>{}(h);
    }
  };

  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::vector<Page> pages_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  std::uint64_t generation_ = 1;
};

}  // namespace engine
