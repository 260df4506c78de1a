// The drawn HUD pieces: the contact pop curves, the multiplier ring's lit segments, the crown and
// the combo numerals' number and sheen.
#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"
#include "game/KitTestApp.h"
#include "game/run/TikoComboDigits.h"
#include "game/run/TikoHudWidgets.h"

namespace tiko {
namespace {

using engine::Object;
using engine::RectTransform;
using test::KitTest;

// Checks the HUD drawing code at two levels: the static motion and sweep functions are compared
// with tables of ages and values, while ring, crown and numerals are built as real components and
// judged by their mesh, text and version counter. The component tests go through Make, which hangs
// each widget under the booted game's canvas. Several checks lean on the state the last table row
// left behind, so the order of the rows matters.
TEST(ContactMotion, PopsUpAndSettles) {
  struct Case {
    // The curve starts at 0.97, peaks at 1.035 at 0.065 s and is back at 1 by 0.24 s. Age 0.1525
    // is midway between peak and end, and 1.0175 is midway between 1.035 and 1. A negative age
    // rests at 1, as does a long finished pop.
    float age, scale;
  } cases[] = {{-1, 1}, {0, 0.97f}, {0.065f, 1.035f}, {0.1525f, 1.0175f}, {0.24f, 1}, {2, 1}};
  for (const Case& c : cases) EXPECT_NEAR(TikoContactMotion::Scale(c.age), c.scale, 1e-6) << c.age;
  EXPECT_EQ(TikoContactMotion::Readability(0, 1), 0);
  EXPECT_EQ(TikoContactMotion::Readability(0.025f, 0.18f), 1);
  EXPECT_NEAR(TikoContactMotion::Readability(0.1f, 0.09f), 0.5f, 1e-6);
  EXPECT_NEAR(TikoContactMotion::ArrivalPulse(0.14f), 0.035f, 1e-6);
  EXPECT_EQ(TikoContactMotion::ArrivalPulse(0.3f), 0);
}

class HudWidgets : public KitTest {
 protected:
  // The rect gets its 100 by 100 size before the component is added, so the widget has a real area
  // when its mesh is first asked for.
  template <class T>
  T* Make(const char* name) {
    Object* object = Object::Create(name, &game->canvas->Owner());
    RectTransform* rect = RectTransform::Of(*object);
    rect->SetSizeDelta({100, 100});
    return object->AddComponent<T>();
  }
};

TEST_F(HudWidgets, TheRingLightsItsSegmentsInHundredTwentyEighths) {
  auto* ring = Make<TikoHudRing>("Multiplier ring");
  // Pure red lets the loop below recognise a lit segment by a red channel of 255.
  ring->SetColor({1, 0, 0, 1});
  struct Case {
    float progress;
    int lit;
  } cases[] = {{0.5f, 32}, {0.004f, 1}, {0.003f, 0}, {1.7f, 64}, {-1, 0}};
  for (const Case& c : cases) {
    ring->SetProgress(c.progress);
    const engine::VertexHelper& mesh = ring->Mesh();
    ASSERT_EQ(mesh.CurrentVertCount(), 4 * TikoHudRing::Segments);
    int lit = 0;
    // A segment owns four consecutive vertices, so reading the first of each group is enough to
    // count it.
    for (int i = 0; i < TikoHudRing::Segments; ++i)
      lit += mesh.Vertices()[static_cast<std::size_t>(4 * i)].color.r == 255 ? 1 : 0;
    EXPECT_EQ(lit, c.lit) << c.progress;
  }
  // The last row left the ring at step 0, and 0.0001 × 128 rounds to 0 again, so the version must
  // stay.
  std::uint64_t version = ring->Version();
  ring->SetProgress(0.0001f);
  EXPECT_EQ(ring->Version(), version) << "the same 128th draws nothing new";
}

TEST_F(HudWidgets, TheCrownIsSevenPointsInFiveTriangles) {
  auto* crown = Make<TikoFlawlessCrown>("Flawless crown");
  const engine::VertexHelper& mesh = crown->Mesh();
  // Fifteen indices over seven vertices mean that the triangles share corners.
  EXPECT_EQ(mesh.CurrentVertCount(), 7);
  EXPECT_EQ(mesh.CurrentIndexCount(), 15);
}

TEST_F(HudWidgets, ComboNumeralsClampTheirNumberAndSweepTheirSheen) {
  auto* digits = Make<TikoComboDigits>("Blender gold number");
  EXPECT_EQ(digits->Number(), 100);
  struct Case {
    int value, shown;
    const char* text;
  } cases[] = {{12345, 9999, "9999"}, {-3, 0, "0"}, {50, 50, "50"}};
  for (const Case& c : cases) {
    digits->SetNumber(c.value);
    EXPECT_EQ(digits->Number(), c.shown);
    EXPECT_EQ(digits->Digits(), c.text);
  }
  // The last row left 50 showing, which makes the next call a repeat.
  std::uint64_t version = digits->Version();
  digits->SetNumber(50);
  EXPECT_EQ(digits->Version(), version) << "the same number draws once";
  // Equal steps in time give equal steps in sweep: 0.35 s moves it by 0.9 each time.
  EXPECT_FLOAT_EQ(TikoComboDigits::SweepFor(0.1f), -0.3f);
  EXPECT_FLOAT_EQ(TikoComboDigits::SweepFor(0.45f), 0.6f);
  EXPECT_FLOAT_EQ(TikoComboDigits::SweepFor(0.8f), 1.5f);
}

}  // namespace
}  // namespace tiko
