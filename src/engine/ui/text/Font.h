#pragma once
// A font face loaded from bytes: FreeType rasterises its glyphs, HarfBuzz shapes runs of it. Sizes
// are in layout units (one unit per pixel at pixel scale 1). A font without a glyph for a character
// hands it to its fallbacks, in order; by default those are the system's symbol and colour emoji
// faces, so "★" or "🔥" show even in a font that lacks them. A font file is mapped, not read:
// only the pages of the glyphs drawn become resident (a colour emoji face is 11 MB).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct hb_font_t;

namespace engine {

class Font {
 public:
  // Raises InvalidData when the bytes are not a font FreeType can open.
  static std::shared_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string name);
  // Raises IoError when the file cannot be read, InvalidData when it is no font. The file must not
  // change while the font lives (fonts come with the program or the system).
  static std::shared_ptr<Font> FromFile(const std::string& path) { return FromFile(path, path); }
  static std::shared_ptr<Font> FromFile(const std::string& path, std::string name);
  // The font resource at this path ("Fonts/Barlow-Medium"), null when there is none; a file that
  // is no font raises InvalidData.
  static std::shared_ptr<Font> Load(const std::string& resourcePath);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& Name() const { return name_; }
  // A process-wide number, unique per loaded font (keys the glyph atlas).
  std::uint32_t Id() const { return id_; }
  bool HasGlyph(char32_t c) const;
  // A face of colour bitmaps (emoji): drawn in its own colours, tinted by alpha only.
  bool IsColor() const { return color_; }

  // Vertical metrics at a size, in units: ascent above and descent below the baseline (both
  // positive), and the distance from one baseline to the next.
  float Ascent(float size) const;
  float Descent(float size) const;
  float LineHeight(float size) const;
  float UnitsPerEm() const { return static_cast<float>(unitsPerEm_); }

  // The faces tried, in order, for characters this one lacks. Unset, the defaults are used.
  void SetFallbacks(std::vector<std::shared_ptr<Font>> fallbacks) {
    fallbacks_ = std::move(fallbacks);
    hasOwnFallbacks_ = true;
  }
  const std::vector<std::shared_ptr<Font>>& Fallbacks() const;
  // The chain every font falls back to unless it has its own; first use loads DejaVu Sans and
  // Noto Color Emoji from the system's font folder (a missing file is skipped with a warning).
  static const std::vector<std::shared_ptr<Font>>& DefaultFallbacks();
  static void SetDefaultFallbacks(std::vector<std::shared_ptr<Font>> fallbacks);

  FT_FaceRec_* Face() const { return face_; }
  hb_font_t* Shaper() const { return shaper_; }
  // For colour faces: the bitmap strike size glyphs are drawn at before scaling.
  int StrikeSize() const { return strikeSize_; }

 private:
  struct Mapping;
  Font();
  static std::shared_ptr<Font> Open(std::shared_ptr<Font> font, std::span<const std::uint8_t> bytes);

  std::string name_;
  std::uint32_t id_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<Mapping> mapping_;  // the file's pages when mapped instead of read
  FT_FaceRec_* face_ = nullptr;
  hb_font_t* shaper_ = nullptr;
  int unitsPerEm_ = 1000;
  int ascender_ = 0, descender_ = 0, lineGap_ = 0;
  bool color_ = false;
  int strikeSize_ = 0;
  bool hasOwnFallbacks_ = false;
  std::vector<std::shared_ptr<Font>> fallbacks_;
};

}  // namespace engine
