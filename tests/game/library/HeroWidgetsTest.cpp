// The home hero's widgets on their own: the carousel's layout and spring, the caption's fading,
// the backdrop veil's shape, the gesture's thresholds and the flying cover's geometry.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"
#include "game/KitTestApp.h"
#include "game/library/TikoAlbumBackdropVeil.h"
#include "game/library/TikoCoverGesture.h"
#include "game/library/TikoCoverLink.h"
#include "game/library/TikoHeroCaptionMotion.h"
#include "game/library/TikoHeroCarousel.h"

namespace tiko {
namespace {

using test::KitTest;

// Tests the hero's widgets without booting the game, each on bare scene objects with round sizes,
// so that the expected numbers can be worked out by hand. The carousel gets its cards and shades
// from the fixture and reports back through two events, which the fixture records. Drags and
// selections act on the carousel at once, while springs and reveals need frames, here 60 a second.
// The veil, the gesture threshold and the flying cover are checked as plain geometry and
// arithmetic.
class HeroWidgets : public KitTest {
 protected:
  // A canvas at scale 1 holding a carousel 1000 units wide with its three mounts.
  TikoHeroCarousel& Carousel() {
    engine::Object* root = engine::Object::Create("Unit canvas");
    auto* canvas = root->AddComponent<engine::Canvas>();
    // Gives a canvas scale of 1, so that carousel units and screen pixels are the same in the
    // tests below.
    canvas->referenceResolution = {540, 960};
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1);
    auto* track = engine::RectTransform::Of(*engine::Object::Create("Unit carousel", root));
    track->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    track->SetSizeDelta({1000, 300});
    auto* carousel = track->Owner().AddComponent<TikoHeroCarousel>();
    for (std::size_t card = 0; card < 3; ++card) {
      // The carousel lays out what it finds in Cards and Shades, so all three places are filled
      // before a test drags or selects.
      auto* mount = engine::RectTransform::Of(*engine::Object::Create("Unit mount", &track->Owner()));
      carousel->Cards[card] = mount;
      carousel->Shades[card] = mount->Owner().AddComponent<engine::CanvasGroup>();
    }
    carousel->Selected.Subscribe([this](int step) { selected.push_back(step); });
    carousel->Progress.Subscribe([this](float value) { progress = value; });
    return *carousel;
  }
  static float ScaleOf(const TikoHeroCarousel& c, std::size_t card) { return c.Cards[card]->Owner().LocalScale().x; }
  std::vector<int> selected;
  float progress = -1;
};

TEST_F(HeroWidgets, ADragLaysTheCardsOutByHowCloseTheyAreToTheMiddle) {
  TikoHeroCarousel& c = Carousel();
  ASSERT_FLOAT_EQ(c.CardDistance(), 650);
  // Half of the 650 units between two cards, so the reported progress is 0.5.
  c.Drag(325);
  EXPECT_FLOAT_EQ(progress, 0.5f);
  struct Case {
    std::size_t card;
    float scale, opacity;
  };
  // Cards 0 and 1 are both half a card from the middle, card 2 one and a half, which counts as a
  // full one. Scale loses 0.14 and opacity 0.76 per card: 1 - 0.07 = 0.93 and 1 - 0.38 = 0.62, and
  // at the far end 0.86 and 0.24.
  for (Case k : {Case{0, 0.93f, 0.62f}, Case{1, 0.93f, 0.62f}, Case{2, 0.86f, 0.24f}}) {
    EXPECT_NEAR(ScaleOf(c, k.card), k.scale, 1e-6) << k.card;
    EXPECT_NEAR(c.Shades[k.card]->Alpha(), k.opacity, 1e-6) << k.card;
    // The three mounts share one shift, the offset itself, so they move as a row.
    EXPECT_FLOAT_EQ(c.Cards[k.card]->AnchoredPosition().x, 325) << k.card;
  }
  c.Drag(-2000);
  EXPECT_FLOAT_EQ(c.offset, -650) << "clamped to one card";
  EXPECT_TRUE(c.InMotion());
}

TEST_F(HeroWidgets, ASelectionSpringsOnceAndBlocksNewOnesUntilItLands) {
  TikoHeroCarousel& c = Carousel();
  c.Select(1);
  // Step 1 aims at -650, as the next song comes in from the right. The second call must not turn
  // the spring round.
  c.Select(-1);
  EXPECT_FLOAT_EQ(c.target, -650) << "a pending selection ignores the next";
  c.Drag(100);
  EXPECT_FLOAT_EQ(c.offset, 0) << "and drags";
  Frame(2);
  EXPECT_LT(c.offset, 0);
  EXPECT_TRUE(selected.empty());
  for (int i = 0; i < 240 && !c.Settled(); ++i) Frame();
  EXPECT_EQ(selected, std::vector<int>{1});
  // A spring that lands by itself rests at its target and reports its step there. Bringing the
  // cards back to the middle is left to ResetSelection, which the listener's side calls once the
  // new song is in place.
  EXPECT_FLOAT_EQ(c.offset, -650);
  c.ResetSelection();
  EXPECT_FLOAT_EQ(c.offset, 0);
  EXPECT_EQ(selected, std::vector<int>{1}) << "a reset reports nothing";
}

TEST_F(HeroWidgets, CompletingASpringReportsItsStepAtOnce) {
  TikoHeroCarousel& c = Carousel();
  c.Flick(-1500);
  c.Select(-1);
  Frame(3);
  ASSERT_TRUE(c.InMotion());
  // Ends the spring without waiting for frames: the step is reported at once, and offset and speed
  // are both zero afterwards, unlike a natural landing, which stays at the target.
  c.CompleteSelection();
  EXPECT_EQ(selected, std::vector<int>{-1});
  EXPECT_TRUE(c.Settled());
  EXPECT_FLOAT_EQ(c.offset, 0);
  EXPECT_FLOAT_EQ(c.velocity, 0);
  c.CompleteSelection();
  EXPECT_EQ(selected.size(), 1u) << "nothing pending, nothing raised";
}

TEST_F(HeroWidgets, TheCaptionDimsWithTravelAndFadesInAfterAReveal) {
  auto* title = engine::RectTransform::Of(*engine::Object::Create("Unit title"));
  auto* caption = title->Owner().AddComponent<TikoHeroCaptionMotion>();
  caption->Configure({title});
  // Half a card of travel to the left takes a third of the opacity, 1 - 0.34 = 0.66, and the
  // title's canvas group has to follow the same value.
  caption->Travel(-0.5f);
  EXPECT_NEAR(caption->Opacity, 0.66f, 1e-6);
  EXPECT_NEAR(title->Owner().GetComponent<engine::CanvasGroup>()->Alpha(), 0.66f, 1e-6);
  caption->Travel(0);
  caption->Reveal();
  EXPECT_FLOAT_EQ(caption->Opacity, 0);
  Frame(8);  // 8/60 s of the 0.24 s reveal
  EXPECT_GT(caption->Opacity, 0.5f);
  EXPECT_LT(caption->Opacity, 1);
  // 18 frames in all are 0.3 s, past the 0.24 s the reveal takes.
  Frame(10);
  EXPECT_FLOAT_EQ(caption->Opacity, 1);
  caption->Reduced = true;
  caption->Travel(1);
  EXPECT_FLOAT_EQ(caption->Opacity, 1) << "reduced effects keep the words";
}

TEST(HeroVeil, DarkInsideAndFadingAtTheEdges) {
  struct Case {
    int column, row;
    float alpha;
  };
  // Columns and rows run from 0 to 12, so 6 is the middle and both ends are clear. One step in,
  // the side has reached 0.6256 and the row 0.8611: the fade is wider at the sides than at top and
  // bottom.
  for (Case c : {Case{6, 6, 0.93f}, Case{1, 6, 0.6256f}, Case{6, 1, 0.8611f}, Case{0, 0, 0}, Case{12, 12, 0}})
    EXPECT_NEAR(TikoAlbumBackdropVeil::Alpha(c.column, c.row), c.alpha, 1e-4) << c.column << "," << c.row;
}

TEST_F(HeroWidgets, TheVeilIsAThirteenByThirteenGrid) {
  auto* rect = engine::RectTransform::Of(*engine::Object::Create("Unit veil"));
  rect->SetSizeDelta({120, 60});
  auto* veil = rect->Owner().AddComponent<TikoAlbumBackdropVeil>();
  engine::VertexHelper mesh;
  struct Probe : TikoAlbumBackdropVeil {
    void Fill(engine::VertexHelper& vh) { OnPopulateMesh(vh); }
  };
  static_cast<Probe*>(veil)->Fill(mesh);
  // 13 × 13 points make 169 vertices, and the 12 × 12 cells between them take two triangles of
  // three indices each, 864 in total.
  ASSERT_EQ(mesh.CurrentVertCount(), 169);
  EXPECT_EQ(mesh.CurrentIndexCount(), 12 * 12 * 6);
  // Vertex 84 is row 6, column 6 (6 × 13 + 6), the middle of the grid, where the veil is darkest.
  EXPECT_EQ(mesh.Vertices()[84].color, engine::VertexHelper::ToColor32({0.015f, 0.012f, 0.009f, 0.93f}));
  const std::vector<std::uint32_t>& first = mesh.Indices();
  // Vertex 14 is one row up and one column on from vertex 0, as a row holds 13. The cell's two
  // triangles share the diagonal from 0 to 14.
  EXPECT_EQ((std::array<std::uint32_t, 6>{first[0], first[1], first[2], first[3], first[4], first[5]}),
            (std::array<std::uint32_t, 6>{0, 1, 14, 0, 14, 13}));
}

TEST(CoverGestureRule, TheSongChangeDistanceFollowsTheScreenWidth) {
  struct Case {
    float width, threshold;
  };
  // The distance is 8 % of the width, held between 36 and 120: 540 gives 43.2, 270 would give 21.6
  // and is raised to 36, 2400 would give 192 and is cut to 120.
  for (Case c : {Case{540, 43.2f}, Case{270, 36}, Case{1080, 86.4f}, Case{2400, 120}})
    EXPECT_NEAR(TikoCoverGesture::Threshold(c.width), c.threshold, 1e-4) << c.width;
}

TEST_F(HeroWidgets, AFlyingCoverMeasuresInItsRootAndEasesLikeTheMenu) {
  EXPECT_FLOAT_EQ(TikoCoverLink::Ease(0.5f), 0.5f);
  // The curve is 3t² - 2t³: at a quarter that is 0.1875 - 0.03125 = 0.15625, a slow start that
  // mirrors itself past the half.
  EXPECT_FLOAT_EQ(TikoCoverLink::Ease(0.25f), 0.15625f);
  auto* root = engine::RectTransform::Of(*engine::Object::Create("Unit root"));
  root->SetSizeDelta({400, 400});
  auto* child = engine::RectTransform::Of(*engine::Object::Create("Unit child", &root->Owner()));
  child->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  child->SetSizeDelta({100, 50});
  child->SetAnchoredPosition({30, -20});
  engine::Rect bounds = TikoCoverLink::Bounds(*root, *child);
  // Measured from the root's centre to the child's lower left corner: 30 - 100 / 2 = -20 across
  // and -20 - 50 / 2 = -45 up.
  EXPECT_NEAR(bounds.x, -20, 1e-4);
  EXPECT_NEAR(bounds.y, -45, 1e-4);
  EXPECT_NEAR(bounds.width, 100, 1e-4);
  EXPECT_NEAR(bounds.height, 50, 1e-4);
}

}  // namespace
}  // namespace tiko
