// The record of a failed run: its pieces in drawing order, the best-reach pointer, the arc and the
// miss marker as the arc grows, the miss time beside the ring, and the plain discs without art.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Log.h"
#include "base/TempFolder.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/KitTestApp.h"
#include "game/run/TikoRecordView.h"
#include "game/ui/TikoGraphics.h"

namespace tiko {
namespace {

using engine::Object;
using engine::RectTransform;
using test::KitTest;

// Each test puts a view on the canvas with Make, hands it progress, best reach and time text
// through Setup, and reads the outcome from its child objects and the ring's mesh. The ring's
// parts are told apart by vertex colour, so counting vertices of one colour answers whether a part
// is drawn. Setup alone shows the arc at full length; SetShown then sets how far it has grown, so
// it follows Setup. The record textures are held outside single views, which is why the test
// without art resets them before and after.
class RecordViewTest : public KitTest {
 protected:
  // Both anchors lie on one point, so the size delta is the whole size and not a margin to the
  // canvas: 300 gives a square of 300 by 300.
  TikoRecordView* Make(float x, float y, float size) {
    TikoRecordView* view =
        TikoRecordView::Create(*RectTransform::Of(game->canvas->Owner()), "Failed record", game->bold);
    view->Rect->SetAnchors({x, y}, {x, y});
    view->Rect->SetSizeDelta({size, size});
    return view;
  }
  // Vertices in the miss colour: only the miss marker uses it.
  static int MissVertices(TikoRecordRing& ring) {
    int count = 0;
    for (const auto& v : ring.Mesh().Vertices())
      count += v.color == engine::VertexHelper::ToColor32(TikoRecordRing::Miss) ? 1 : 0;
    return count;
  }
  // The arc and the best-reach pointer share this gold, so a count says something about the
  // pointer only against a count taken at the same progress.
  static int GoldVertices(TikoRecordRing& ring) {
    int count = 0;
    for (const auto& v : ring.Mesh().Vertices())
      count += v.color == engine::VertexHelper::ToColor32(TikoRecordRing::GoldTop) ? 1 : 0;
    return count;
  }
};

TEST_F(RecordViewTest, ChildrenComeInDrawingOrder) {
  TikoRecordView* view = Make(0.5f, 0.5f, 300);
  // The test without art reaches the vinyl as child 4 and the seam turn as child 6, so a change of
  // this order must be made there too.
  const char* names[] = {"Record shadow", "Record ring",    "Record flash",     "Record label turn",
                         "Record vinyl",  "Record spindle", "Record seam turn", "Record miss time"};
  Object& root = view->Owner();
  ASSERT_EQ(root.ChildCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(root.Child(i)->Name(), names[i]);
  EXPECT_EQ(root.Child(6)->ChildCount(), 2) << "the seam and its glow";
}

TEST_F(RecordViewTest, TheBestReachIsMarkedOnlyBeyondHalfAPercent) {
  TikoRecordView* view = Make(0.5f, 0.5f, 300);
  // The best reach lies 0.003 beyond the miss, under the 0.005 limit, so it is dropped to 0; 0.51
  // below lies 0.01 beyond and stays.
  view->Setup(nullptr, 0.5f, 0.503f, "1:23");
  EXPECT_EQ(view->Ring->Best, 0);
  int without = GoldVertices(*view->Ring);
  view->Setup(nullptr, 0.5f, 0.51f, "1:23");
  EXPECT_FLOAT_EQ(view->Ring->Best, 0.51f);
  EXPECT_EQ(GoldVertices(*view->Ring), without + 3) << "one gold triangle";
  view->Setup(nullptr, 1.7f, 0, "");
  EXPECT_EQ(view->ProgressValue(), 1) << "clamped";
}

TEST_F(RecordViewTest, TheArcGrowsToTheMissAndThenShowsItsTime) {
  TikoRecordView* view = Make(0.5f, 0.5f, 300);
  // A best reach of 0 keeps the pointer away, so the gold counted below can only come from the
  // arc.
  view->Setup(nullptr, 0.5f, 0, "1:23");
  EXPECT_GT(MissVertices(*view->Ring), 0);
  view->SetShown(0);
  EXPECT_EQ(MissVertices(*view->Ring), 0);
  EXPECT_EQ(GoldVertices(*view->Ring), 0) << "no arc";
  for (const auto& v : view->Ring->Mesh().Vertices())
    EXPECT_NE(v.color, engine::VertexHelper::ToColor32(TikoRecordRing::TickOn)) << "no tick lit";
  EXPECT_FALSE(view->TimeLabel->Enabled());
  view->SetShown(0.3f);
  EXPECT_EQ(MissVertices(*view->Ring), 0);
  EXPECT_FALSE(view->TimeLabel->Enabled());
  // The arc has now reached the miss exactly: equality is enough for the marker and the time to
  // appear.
  view->SetShown(0.5f);
  EXPECT_GT(MissVertices(*view->Ring), 0);
  EXPECT_TRUE(view->TimeLabel->Enabled());
  EXPECT_EQ(view->TimeLabel->GetText(), "1:23");
}

TEST_F(RecordViewTest, TheMissTimeStandsOnTheSideOfTheMiss) {
  // A quarter of the way round lies on the right, three quarters on the left. The alignment makes
  // the text run outward, away from the ring.
  struct Case {
    float progress, size;
    engine::TextAnchor align;
    bool right;
    int font;
  } cases[] = {{0.25f, 300, engine::TextAnchor::MiddleLeft, true, 16},
               {0.75f, 300, engine::TextAnchor::MiddleRight, false, 16},
               {0.25f, 40, engine::TextAnchor::MiddleLeft, true, 10}};
  for (const Case& c : cases) {
    TikoRecordView* view = Make(0.5f, 0.5f, c.size);
    view->Setup(nullptr, c.progress, 0, "0:42");
    Frame();
    EXPECT_EQ(view->TimeLabel->Alignment(), c.align) << c.progress;
    float x = view->TimeLabel->GetRectTransform().AnchoredPosition().x;
    EXPECT_EQ(x > 0, c.right) << c.progress;
    // Both progress values put the miss level with the centre, so x alone is the full distance: at
    // size 300 it is 150 times the ring radius plus 48.6.
    EXPECT_NEAR(std::abs(x), c.size * (0.5f * TikoRecordRing::RingRadius + 0.162f), 0.01f);
    EXPECT_EQ(view->TimeLabel->FontSize(), c.font) << "never below 10";
  }
}

// Nothing is expected here; two records in different states are drawn into one picture to be
// looked at.
TEST_F(RecordViewTest, RecordsAtTheirFailurePoints) {
  TikoRecordView* first = Make(0.5f, 0.72f, 320);
  first->Setup(nullptr, 0.3f, 0.5f, "0:48");
  first->SetSpin(25);
  TikoRecordView* second = Make(0.5f, 0.28f, 320);
  second->Setup(nullptr, 0.75f, 0, "2:05");
  second->SetFlash(0.3f);
  Frame(2);
  std::filesystem::create_directories("screenshots");
  engine::Graphics::SaveScreenshot("screenshots/hud-records.png");
}

TEST_F(RecordViewTest, WithoutRecordArtItSaysSoOnceAndDrawsPlainDiscs) {
  // Textures loaded by an earlier view would still be at hand, and the empty folder would go
  // unnoticed.
  TikoRecordView::ResetTextures();
  LogCapture log;
  std::filesystem::path assets = engine::Resources::Root();
  TempFolder empty;
  engine::Resources::SetRoot(empty.Path());
  TikoRecordView* view = Make(0.5f, 0.5f, 200);
  view->Setup(nullptr, 0.4f, 0, "0:10");
  // A second view meets the same empty folder, which is what proves that the message comes once
  // and not per view.
  Make(0.5f, 0.5f, 200);
  engine::Resources::SetRoot(assets);
  Frame();
  EXPECT_EQ(view->Owner().Child(4)->Name(), "Record vinyl");
  EXPECT_NE(view->Owner().Child(4)->GetComponent<TikoGlowDisc>(), nullptr) << "a plain disc";
  EXPECT_EQ(view->Owner().Child(6)->ChildCount(), 0) << "no seam";
  int said = 0;
  for (const auto& line : log.Lines())
    said += line.text == "ZELM record textures are missing (Resources/Tiko/Platte)." ? 1 : 0;
  EXPECT_EQ(said, 1);
  // Later views must look for the art again instead of keeping the result of the empty folder.
  TikoRecordView::ResetTextures();
}

}  // namespace
}  // namespace tiko
