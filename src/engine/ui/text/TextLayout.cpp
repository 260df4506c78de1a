#include "engine/ui/text/TextLayout.h"

#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "base/Errors.h"
#include "base/Text.h"
#include "engine/ui/text/Font.h"
#include "engine/ui/text/GlyphAtlas.h"
#include "engine/ui/text/RichText.h"

namespace engine {

namespace {

constexpr float kFitSlack = 1e-3f;  // widths and heights that match exactly still fit

struct ShapedGlyph {
  const Font* font;
  std::uint32_t glyph;
  float xOffset, yOffset;  // in ems
  float advance;           // in ems
};

// A cluster's glyphs: nearly always one or two, kept inline so shaping a caption does not
// allocate per character; longer sequences (emoji joins) spill to the heap.
class ClusterGlyphs {
 public:
  void push_back(const ShapedGlyph& glyph) {
    if (count_ < kInline) {
      inline_[count_] = glyph;
    } else {
      if (spill_.empty()) spill_.assign(inline_.begin(), inline_.end());
      spill_.push_back(glyph);
    }
    ++count_;
  }
  std::size_t size() const { return count_; }
  const ShapedGlyph& operator[](std::size_t i) const { return count_ <= kInline ? inline_[i] : spill_[i]; }

 private:
  static constexpr std::size_t kInline = 2;
  std::array<ShapedGlyph, kInline> inline_{};
  std::vector<ShapedGlyph> spill_;
  std::size_t count_ = 0;
};

// The smallest piece a line can break around: one grapheme-like cluster of shaped glyphs.
struct Cluster {
  std::size_t begin = 0, end = 0;  // byte range in the visible text
  ClusterGlyphs glyphs;
  float advance = 0;  // in ems
  std::optional<int> size;
  std::optional<Color> color;
  bool space = false;
};

using Paragraph = std::vector<Cluster>;

bool IsBreakingSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u200B' || c == U'\u3000'; }

// Characters that belong to the face of the character before them: joiners, variation selectors,
// combining marks, skin tones, keycaps; so an emoji sequence stays in one face.
bool JoinsPrevious(char32_t c) {
  return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x0300 && c <= 0x036F) ||
         (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

const Font* FaceFor(const Font& primary, char32_t c) {
  if (primary.HasGlyph(c)) return &primary;
  for (const auto& fallback : primary.Fallbacks()) {
    if (fallback && fallback->HasGlyph(c)) return fallback.get();
  }
  return &primary;
}

const StyledSpan& SpanAt(const StyledText& styled, std::size_t offset) {
  auto it = std::upper_bound(styled.spans.begin(), styled.spans.end(), offset,
                             [](std::size_t value, const StyledSpan& span) { return value < span.end; });
  return it == styled.spans.end() ? styled.spans.back() : *it;
}

// Shapes one run of a single face, appending its clusters.
// This thread's shaping buffer, emptied for each run and kept for the next.
hb_buffer_t* KeptBuffer() {
  struct Kept {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Kept() { hb_buffer_destroy(buffer); }
  };
  static thread_local Kept kept;
  hb_buffer_clear_contents(kept.buffer);
  return kept.buffer;
}

void ShapeRun(const Font& face, std::string_view text, std::size_t paragraphStart, std::size_t begin, std::size_t end,
              const StyledText& styled, Paragraph& out) {
  hb_buffer_t* buffer = KeptBuffer();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(begin),
                     static_cast<int>(end - begin));
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face.Shaper(), buffer, nullptr, 0);
  unsigned count = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  float em = face.UnitsPerEm();
  std::size_t first = out.size();
  for (unsigned i = 0; i < count; ++i) {
    std::size_t cluster = infos[i].cluster;
    if (out.size() == first || out.back().begin != paragraphStart + cluster) {
      Cluster next;
      next.begin = paragraphStart + cluster;
      out.push_back(std::move(next));
    }
    Cluster& c = out.back();
    float advance = static_cast<float>(positions[i].x_advance) / em;
    c.glyphs.push_back({&face, infos[i].codepoint, static_cast<float>(positions[i].x_offset) / em,
                        static_cast<float>(positions[i].y_offset) / em, advance});
    c.advance += advance;
  }
  for (std::size_t i = first; i < out.size(); ++i) {
    Cluster& c = out[i];
    c.end = i + 1 < out.size() ? out[i + 1].begin : paragraphStart + end;
    std::size_t at = c.begin - paragraphStart;
    char32_t ch = tiko::DecodeUtf8(text, at);
    c.space = IsBreakingSpace(ch);
    const StyledSpan& span = SpanAt(styled, c.begin);
    c.size = span.size;
    c.color = span.color;
  }
}

// Splits a paragraph into runs by face, then shapes each run into clusters.
void ShapeParagraph(const Font& primary, std::string_view text, std::size_t paragraphStart, const StyledText& styled,
                    Paragraph& clusters) {
  clusters.clear();
  clusters.reserve(text.size());  // at most one cluster per byte: one allocation, not a growth series
  std::size_t runStart = 0;
  const Font* runFace = nullptr;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = at;
    char32_t c = tiko::DecodeUtf8(text, at);
    const Font* face = (runFace != nullptr && JoinsPrevious(c)) ? runFace : FaceFor(primary, c);
    if (face != runFace) {
      if (runFace != nullptr) ShapeRun(*runFace, text, paragraphStart, runStart, start, styled, clusters);
      runFace = face;
      runStart = start;
    }
  }
  if (runFace != nullptr) ShapeRun(*runFace, text, paragraphStart, runStart, text.size(), styled, clusters);
}

struct Shaped {
  StyledText styled;
  std::vector<Paragraph> paragraphs;  // the first `count` are the text's; the rest wait for reuse
  std::vector<std::size_t> paragraphStarts;
  std::size_t count = 0;
};

void Shape(std::string_view text, const TextSettings& settings, Shaped& shaped) {
  if (!settings.font) throw tiko::ArgumentError("a text needs a font");
  RichText::Parse(text, settings.richText, shaped.styled);
  shaped.count = 0;
  shaped.paragraphStarts.clear();
  std::string_view visible = shaped.styled.visible;
  if (visible.empty()) return;
  std::size_t start = 0;
  while (true) {
    std::size_t newline = visible.find('\n', start);
    std::size_t end = newline == std::string_view::npos ? visible.size() : newline;
    std::string_view line = visible.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    shaped.paragraphStarts.push_back(start);
    if (shaped.paragraphs.size() == shaped.count) shaped.paragraphs.emplace_back();
    ShapeParagraph(*settings.font, line, start, shaped.styled, shaped.paragraphs[shaped.count++]);
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
}

struct LineRange {
  const Paragraph* paragraph;
  std::size_t paragraphStart;
  std::size_t first, last;  // clusters [first, last)
};

struct Flow {
  std::vector<LineRange> lines;
  bool wordsBroken = false;
};

float ClusterSize(const Cluster& c, int baseSize) { return static_cast<float>(c.size.value_or(baseSize)); }
float ClusterWidth(const Cluster& c, int baseSize) { return c.advance * ClusterSize(c, baseSize); }

// Greedy line filling: words move to the next line when they would pass the width; a word wider
// than a whole line is broken between clusters.
void FlowLines(const Shaped& shaped, int baseSize, bool wrap, float width, Flow& flow) {
  flow.lines.clear();
  flow.wordsBroken = false;
  for (std::size_t p = 0; p < shaped.count; ++p) {
    const Paragraph& clusters = shaped.paragraphs[p];
    std::size_t lineStart = 0;
    float lineWidth = 0;      // up to the end of the last word placed
    float pendingSpace = 0;   // spaces after that word
    bool placedWord = false;  // the current line holds a word
    std::size_t i = 0;
    auto newLine = [&](std::size_t at) {
      flow.lines.push_back({&clusters, shaped.paragraphStarts[p], lineStart, at});
      lineStart = at;
      lineWidth = pendingSpace = 0;
      placedWord = false;
    };
    while (i < clusters.size()) {
      if (clusters[i].space) {
        pendingSpace += ClusterWidth(clusters[i], baseSize);
        ++i;
        continue;
      }
      std::size_t wordEnd = i;
      float word = 0;
      while (wordEnd < clusters.size() && !clusters[wordEnd].space) word += ClusterWidth(clusters[wordEnd++], baseSize);
      if (!wrap || lineWidth + pendingSpace + word <= width + kFitSlack) {
        lineWidth += pendingSpace + word;
        pendingSpace = 0;
        placedWord = true;
        i = wordEnd;
        continue;
      }
      if (placedWord) {
        newLine(i);
        if (word <= width + kFitSlack) continue;
      }
      // The word alone is too wide: as many clusters per line as fit, at least one.
      flow.wordsBroken = true;
      lineWidth += pendingSpace;
      pendingSpace = 0;
      while (i < wordEnd) {
        float w = ClusterWidth(clusters[i], baseSize);
        if (placedWord && lineWidth + w > width + kFitSlack) newLine(i);
        lineWidth += w;
        placedWord = true;
        ++i;
      }
    }
    flow.lines.push_back({&clusters, shaped.paragraphStarts[p], lineStart, clusters.size()});
  }
}

struct PlacedLine {
  LineRange range;
  float width, size, ascent, descent, baseline;  // baseline measured down from the block's top
};

void PlaceLines(const Flow& flow, const Font& font, int baseSize, float lineSpacing, std::vector<PlacedLine>& placed) {
  placed.clear();
  float baseline = 0;
  for (const LineRange& range : flow.lines) {
    const Paragraph& clusters = *range.paragraph;
    float size = 0, width = 0, trailing = 0;
    for (std::size_t i = range.first; i < range.last; ++i) {
      size = std::max(size, ClusterSize(clusters[i], baseSize));
      float w = ClusterWidth(clusters[i], baseSize);
      if (clusters[i].space) {
        trailing += w;
      } else {
        width += trailing + w;
        trailing = 0;
      }
    }
    if (size == 0) size = static_cast<float>(baseSize);
    PlacedLine line{range, width, size, font.Ascent(size), font.Descent(size), 0};
    baseline = placed.empty() ? line.ascent : baseline + font.LineHeight(size) * lineSpacing;
    line.baseline = baseline;
    placed.push_back(line);
  }
}

// This thread's shaping, flowing and placing storage, kept between layouts: laying out a caption
// again allocates nothing once the thread has seen its length.
struct Workspace {
  Shaped shaped;
  Flow flow;
  std::vector<PlacedLine> lines;
};

Workspace& KeptWorkspace() {
  static thread_local Workspace workspace;
  return workspace;
}

float BlockHeight(const std::vector<PlacedLine>& lines) {
  return lines.empty() ? 0.0f : lines.back().baseline + lines.back().descent;
}

float WidestLine(const std::vector<PlacedLine>& lines) {
  float widest = 0;
  for (const PlacedLine& line : lines) widest = std::max(widest, line.width);
  return widest;
}

bool Fits(Workspace& w, const TextSettings& settings, int size, Rect rect) {
  bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
  FlowLines(w.shaped, size, wrap, rect.width, w.flow);
  if (w.flow.wordsBroken) return false;
  PlaceLines(w.flow, *settings.font, size, settings.lineSpacing, w.lines);
  return BlockHeight(w.lines) <= rect.height + kFitSlack && WidestLine(w.lines) <= rect.width + kFitSlack;
}

int BestFitSize(Workspace& w, const TextSettings& settings, Rect rect) {
  int low = std::max(1, settings.minSize), high = std::max(low, settings.maxSize);
  if (!Fits(w, settings, low, rect)) return low;
  while (low < high) {  // the largest size that fits; fitting shrinks as the size grows
    int mid = low + (high - low + 1) / 2;
    if (Fits(w, settings, mid, rect)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

float HorizontalFactor(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return 0.5f;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
      return 1.0f;
    default:
      return 0.0f;
  }
}

float VerticalFactor(TextAnchor a) {  // 0 top, 0.5 middle, 1 bottom
  switch (a) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      return 0.5f;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      return 1.0f;
    default:
      return 0.0f;
  }
}

void EmitQuads(const PlacedLine& line, float x, float baselineY, int baseSize, const TextSettings& settings,
               GlyphAtlas& atlas, std::vector<GlyphQuad>& out) {
  const Paragraph& clusters = *line.range.paragraph;
  float pen = x;
  constexpr float kPage = static_cast<float>(GlyphAtlas::kPageSize);
  for (std::size_t i = line.range.first; i < line.range.last; ++i) {
    const Cluster& c = clusters[i];
    float size = ClusterSize(c, baseSize);
    int pixelSize = std::max(1, static_cast<int>(std::lround(size * settings.pixelScale)));
    float unitsPerPixel = size / static_cast<float>(pixelSize);
    Color color = c.color.value_or(settings.color);
    for (std::size_t g = 0; g < c.glyphs.size(); ++g) {
      const ShapedGlyph& glyph = c.glyphs[g];
      const GlyphAtlas::Entry& entry = atlas.Get(*glyph.font, glyph.glyph, pixelSize);
      if (entry.width > 0 && !c.space) {
        GlyphQuad quad;
        quad.min.x = pen + glyph.xOffset * size + entry.left * unitsPerPixel;
        quad.max.y = baselineY + glyph.yOffset * size + entry.top * unitsPerPixel;
        quad.max.x = quad.min.x + static_cast<float>(entry.width) * unitsPerPixel;
        quad.min.y = quad.max.y - static_cast<float>(entry.height) * unitsPerPixel;
        quad.uvMin = {static_cast<float>(entry.x) / kPage, static_cast<float>(entry.y) / kPage};
        quad.uvMax = {static_cast<float>(entry.x + entry.width) / kPage,
                      static_cast<float>(entry.y + entry.height) / kPage};
        quad.page = entry.page;
        quad.color = entry.color ? Color(1, 1, 1, color.a) : color;
        out.push_back(quad);
      }
      pen += glyph.advance * size;
    }
  }
}

}  // namespace

TextLayoutResult TextLayout::Build(std::string_view text, const TextSettings& settings, Rect rect, GlyphAtlas* atlas) {
  TextLayoutResult result;
  Build(text, settings, rect, atlas, result);
  return result;
}

void TextLayout::Build(std::string_view text, const TextSettings& settings, Rect rect, GlyphAtlas* atlas,
                       TextLayoutResult& result) {
  // Emptied first, so a text that fails to lay out leaves nothing stale behind.
  result.visible.clear();
  result.lines.clear();
  result.quads.clear();
  result.fontSize = 0;
  result.width = result.height = 0;
  result.truncated = result.wordsBroken = false;
  Workspace& w = KeptWorkspace();
  const Shaped& shaped = w.shaped;
  Shape(text, settings, w.shaped);
  int size = settings.bestFit ? BestFitSize(w, settings, rect) : settings.fontSize;
  result.fontSize = size;
  bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
  FlowLines(shaped, size, wrap, rect.width, w.flow);
  result.wordsBroken = w.flow.wordsBroken;
  PlaceLines(w.flow, *settings.font, size, settings.lineSpacing, w.lines);
  std::vector<PlacedLine>& lines = w.lines;
  if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
    // Only lines that fit whole are shown; a box too low for the first line shows nothing.
    std::size_t keep = 0;
    while (keep < lines.size() && lines[keep].baseline + lines[keep].descent <= rect.height + kFitSlack) ++keep;
    result.truncated = keep < lines.size();
    lines.resize(keep);
  }
  result.height = BlockHeight(lines);
  result.width = WidestLine(lines);
  float blockTop = rect.YMax() - (rect.height - result.height) * VerticalFactor(settings.alignment);
  float hFactor = HorizontalFactor(settings.alignment);
  // A glyph takes at least a byte: one allocation for the quads instead of a growth series.
  if (atlas != nullptr) result.quads.reserve(shaped.styled.visible.size());
  result.lines.reserve(lines.size());
  for (const PlacedLine& line : lines) {
    TextLine out;
    const Paragraph& clusters = *line.range.paragraph;
    out.begin = line.range.first < clusters.size() ? clusters[line.range.first].begin : line.range.paragraphStart;
    out.end = line.range.last > line.range.first ? clusters[line.range.last - 1].end : out.begin;
    out.x = rect.x + (rect.width - line.width) * hFactor;
    out.baseline = blockTop - line.baseline;
    out.width = line.width;
    out.height = line.ascent + line.descent;
    if (atlas != nullptr) EmitQuads(line, out.x, out.baseline, size, settings, *atlas, result.quads);
    result.lines.push_back(out);
  }
  result.visible.assign(shaped.styled.visible);
}

namespace {

// The lines of a text at its preferred size, flowed into width (no wrap: each paragraph a line).
const std::vector<PlacedLine>& PreferredLines(std::string_view text, const TextSettings& settings, bool wrap,
                                              float width) {
  Workspace& w = KeptWorkspace();
  Shape(text, settings, w.shaped);
  int size = settings.bestFit ? settings.maxSize : settings.fontSize;
  FlowLines(w.shaped, size, wrap, width, w.flow);
  PlaceLines(w.flow, *settings.font, size, settings.lineSpacing, w.lines);
  return w.lines;
}

}  // namespace

float TextLayout::PreferredWidth(std::string_view text, const TextSettings& settings) {
  return WidestLine(PreferredLines(text, settings, false, 0));
}

float TextLayout::PreferredHeight(std::string_view text, const TextSettings& settings, float width) {
  bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
  return BlockHeight(PreferredLines(text, settings, wrap, width));
}

}  // namespace engine
