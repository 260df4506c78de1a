/*
 * Opens one font for two libraries: a FreeType face and a HarfBuzz font read the same bytes, held
 * either in a vector or in a file mapping. The ways of loading meet in Open, which takes the
 * metrics in font units; Ascent, Descent and LineHeight scale them to a size. A fallback chain
 * shared by the process is filled on the first ask unless one was set before, and serves fonts
 * that have none of their own.
 */
#include "engine/ui/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Log.h"
#include "engine/assets/Resources.h"

namespace engine {

namespace {

constexpr std::uint64_t kMaxFontBytes = 64ull << 20;

FT_Library Library() {
  // One library serves every font. If the start throws, the static stays uninitialised and the
  // next call tries again.
  static FT_Library library = [] {
    FT_Library created = nullptr;
    if (FT_Init_FreeType(&created) != 0) throw tiko::InvalidOperation("FreeType could not start");
    return created;
  }();
  return library;
}

std::uint32_t NextFontId() {
  static std::atomic<std::uint32_t> next{1};
  return next++;
}

std::vector<std::shared_ptr<Font>>& DefaultChain() {
  static std::vector<std::shared_ptr<Font>> chain;
  return chain;
}

bool& DefaultChainSet() {
  static bool set = false;
  return set;
}

}  // namespace

// A read-only private mapping of a whole file; empty when the file cannot be mapped.
struct Font::Mapping {
  // mmap reports failure with MAP_FAILED, not null, so that value also stands for "nothing
  // mapped".
  void* data = MAP_FAILED;
  std::size_t size = 0;
  explicit Mapping(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // mmap refuses a length of zero, so an empty file is left unmapped.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxFontBytes) {
      size = static_cast<std::size_t>(info.st_size);
      // A mapping outlives its descriptor, which can be closed straight away.
      data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
  }
  ~Mapping() {
    if (data != MAP_FAILED) ::munmap(data, size);
  }
  // A copy would unmap the same pages a second time.
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  bool Valid() const { return data != MAP_FAILED; }
  std::span<const std::uint8_t> Bytes() const { return {static_cast<const std::uint8_t*>(data), size}; }
};

Font::Font() = default;

std::shared_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string name) {
  std::shared_ptr<Font> font(new Font());
  font->name_ = std::move(name);
  font->bytes_ = std::move(bytes);
  // Taken after the move, so it views the vector the font itself holds.
  std::span<const std::uint8_t> held = font->bytes_;
  return Open(std::move(font), held);
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string name) {
  auto mapping = std::make_unique<Mapping>(path);
  // A file that could not be mapped is read into memory instead, under the same size limit.
  if (!mapping->Valid()) return FromBytes(tiko::ReadBytes(path, kMaxFontBytes), std::move(name));
  std::shared_ptr<Font> font(new Font());
  font->name_ = std::move(name);
  // Moving the owning pointer below leaves the mapped address as it is, so this view stays valid.
  std::span<const std::uint8_t> held = mapping->Bytes();
  font->mapping_ = std::move(mapping);
  return Open(std::move(font), held);
}

// The faces FreeType and HarfBuzz read from the font's bytes, which live as long as the font.
std::shared_ptr<Font> Font::Open(std::shared_ptr<Font> font, std::span<const std::uint8_t> bytes) {
  FT_Face face = nullptr;
  if (bytes.empty() || FT_New_Memory_Face(Library(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
    throw tiko::InvalidData("not a font: " + font->name_);
  font->face_ = face;
  font->id_ = NextFontId();
  // True only for colour fonts without outlines, whose glyphs exist just as bitmaps in fixed sizes
  // (strikes).
  font->color_ = FT_HAS_COLOR(face) && !FT_IS_SCALABLE(face);
  if (font->color_ && face->num_fixed_sizes > 0) {
    // The largest strike gives the sharpest result when scaled down.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      if (face->available_sizes[i].y_ppem > face->available_sizes[best].y_ppem) best = i;
    }
    FT_Select_Size(face, best);
    // y_ppem is 26.6 fixed point: 6976 >> 6 gives 109 pixels.
    font->strikeSize_ = static_cast<int>(face->available_sizes[best].y_ppem >> 6);
  }
  // A bitmap-only face can report 0 here, and the size getters divide by this.
  font->unitsPerEm_ = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  font->ascender_ = face->ascender;
  font->descender_ = face->descender;
  // The descender is negative below the baseline: height 2500, ascender 1900 and descender -400
  // leave a gap of 200. A height smaller than the two together gives 0.
  font->lineGap_ = std::max(0, face->height - (face->ascender - face->descender));
  if (font->ascender_ == 0 && font->descender_ == 0) {
    font->ascender_ = font->unitsPerEm_ * 4 / 5;
    font->descender_ = -font->unitsPerEm_ / 5;
  }

  // Read-only mode makes no copy, and without a destroy callback HarfBuzz does not free the bytes.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hbFace = hb_face_create(blob, 0);
  // Drops only the local reference; the face keeps the blob alive, as the font below keeps the
  // face.
  hb_blob_destroy(blob);
  font->shaper_ = hb_font_create(hbFace);
  hb_face_destroy(hbFace);
  // Shaping happens in font units; layout scales the result to each run's size.
  hb_font_set_scale(font->shaper_, font->unitsPerEm_, font->unitsPerEm_);
  return font;
}

std::shared_ptr<Font> Font::Load(const std::string& resourcePath) {
  auto file = Resources::FontFile(resourcePath);
  if (!file) return nullptr;
  try {
    return FromFile(file->string(), resourcePath);
  } catch (const tiko::IoError&) {
    return nullptr;  // as missing as no file
  }
}

Font::~Font() {
  // Both are released in the destructor's body, before the members holding their bytes go.
  if (shaper_ != nullptr) hb_font_destroy(shaper_);
  if (face_ != nullptr) FT_Done_Face(face_);
}

bool Font::HasGlyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  // Glyph 0 is the font's "missing glyph" box, so it counts as not having the character.
  return hb_font_get_nominal_glyph(shaper_, c, &glyph) && glyph != 0;
}

float Font::Ascent(float size) const { return static_cast<float>(ascender_) * size / static_cast<float>(unitsPerEm_); }

float Font::Descent(float size) const {
  // Returned as a positive distance: -200 of 1000 units at size 20 gives 4.
  return static_cast<float>(-descender_) * size / static_cast<float>(unitsPerEm_);
}

float Font::LineHeight(float size) const {
  return static_cast<float>(ascender_ - descender_ + lineGap_) * size / static_cast<float>(unitsPerEm_);
}

const std::vector<std::shared_ptr<Font>>& Font::Fallbacks() const {
  return hasOwnFallbacks_ ? fallbacks_ : DefaultFallbacks();
}

const std::vector<std::shared_ptr<Font>>& Font::DefaultFallbacks() {
  if (!DefaultChainSet()) {
    // Set before loading, so a font that fails to open is not tried again on each ask.
    DefaultChainSet() = true;
    for (const char* path :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"}) {
      // Caught for each path on its own, so one missing font does not cost the other.
      try {
        DefaultChain().push_back(FromFile(path));
      } catch (const tiko::Error& error) {
        tiko::LogFailure("Fallback font missing", error);
      }
    }
  }
  return DefaultChain();
}

void Font::SetDefaultFallbacks(std::vector<std::shared_ptr<Font>> fallbacks) {
  DefaultChain() = std::move(fallbacks);
  // Keeps the first ask from adding the system fonts to this chain, even when it is empty.
  DefaultChainSet() = true;
}

}  // namespace engine
