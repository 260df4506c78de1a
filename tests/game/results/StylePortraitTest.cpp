// Style portraits: the vector fallback's pieces for each kind of item, the "miss" card, the square
// centred in any box, and the atlas read from a portrait list in a temporary assets folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/TempFolder.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Resources.h"
#include "engine/ui/VertexHelper.h"
#include "game/results/StudioTestSupport.h"
#include "game/results/TikoStylePortrait.h"
#include "profile/BackstageStyles.h"

namespace tiko {
namespace {

using Entry = TikoStylePortraitLibrary::Entry;

// `Regions` turns the entry list into a map by key. Of the six entries three are skipped and the
// two for "hit:soft" share one key, which leaves two regions. The first two entries fix the
// tolerance at the right edge: an overshoot of 0.00001 passes, 0.0001 does not.
TEST(StylePortraitRegions, KeepValidEntriesAndTheLaterOfTwo) {
  TikoStylePortraitLibrary::Data data;
  data.schema = 1;
  data.entries = {
      {"note:classic", 0.5f, 0, 0.50001f, 0.25f},  // x + w = 1.00001: kept
      {"note:obsidian", 0.5f, 0, 0.5001f, 0.25f},  // 1.0001: skipped
      {"pad:matte", 0.1f, 0.1f, 0, 0.2f},          // no width: skipped
      {"", 0, 0, 0.1f, 0.1f},                      // no key: skipped
      {"hit:soft", 0, 0, 0.1f, 0.1f},
      {"hit:soft", 0.2f, 0.3f, 0.1f, 0.1f},  // the later one wins
  };
  std::map<std::string, engine::Rect> regions = TikoStylePortraitLibrary::Regions(data);
  EXPECT_EQ(regions.size(), 2u);
  EXPECT_TRUE(regions.contains("note:classic"));
  // 0.2 and 0.3 come from the second "hit:soft" entry; the first one has 0 for both.
  EXPECT_FLOAT_EQ(regions.at("hit:soft").x, 0.2f);
  EXPECT_FLOAT_EQ(regions.at("hit:soft").y, 0.3f);
}

class StylePortraits : public test::StudioGameTest {
 protected:
  // The library keeps its state in statics that outlive a test. Without the reset, an atlas loaded
  // from a temporary folder would still be there for the next test.
  void TearDown() override {
    TikoStylePortraitLibrary::Reset();
    StudioGameTest::TearDown();
  }
  // Starts from a real catalogue item so that the remaining fields hold usable values, then
  // overrides group and style. The item is a local, so the pointer passed on is good only during
  // the call.
  TikoStylePortrait* Portrait(const std::string& group, std::int32_t style) {
    BackstageItem item = BackstageStyles::All().front();
    item.Group = group;
    item.Style = style;
    return game->StylePortrait(*game->menu, &item, 0, 0, 0.2f, 0.1f);
  }
  // Counts quads: each piece is expected to add four vertices, so 20 vertices are 5 pieces. The
  // integer division would hide a remainder if a piece were drawn with another number.
  static int Pieces(const TikoStylePortrait& portrait, engine::Rect rect = {0, 0, 100, 100}) {
    engine::VertexHelper vh;
    portrait.FillVector(vh, rect);
    return vh.CurrentVertCount() / 4;
  }
};

TEST_F(StylePortraits, VectorPiecesFollowTheGroupAndStyle) {
  Boot();
  struct Case {
    const char* group;
    std::int32_t style;
    int pieces;
  } cases[] = {
      {"hit", 2, 202}, {"hit", 4, 76}, {"hit", 3, 194}, {"finish", 0, 194}, {"note", 0, 5},
      {"note", 1, 6},  {"note", 2, 7}, {"pad", 1, 9},   {"pad", 0, 6},
  };
  // The numbers pin the drawing for each group and style, so a piece added or removed on purpose
  // needs its number changed here. For notes, styles 0, 1 and 2 give 5, 6 and 7.
  for (const Case& c : cases) EXPECT_EQ(Pieces(*Portrait(c.group, c.style)), c.pieces) << c.group << " " << c.style;
}

TEST_F(StylePortraits, WithoutAnItemTheMissCardIsDrawnSquareAndCentred) {
  Boot();
  TikoStylePortrait* miss = game->StylePortrait(*game->menu, nullptr, 0, 0, 0.2f, 0.1f, "Miss portrait");
  EXPECT_EQ(miss->group, "miss");
  EXPECT_EQ(miss->accent, game->gold);
  engine::VertexHelper vh;
  // A box wider than it is high shows the centring: the square's side is the smaller 100, and (300
  // - 100) / 2 puts its left edge at x = 100.
  miss->FillVector(vh, {0, 0, 300, 100});
  EXPECT_EQ(vh.CurrentVertCount() / 4, 5 + 4);  // background, card, highlight and a crack of four
  const std::vector<engine::UIVertex>& vertices = vh.Vertices();
  // The limits start far outside the box, so the first vertex replaces both.
  float minX = 1e9f, maxX = -1e9f;
  bool lightFace = false;
  for (const engine::UIVertex& v : vertices) {
    minX = std::min(minX, v.position.x);
    maxX = std::max(maxX, v.position.x);
    // One step of difference per channel is allowed, which leaves room for rounding when a colour
    // is turned into bytes.
    auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    lightFace = lightFace || (near(v.color.r, 224) && near(v.color.g, 217) && near(v.color.b, 191));
  }
  EXPECT_NEAR(minX, 100 + 4, 0.01f);  // the square (100, 0)-(200, 100), background inset 0.04
  EXPECT_NEAR(maxX, 100 + 96, 0.01f);
  EXPECT_TRUE(lightFace);
  Frame(30);
  Screenshot("style-portraits.png");
}

TEST_F(StylePortraits, AnAtlasRegionIsOneTexturedQuad) {
  TempFolder assets;
  std::filesystem::create_directories(assets.Path() + "/Tiko");
  std::vector<std::uint8_t> pixels(8 * 8 * 4, 255);
  engine::ImageCodec::WritePng(assets.Path() + "/Tiko/StylePortraits.png", 8, 8, 4, pixels);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the library reads it.
  std::ofstream(assets.Path() + "/Tiko/style-portraits.json")
      << R"({"schema":1,"sourceHash":"t","entries":[{"key":"note:classic","x":0.25,"y":0.5,"w":0.25,"h":0.5}]})";
  Boot();
  // The root is shared by the whole process, so it is kept here and put back at the end. The
  // checks in between are `EXPECT`s, which carry on after a failure and so still reach that last
  // line.
  std::filesystem::path root = engine::Resources::Root();
  engine::Resources::SetRoot(assets.Path());
  // Drops whatever the library loaded under the usual root while the game booted; the next
  // `TryGet` must read the list from the temporary folder.
  TikoStylePortraitLibrary::Reset();
  std::shared_ptr<engine::Texture> atlas;
  engine::Rect region;
  EXPECT_TRUE(TikoStylePortraitLibrary::TryGet("note:classic", atlas, region));
  EXPECT_NE(atlas, nullptr);
  EXPECT_FLOAT_EQ(region.x, 0.25f);
  EXPECT_FLOAT_EQ(region.height, 0.5f);
  // A key that the list doesn't have is refused even though the atlas itself is loaded.
  EXPECT_FALSE(TikoStylePortraitLibrary::TryGet("note:obsidian", atlas, region));
  EXPECT_FALSE(TikoStylePortraitLibrary::TryGet("", atlas, region));
  engine::Resources::SetRoot(root);
}

}  // namespace
}  // namespace tiko
