/*
 * Follows text from markup to drawn glyphs: tags become styled spans, the layout breaks and places
 * lines in a box using font metrics, and an atlas stores the glyph pictures. Expected values
 * mostly come from the same font at run time, through Width, Ascent, Descent and LineHeight, so
 * the tests state relations instead of fixed pixel numbers. Coordinates grow upwards: the first
 * line has the highest baseline. Tests that only measure lines pass a null atlas; those that look
 * at quads pass a GlyphAtlas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>
#include "base/Errors.h"

#include "engine/assets/ImageCodec.h"
#include "engine/assets/Resources.h"
#include "engine/ui/TestFonts.h"
#include "engine/ui/text/Font.h"
#include "engine/ui/text/GlyphAtlas.h"
#include "engine/ui/text/RichText.h"
#include "engine/ui/text/TextLayout.h"

namespace engine {
namespace {

using test::DejaVu;

TextSettings Settings(int size = 20) {
  TextSettings s;
  s.font = DejaVu();
  s.fontSize = size;
  return s;
}

// The yardstick for box sizes and expected positions. It comes from the layout code itself, so the
// tests check that results agree with each other, not with an outside reference.
float Width(const std::string& text, int size = 20) { return TextLayout::PreferredWidth(text, Settings(size)); }

TEST(RichTextTest, PlainTextKeepsMarkupAsTyped) {
  StyledText styled = RichText::Parse("<size=30>a</size><color=#FF0000>b</color>", false);
  EXPECT_EQ(styled.visible, "<size=30>a</size><color=#FF0000>b</color>");
  ASSERT_EQ(styled.spans.size(), 1u);
  EXPECT_FALSE(styled.spans[0].size);
}

// A tag counts when its name is known and its value is valid; otherwise its characters stay
// visible. So the bold tags, size abc, size 0, the non-hex digits GG and a closing tag with
// nothing open remain in the text, while nested size and colour tags both vanish and leave n.
TEST(RichTextTest, ReadsOnlySizeAndColour) {
  struct Case {
    const char* text;
    const char* visible;
  } cases[] = {
      {"<size=30>big</size> small", "big small"},
      {"<color=#FF000080>red</color>", "red"},
      {"<b>bold</b>", "<b>bold</b>"},
      {"<size=abc>x", "<size=abc>x"},
      {"<size=0>x", "<size=0>x"},
      {"<color=#GG0000>x</color>", "<color=#GG0000>x</color>"},
      {"</color>x", "</color>x"},
      {"a < b > c", "a < b > c"},
      {"<size=12><color=#00FF00>n</color></size>", "n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RichText::Parse(c.text, true).visible, c.visible) << c.text;
}

// A change of style starts a new span, so the text splits into a, b, c and d. The colour tag sits
// inside the size tag, so c keeps size 30, and after both close d has no size of its own.
TEST(RichTextTest, SpansCarryTheirStyles) {
  StyledText styled = RichText::Parse("a<size=30>b<color=#FF000080>c</color></size>d", true);
  ASSERT_EQ(styled.visible, "abcd");
  ASSERT_EQ(styled.spans.size(), 4u);
  EXPECT_FALSE(styled.spans[0].size);
  EXPECT_EQ(styled.spans[1].size, 30);
  EXPECT_EQ(styled.spans[2].size, 30);
  ASSERT_TRUE(styled.spans[2].color);
  EXPECT_FLOAT_EQ(styled.spans[2].color->r, 1.0f);
  // The last two hex digits are the alpha: 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(styled.spans[2].color->a, 128.0f / 255.0f, 1e-6);
  EXPECT_FALSE(styled.spans[3].size);
  EXPECT_FALSE(RichText::ParseHexColor("#12345"));
  EXPECT_FALSE(RichText::ParseHexColor("123456"));
}

TEST(FontTest, BadBytesAreInvalidData) {
  EXPECT_THROW(Font::FromBytes({1, 2, 3, 4}, "junk"), tiko::InvalidData);
  EXPECT_THROW(Font::FromBytes({}, "empty"), tiko::InvalidData);
}

TEST(FontTest, LoadsFontResourcesByPath) {
  namespace fs = std::filesystem;
  // The resource root is shared by the whole process, so it is saved here and put back before the
  // first ASSERT, which would leave the test at once and skip the restore.
  fs::path previous = Resources::Root();
  fs::path root = fs::temp_directory_path() / ("engine-fonts-" + std::to_string(::getpid()));
  fs::create_directories(root / "Fonts");
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", root / "Fonts" / "Sans.ttf",
                fs::copy_options::overwrite_existing);
  Resources::SetRoot(root);
  auto font = Font::Load("Fonts/Sans");
  EXPECT_EQ(Font::Load("Fonts/Missing"), nullptr);
  Resources::SetRoot(previous);
  fs::remove_all(root);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->HasGlyph(U'ß'));
}

TEST(FontTest, MetricsScaleWithSize) {
  auto font = DejaVu();
  EXPECT_GT(font->Ascent(20), 0);
  EXPECT_GT(font->Descent(20), 0);
  EXPECT_NEAR(font->LineHeight(40), 2 * font->LineHeight(20), 1e-4);
  EXPECT_GE(font->LineHeight(20), font->Ascent(20) + font->Descent(20) - 1e-4);
  EXPECT_TRUE(font->HasGlyph(U'A'));
  EXPECT_FALSE(font->IsColor());
}

TEST(TextLayoutTest, WidthGrowsWithSizeAndKerningTightensPairs) {
  EXPECT_NEAR(Width("Hallo", 40), 2 * Width("Hallo", 20), 1e-3);
  EXPECT_LT(Width("AV"), Width("A") + Width("V"));
  EXPECT_NEAR(Width("ab"), Width("a") + Width("b"), 1e-3);
}

// Widths come from measured words, which puts cases right at the break: a box exactly as wide as
// alpha beta holds both words, and one unit more still has no room for gamma. Two newlines in a
// row make an empty line that counts, giving 3, and a newline at the end opens a second line, but
// empty text has no line at all.
TEST(TextLayoutTest, WrapsAtSpacesAndHardBreaks) {
  float twoWords = Width("alpha beta");
  struct Case {
    const char* name;
    std::string text;
    float width;
    std::size_t lines;
  } cases[] = {
      {"fits on one line", "alpha beta gamma", 1000, 1},
      {"exact width still fits", "alpha beta", twoWords, 1},
      {"third word wraps", "alpha beta gamma", twoWords + 1, 2},
      {"one word per line", "alpha beta gamma", Width("gamma") + 1, 3},
      {"newlines always break", "alpha\n\nbeta", 1000, 3},
      {"trailing newline", "alpha\n", 1000, 2},
      {"empty text", "", 1000, 0},
  };
  for (const Case& c : cases) {
    TextLayoutResult r = TextLayout::Build(c.text, Settings(), Rect(0, 0, c.width, 1000), nullptr);
    EXPECT_EQ(r.lines.size(), c.lines) << c.name;
  }
}

// The space at the break belongs to neither line's width. begin and end are offsets into visible,
// with end one past the last character, so end - begin is the length and the second line reads
// gamma without a leading space.
TEST(TextLayoutTest, LinesMeasureWithoutTrailingSpaces) {
  TextLayoutResult r =
      TextLayout::Build("alpha beta gamma", Settings(), Rect(0, 0, Width("alpha beta") + 1, 1000), nullptr);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_NEAR(r.lines[0].width, Width("alpha beta"), 1e-3);
  EXPECT_NEAR(r.lines[1].width, Width("gamma"), 1e-3);
  EXPECT_EQ(r.visible.substr(r.lines[1].begin, r.lines[1].end - r.lines[1].begin), "gamma");
}

TEST(TextLayoutTest, OverflowKeepsOneLine) {
  TextSettings s = Settings();
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  TextLayoutResult r = TextLayout::Build("alpha beta gamma", s, Rect(0, 0, 10, 1000), nullptr);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_NEAR(r.width, Width("alpha beta gamma"), 1e-3);
}

// A single word has no space to break at, so it is split between characters and wordsBroken
// reports it. The half unit of slack lets abc fit despite float rounding.
TEST(TextLayoutTest, AWordWiderThanTheBoxBreaksBetweenCharacters) {
  TextLayoutResult r = TextLayout::Build("abcdefgh", Settings(), Rect(0, 0, Width("abc") + 0.5f, 1000), nullptr);
  EXPECT_TRUE(r.wordsBroken);
  ASSERT_EQ(r.lines.size(), 3u);
  for (const TextLine& line : r.lines) EXPECT_LE(line.width, Width("abc") + 0.5f);
}

TEST(TextLayoutTest, NineAlignmentsPlaceTheBlock) {
  auto font = DejaVu();
  float w = Width("Mitte");
  // The box spans x 10 to 310 and y 20 to 220. Upper alignment hangs the ascent below 220, lower
  // alignment leaves the descent above 20, and middle halves the free height 200 - ascent -
  // descent. A word 50 wide would start at 10, at 10 + 250 / 2 = 135 or at 260.
  Rect box(10, 20, 300, 200);
  float ascent = font->Ascent(20), descent = font->Descent(20);
  struct Case {
    TextAnchor anchor;
    float x;
    float baseline;
  } cases[] = {
      {TextAnchor::UpperLeft, 10, 220 - ascent},
      {TextAnchor::UpperCenter, 10 + (300 - w) / 2, 220 - ascent},
      {TextAnchor::UpperRight, 310 - w, 220 - ascent},
      {TextAnchor::MiddleLeft, 10, 220 - (200 - ascent - descent) / 2 - ascent},
      {TextAnchor::MiddleCenter, 10 + (300 - w) / 2, 220 - (200 - ascent - descent) / 2 - ascent},
      {TextAnchor::MiddleRight, 310 - w, 220 - (200 - ascent - descent) / 2 - ascent},
      {TextAnchor::LowerLeft, 10, 20 + descent},
      {TextAnchor::LowerCenter, 10 + (300 - w) / 2, 20 + descent},
      {TextAnchor::LowerRight, 310 - w, 20 + descent},
  };
  for (const Case& c : cases) {
    TextSettings s = Settings();
    s.alignment = c.anchor;
    TextLayoutResult r = TextLayout::Build("Mitte", s, box, nullptr);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NEAR(r.lines[0].x, c.x, 1e-3) << static_cast<int>(c.anchor);
    EXPECT_NEAR(r.lines[0].baseline, c.baseline, 1e-3) << static_cast<int>(c.anchor);
  }
}

TEST(TextLayoutTest, LineSpacingScalesTheBaselineStep) {
  auto font = DejaVu();
  for (float spacing : {1.0f, 1.5f, 0.8f}) {
    TextSettings s = Settings();
    s.lineSpacing = spacing;
    TextLayoutResult r = TextLayout::Build("a\nb\nc", s, Rect(0, 0, 500, 500), nullptr);
    ASSERT_EQ(r.lines.size(), 3u);
    // Spacing scales the distance between baselines, not the glyphs. Three lines have two steps,
    // so the block is one ascent and one descent plus two scaled steps: a line height of 24 at
    // spacing 1.5 would add 72.
    EXPECT_NEAR(r.lines[0].baseline - r.lines[1].baseline, font->LineHeight(20) * spacing, 1e-3);
    EXPECT_NEAR(r.height, font->Ascent(20) + font->Descent(20) + 2 * font->LineHeight(20) * spacing, 1e-3);
  }
}

TEST(TextLayoutTest, TruncateDropsLinesThatDoNotFitWhole) {
  auto font = DejaVu();
  // Two lines need one baseline step besides ascent and descent. One unit less leaves room for a
  // single line, and a height of 5 holds none, so truncation can empty the layout. Vertical
  // overflow keeps the three lines and does not count as truncated.
  float twoLines = font->Ascent(20) + font->Descent(20) + font->LineHeight(20);
  struct Case {
    float height;
    VerticalWrapMode mode;
    std::size_t lines;
    bool truncated;
  } cases[] = {
      {twoLines + 1, VerticalWrapMode::Truncate, 2, true},
      {twoLines - 1, VerticalWrapMode::Truncate, 1, true},
      {5, VerticalWrapMode::Truncate, 0, true},
      {5, VerticalWrapMode::Overflow, 3, false},
      {1000, VerticalWrapMode::Truncate, 3, false},
  };
  for (const Case& c : cases) {
    TextSettings s = Settings();
    s.verticalOverflow = c.mode;
    TextLayoutResult r = TextLayout::Build("eins\nzwei\ndrei", s, Rect(0, 0, 500, c.height), nullptr);
    EXPECT_EQ(r.lines.size(), c.lines) << c.height;
    EXPECT_EQ(r.truncated, c.truncated) << c.height;
  }
}

TEST(TextLayoutTest, BestFitPicksTheLargestSizeThatFits) {
  struct Case {
    const char* text;
    Rect box;
  } cases[] = {
      {"Einstellungen", Rect(0, 0, 200, 100)},
      {"Ein langer Satz, der umbrechen muss", Rect(0, 0, 240, 120)},
      {"kurz", Rect(0, 0, 1000, 1000)},
  };
  for (const Case& c : cases) {
    TextSettings s = Settings();
    s.bestFit = true;
    s.minSize = 8;
    s.maxSize = 80;
    TextLayoutResult r = TextLayout::Build(c.text, s, c.box, nullptr);
    // Rebuilds the text at a fixed size and applies the fit rule from outside: not truncated, no
    // word split, not wider than the box. Best fit must pick a size that passes while the next one
    // up fails; at the maximum of 80 there is no larger size to try.
    auto fitsAt = [&](int size) {
      TextSettings fixed = Settings(size);
      TextLayoutResult f = TextLayout::Build(c.text, fixed, c.box, nullptr);
      return !f.truncated && !f.wordsBroken && f.width <= c.box.width + 1e-3f;
    };
    EXPECT_TRUE(fitsAt(r.fontSize)) << c.text;
    if (r.fontSize < 80) {
      EXPECT_FALSE(fitsAt(r.fontSize + 1)) << c.text;
    }
  }
  // When even the smallest size does not fit, best fit stops at minSize and does not go below it.
  TextSettings s = Settings();
  s.bestFit = true;
  s.minSize = 30;
  s.maxSize = 80;
  EXPECT_EQ(TextLayout::Build("unmöglich lang", s, Rect(0, 0, 20, 20), nullptr).fontSize, 30);
}

TEST(TextLayoutTest, BestFitMeasuresTheVisibleTextOnly) {
  TextSettings s = Settings();
  s.bestFit = true;
  s.minSize = 8;
  s.maxSize = 80;
  s.richText = true;
  Rect box(0, 0, 200, 60);
  // If the characters of the tags were measured too, the tagged text would need more room and
  // could get a smaller size than the same words without tags.
  int rich = TextLayout::Build("<color=#FF0000>Rot</color> und blau", s, box, nullptr).fontSize;
  s.richText = false;
  EXPECT_EQ(rich, TextLayout::Build("Rot und blau", s, box, nullptr).fontSize);
}

TEST(TextLayoutTest, RichSizeChangesTheLine) {
  TextSettings s = Settings();
  s.richText = true;
  TextLayoutResult r = TextLayout::Build("a<size=40>b</size>", s, Rect(0, 0, 500, 500), nullptr);
  ASSERT_EQ(r.lines.size(), 1u);
  // The width adds both runs at their own sizes, while the height follows the larger run: ascent
  // and descent at 40, not at the base size 20.
  EXPECT_NEAR(r.width, Width("a") + Width("b", 40), 1e-3);
  EXPECT_NEAR(r.lines[0].height, DejaVu()->Ascent(40) + DejaVu()->Descent(40), 1e-3);
}

TEST(TextLayoutTest, PreferredSizes) {
  TextSettings s = Settings();
  EXPECT_NEAR(TextLayout::PreferredWidth("eins\nzweiundzwanzig", s), Width("zweiundzwanzig"), 1e-3);
  auto font = DejaVu();
  EXPECT_NEAR(TextLayout::PreferredHeight("alpha beta", s, Width("alpha") + 1),
              font->Ascent(20) + font->Descent(20) + font->LineHeight(20), 1e-3);
}

TEST(TextLayoutTest, QuadsSitOnTheirLinesAndColourTagsTint) {
  GlyphAtlas atlas;
  TextSettings s = Settings(32);
  s.richText = true;
  s.color = Color(0, 0, 1, 1);
  TextLayoutResult r = TextLayout::Build("A <color=#FF0000>B</color>", s, Rect(0, 0, 500, 100), &atlas);
  ASSERT_EQ(r.quads.size(), 2u);  // the space draws nothing
  EXPECT_EQ(r.quads[0].color, Color(0, 0, 1, 1));
  EXPECT_EQ(r.quads[1].color, Color(1, 0, 0, 1));
  for (const GlyphQuad& q : r.quads) {
    EXPECT_NEAR(q.min.y, r.lines[0].baseline, 1.5);  // capitals stand on the baseline
    EXPECT_GT(q.max.y, q.min.y);
    EXPECT_GT(q.uvMax.x, q.uvMin.x);
    EXPECT_GT(q.uvMax.y, q.uvMin.y);
  }
  EXPECT_LT(r.quads[0].max.x, r.quads[1].min.x);
}

// Layouts share this thread's kept shaping storage: whatever came before, each text lays out as
// it did the first time (more paragraphs, then fewer, then rich spans, then plain).
TEST(TextLayoutTest, ALayoutIsTheSameWhateverWasLaidOutBefore) {
  GlyphAtlas atlas;
  TextSettings plain = Settings(24), rich = Settings(24);
  rich.richText = true;
  struct Case {
    const char* text;
    const TextSettings* settings;
  };
  const Case cases[] = {{"eins zwei drei vier\nfünf sechs\nsieben acht neun zehn", &plain},
                        {"kurz", &plain},
                        {"GUT\n<size=21>spät 40 ms</size>", &rich},
                        {"<color=#FF0000>rot</color> und blau", &rich},
                        {"", &plain},
                        {"ein sehr langes Wort: Donaudampfschifffahrt", &plain}};
  auto same = [](const TextLayoutResult& a, const TextLayoutResult& b) {
    if (a.visible != b.visible || a.lines.size() != b.lines.size() || a.quads.size() != b.quads.size()) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i)
      if (a.lines[i].begin != b.lines[i].begin || a.lines[i].end != b.lines[i].end || a.lines[i].x != b.lines[i].x ||
          a.lines[i].baseline != b.lines[i].baseline)
        return false;
    for (std::size_t i = 0; i < a.quads.size(); ++i)
      if (a.quads[i].min != b.quads[i].min || a.quads[i].max != b.quads[i].max || a.quads[i].color != b.quads[i].color)
        return false;
    return a.width == b.width && a.height == b.height && a.fontSize == b.fontSize;
  };
  Rect box(0, 0, 260, 300);
  std::vector<TextLayoutResult> first;
  std::vector<float> widths;
  for (const Case& c : cases) {
    first.push_back(TextLayout::Build(c.text, *c.settings, box, &atlas));
    widths.push_back(TextLayout::PreferredWidth(c.text, *c.settings));
  }
  // One result object is refilled by layout after layout, so leftovers of a longer text would show
  // in a shorter one. The first round runs the cases in order, the second backwards from index 5
  // to 0, which changes what comes before a text: the empty one follows a rich text first and the
  // long word later.
  TextLayoutResult kept;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      std::size_t at = round == 0 ? i : std::size(cases) - 1 - i;
      TextLayout::Build(cases[at].text, *cases[at].settings, box, &atlas, kept);
      EXPECT_TRUE(same(kept, first[at])) << cases[at].text;
      EXPECT_EQ(TextLayout::PreferredWidth(cases[at].text, *cases[at].settings), widths[at]) << cases[at].text;
    }
  }
}

TEST(TextLayoutTest, ShapingMissingFontIsAnArgumentError) {
  TextSettings s;
  EXPECT_THROW(TextLayout::Build("x", s, Rect(0, 0, 10, 10), nullptr), tiko::ArgumentError);
}

TEST(GlyphAtlasTest, GlyphsAreCachedAndPagesStartWhenFull) {
  GlyphAtlas atlas;
  auto font = DejaVu();
  const GlyphAtlas::Entry& first = atlas.Get(*font, 36, 20);
  // A copy, because the reference may lead to the same stored entry that is fetched again at the
  // end, and comparing that with itself would prove nothing.
  GlyphAtlas::Entry copy = first;
  EXPECT_EQ(atlas.GlyphCount(), 1u);
  atlas.Get(*font, 36, 20);
  EXPECT_EQ(atlas.GlyphCount(), 1u);
  // Big glyphs fill a page quickly; earlier glyphs keep their places.
  for (std::uint32_t glyph = 36; atlas.PageCount() < 2 && glyph < 1000; ++glyph) atlas.Get(*font, glyph, 180);
  // The loop ends at the second page or at glyph 1000, so an atlas that stays at one page fails
  // here instead of looping on.
  EXPECT_EQ(atlas.PageCount(), 2);
  const GlyphAtlas::Entry& again = atlas.Get(*font, 36, 20);
  EXPECT_EQ(again.page, copy.page);
  EXPECT_EQ(again.x, copy.x);
  EXPECT_EQ(again.y, copy.y);
}

// Writes the atlas of a mixed text for a person to look at: Barlow, DejaVu symbols and colour emoji.
TEST(GlyphAtlasTest, FallbackGlyphsRenderIntoTheAtlas) {
  auto barlow = test::Barlow();
  if (!barlow) GTEST_SKIP() << "Barlow not fetched";
  GlyphAtlas atlas;
  TextSettings s;
  s.font = barlow;
  s.fontSize = 48;
  std::string text = "Tiko Ⅱ ● ○ ♫ ★ ✓ ▶ ‹ › − … 🔒 👁 🎲 🔥 Äpfel";
  TextLayoutResult r = TextLayout::Build(text, s, Rect(0, 0, 2000, 100), &atlas);
  ASSERT_EQ(r.lines.size(), 1u);
  // Every visible character drew a glyph: 4 + 11 symbols + 4 emoji + 5 letters.
  EXPECT_EQ(r.quads.size(), 24u);
  int colourQuads = 0;
  for (const GlyphQuad& q : r.quads) {
    if (q.color == Color(1, 1, 1, 1)) ++colourQuads;
  }
  EXPECT_GE(colourQuads, 4);
  // The emoji are coloured in the atlas: some pixel is neither white nor transparent.
  const auto& pixels = atlas.GetPage(0).pixels;
  bool coloured = false;
  // Four bytes per pixel, alpha last. Asking for alpha above 200 leaves out faint edge pixels, and
  // one channel below 200 sets a pixel apart from white.
  for (std::size_t i = 0; i < pixels.size() && !coloured; i += 4) {
    coloured = pixels[i + 3] > 200 && (pixels[i] < 200 || pixels[i + 1] < 200 || pixels[i + 2] < 200);
  }
  EXPECT_TRUE(coloured);
  // Top row first, over a dark ground so the white outline glyphs show.
  constexpr int n = GlyphAtlas::kPageSize;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(n) * n * 3);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Row 0 of the atlas is the bottom one and a PNG starts at the top, so image row y is read
      // from n - 1 - y.
      const std::uint8_t* p = &pixels[(static_cast<std::size_t>(n - 1 - y) * n + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // Blends the pixel over grey 40 by its alpha: transparent gives 40, opaque gives the
        // pixel's own value, and white at alpha 128 gives (255 * 128 + 40 * 127) / 255 = 147.
        image[(static_cast<std::size_t>(y) * n + x) * 3 + c] =
            static_cast<std::uint8_t>((p[c] * p[3] + 40 * (255 - p[3])) / 255);
      }
    }
  }
  std::filesystem::create_directories("screenshots");
  ImageCodec::WritePng("screenshots/text-atlas.png", n, n, 3, image);
}

}  // namespace
}  // namespace engine
