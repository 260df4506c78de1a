// A canvas that rewrites only the changed graphics' ranges of its batch must end where a whole
// rebuild ends: after each change below, the batch's vertices, colours, uvs and triangles and the
// rendered pixels equal those of a whole layout and rebuild of the same tree.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TestFonts.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestApp.h"

namespace engine {
namespace {

using test::UiTest;

// Owns copies of the batch and the screen, so it stays valid when the canvas later overwrites its
// mesh.
struct BatchSnapshot {
  std::vector<Vector3> positions;
  std::vector<Color32> colors;
  std::vector<Vector4> uv0, uv1;
  std::vector<std::vector<std::uint32_t>> triangles;
  std::vector<Color32> pixels;
};

// The pixels come from the screen as last drawn, so call this after a Frame, or mesh and image may
// belong to different states.
BatchSnapshot Snapshot(const Canvas& canvas) {
  const Mesh& mesh = canvas.BatchMesh();
  BatchSnapshot s{mesh.Vertices(), mesh.Colors32(), mesh.GetUVs4(0), mesh.GetUVs4(1), {}, Graphics::ReadScreenPixels()};
  // Kept as one list per submesh, so a different split shows up even if the indices are the same
  // overall.
  for (int i = 0; i < mesh.SubMeshCount(); ++i) s.triangles.push_back(mesh.GetTriangles(i));
  return s;
}

void ExpectSame(const BatchSnapshot& patched, const BatchSnapshot& whole) {
  // Ends the comparison when the sizes differ. The rest compares without tolerance, since a
  // patched range must hold the same values as a rebuilt one.
  ASSERT_EQ(patched.positions.size(), whole.positions.size());
  EXPECT_TRUE(patched.positions == whole.positions);
  EXPECT_TRUE(patched.colors == whole.colors);
  EXPECT_TRUE(patched.uv0 == whole.uv0);
  EXPECT_TRUE(patched.uv1 == whole.uv1);
  EXPECT_TRUE(patched.triangles == whole.triangles);
  EXPECT_TRUE(patched.pixels == whole.pixels);
}

// A clipped list of rows in a column (panel, caption, badge) under a fading group, a masked panel
// with a caption, a bar whose captions a row group sizes, and a progress track whose fill carries
// a caption.
class CanvasPatchTest : public UiTest {
 public:
  // x and w are fractions of the parent's width; the box spans its height from 0.1 to 0.9. With x
  // = -0.2 and w = 1.4 it reaches 0.2 past the parent on both sides. The object is called Caption
  // whatever its text, so a caption to be looked up from the canvas by name has to be renamed.
  static Text* Caption(Object* parent, const std::string& text, float x, float w) {
    auto* caption = Box("Caption", parent, x, 0.1f, w, 0.8f)->Owner().AddComponent<Text>();
    caption->SetFont(test::DejaVu());
    caption->SetFontSize(30);
    caption->SetAlignment(TextAnchor::MiddleLeft);
    caption->SetText(text);
    return caption;
  }

  void BuildPage() {
    auto sprite = RoundedSprite();
    RectTransform* list = Box("List", canvasObject, 0.05f, 0.3f, 0.9f, 0.6f);
    list->Owner().AddComponent<RectClip>()->SetSoftness({0, 20});
    list->Owner().AddComponent<CanvasGroup>()->SetAlpha(0.9f);
    auto* column = list->Owner().AddComponent<VerticalLayoutGroup>();
    column->spacing = 12;
    // Rows keep their preferred height rather than share out spare room: six of 110 with five gaps
    // of 12 take 720 units.
    column->childForceExpandHeight = false;
    for (int i = 0; i < 6; ++i) {
      Object* row = Object::Create("Row " + std::to_string(i), &list->Owner());
      auto* panel = row->AddComponent<Image>();
      panel->SetSprite(sprite);
      panel->SetType(ImageType::Sliced);
      panel->SetColor({0.1f, 0.2f, 0.25f, 1});
      row->AddComponent<LayoutElement>()->preferredHeight = 110;
      Caption(row, "Zeile " + std::to_string(i + 1), 0.05f, 0.6f);
      Image* badge = Panel("Badge", row, {0.9f, 0.6f, 0.2f, 1}, 0.8f, 0.2f, 0.15f, 0.6f);
      badge->SetSprite(sprite);
      badge->SetType(ImageType::Sliced);
      // Gives the row an alpha of its own beneath the list's group, so the cases can fade one row
      // or the whole list.
      row->AddComponent<CanvasGroup>();
    }
    Image* masked = Panel("Masked", canvasObject, {0.3f, 0.3f, 0.8f, 1}, 0.1f, 0.12f, 0.5f, 0.12f);
    masked->SetSprite(sprite);
    masked->Owner().AddComponent<Mask>();
    // Overhangs the mask by a fifth of its width on both sides, so the mask has something to cut.
    Caption(&masked->Owner(), "Maskiert und sehr lang geschrieben", -0.2f, 1.4f);
    RectTransform* bar = Box("Bar", canvasObject, 0.05f, 0.02f, 0.9f, 0.08f);
    bar->Owner().AddComponent<HorizontalLayoutGroup>()->childForceExpandWidth = false;
    for (const char* word : {"Eins", "Zwei", "Drei"}) {
      Text* text = Caption(&bar->Owner(), word, 0, 1);
      // Lets a test find this caption by its word; three siblings called Caption could not be told
      // apart.
      text->Owner().SetName(word);
    }
    Image* track = Panel("Track", canvasObject, {0.1f, 0.1f, 0.1f, 1}, 0.05f, 0.22f, 0.9f, 0.05f);
    // The width of 0.3 puts the right anchor at 0.3, which the fill cases move to 0.75 and then
    // 0.5, as a progress bar would.
    Image* fill = Panel("Fill", &track->Owner(), {0.9f, 0.7f, 0.4f, 1}, 0, 0, 0.3f, 1);
    Caption(&fill->Owner(), "30 %", 0.1f, 0.8f)->Owner().SetName("Share");
    // Lets layout and batch settle, so that the first CheckChange measures its own change and not
    // the building of the page.
    Frame(2);
  }

  // Yields one match where a name occurs more than once, as Badge does in the six rows. The
  // helpers below dereference the result, so the name must exist.
  Object* Find(const char* name) const { return canvasObject->FindDeep(name); }
  // Goes in two stages because the rows share the name Caption: first the row, then its direct
  // child.
  Text* CaptionOf(const char* row) const { return Find(row)->Find("Caption")->GetComponent<Text>(); }
  RectTransform* RectOf(const char* name) const { return RectTransform::Of(*Find(name)); }
  CanvasGroup* GroupOf(const char* name) const { return Find(name)->GetComponent<CanvasGroup>(); }

  // Applies the change, lets a frame update and draw the canvas, and checks it against a whole
  // rebuild of the same tree; patched: whether the update should have rewritten ranges only.
  void CheckChange(const std::function<void()>& change, bool patched) {
    change();
    // Read after the change and before the frame: the patch is expected in the frame, and once,
    // however many graphics the change touched.
    auto patchesBefore = canvas->PatchCount();
    Frame();
    EXPECT_EQ(canvas->PatchCount(), patchesBefore + (patched ? 1 : 0));
    // Taken before RebuildAll, which replaces the very batch being checked.
    BatchSnapshot after = Snapshot(*canvas);
    canvas->RebuildAll();
    // Draws the rebuilt batch so that the pixels can be compared as well. The next case then
    // starts from a whole rebuild, so a wrong patch does not carry over into it.
    Frame();
    ExpectSame(after, Snapshot(*canvas));
  }
};

TEST_F(CanvasPatchTest, EachChangeEndsWhereAWholeRebuildEnds) {
  struct Case {
    const char* name;
    std::function<void(CanvasPatchTest&)> change;
    bool patched;
  };
  // The cases run in this order on one page and build on one another: Row 4's caption is emptied
  // before it is filled again, and Row 3 hidden before it is shown. Changes to text, colour, alpha
  // and placement that leave the set and order of drawn graphics alone are expected as patches.
  // Changes to that set or order, to the mask's display, the clip's softness or layout-driven
  // sizes are expected as rebuilds. An alpha of zero is still a patch, unlike an emptied caption.
  const std::vector<Case> cases = {
      {"a longer caption", [](CanvasPatchTest& t) { t.CaptionOf("Row 2")->SetText("Zeile drei, jetzt länger"); }, true},
      {"a shorter caption", [](CanvasPatchTest& t) { t.CaptionOf("Row 2")->SetText("3"); }, true},
      {"a caption of the same length", [](CanvasPatchTest& t) { t.CaptionOf("Row 0")->SetText("Zeile 9"); }, true},
      {"an emptied caption", [](CanvasPatchTest& t) { t.CaptionOf("Row 4")->SetText(""); }, false},
      {"a caption filled again", [](CanvasPatchTest& t) { t.CaptionOf("Row 4")->SetText("Wieder da"); }, false},
      {"a colour", [](CanvasPatchTest& t) { t.Find("Badge")->GetComponent<Image>()->SetColor(Color::Red()); }, true},
      {"a tint",
       [](CanvasPatchTest& t) {
         t.Find("Row 1")->GetComponent<Image>()->SetTint({0.5f, 1, 1, 0.5f});
       },
       true},
      {"the mask's colour",
       [](CanvasPatchTest& t) { t.Find("Masked")->GetComponent<Image>()->SetColor(Color::Green()); }, true},
      {"the masked caption",
       [](CanvasPatchTest& t) { t.Find("Masked")->Find("Caption")->GetComponent<Text>()->SetText("Kurz"); }, true},
      {"an active flag", [](CanvasPatchTest& t) { t.Find("Row 3")->SetActive(false); }, false},
      {"an active flag again", [](CanvasPatchTest& t) { t.Find("Row 3")->SetActive(true); }, false},
      {"a sibling order", [](CanvasPatchTest& t) { t.Find("Row 5")->SetAsFirstSibling(); }, false},
      {"a mask graphic hidden",
       [](CanvasPatchTest& t) { t.Find("Masked")->GetComponent<Mask>()->SetShowMaskGraphic(false); }, false},
      {"a clip's soft edge",
       [](CanvasPatchTest& t) {
         t.Find("List")->GetComponent<RectClip>()->SetSoftness({8, 30});
       },
       false},
      {"a layout-driven size",
       [](CanvasPatchTest& t) {
         auto* element = t.Find("Row 1")->GetComponent<LayoutElement>();
         element->preferredHeight = 170;
         // preferredHeight is a plain field, so writing it notifies nobody; this call is what sets
         // the layout going. Rows below move down by 60 units, from 170 - 110.
         element->Changed();
       },
       false},
      {"a caption a group sizes",
       [](CanvasPatchTest& t) { t.Find("Zwei")->GetComponent<Text>()->SetText("Zweiundzwanzig"); }, false},
      {"a group's alpha", [](CanvasPatchTest& t) { t.GroupOf("Row 2")->SetAlpha(0.4f); }, true},
      {"the outer group's alpha", [](CanvasPatchTest& t) { t.GroupOf("List")->SetAlpha(0.25f); }, true},
      {"an alpha of zero", [](CanvasPatchTest& t) { t.GroupOf("Row 4")->SetAlpha(0); }, true},
      {"a group that ignores its parents", [](CanvasPatchTest& t) { t.GroupOf("Row 5")->SetIgnoreParentGroups(true); },
       false},
      {"its alpha then", [](CanvasPatchTest& t) { t.GroupOf("Row 5")->SetAlpha(0.6f); }, true},
      {"a fill's anchor", [](CanvasPatchTest& t) { t.RectOf("Fill")->SetAnchorMax(Vector2(0.75f, 1)); }, true},
      {"a fill's anchor and a fade together",
       [](CanvasPatchTest& t) {
         t.RectOf("Fill")->SetAnchorMax(Vector2(0.5f, 1));
         // Two kinds of change in one frame must merge into a single patch, since CheckChange
         // expects the count to rise by exactly one.
         t.GroupOf("Row 1")->SetAlpha(0.7f);
       },
       true},
      {"a badge's size in a row the column places",
       [](CanvasPatchTest& t) { t.RectOf("Badge")->SetSizeDelta(Vector2(20, 10)); }, true},
      {"a moved mask", [](CanvasPatchTest& t) { t.RectOf("Masked")->SetAnchoredPosition(Vector2(40, -25)); }, true},
      {"a turned track", [](CanvasPatchTest& t) { t.Find("Track")->SetLocalRotation(Quaternion::Euler(0, 0, 12)); },
       true},
      {"a moved clip", [](CanvasPatchTest& t) { t.RectOf("List")->SetAnchoredPosition(Vector2(0, 30)); }, true},
      {"a clip's size", [](CanvasPatchTest& t) { t.RectOf("List")->SetAnchorMin(Vector2(0.05f, 0.35f)); }, true},
      {"two captions at once",
       [](CanvasPatchTest& t) {
         t.CaptionOf("Row 0")->SetText("Erste Zeile, neu");
         t.CaptionOf("Row 5")->SetText("Letzte");
       },
       true},
  };
  BuildPage();
  for (const Case& c : cases) {
    // Adds the case's name to failures raised inside CheckChange and ExpectSame, whose own lines
    // are the same for the whole table.
    SCOPED_TRACE(c.name);
    CheckChange([&] { c.change(*this); }, c.patched);
  }
}

// Two clipped panels draw apart while their clips differ; a clip moved onto the other's rectangle
// would join them in a rebuild, and moved off again would split them, so neither is patched.
TEST_F(CanvasPatchTest, ClipsThatJoinOrSplitDrawsAreRebuilt) {
  for (const char* name : {"Left clip", "Right clip"}) {
    // Left spans x from 0.1 to 0.4 and right from 0.5 to 0.8; both span y from 0.4 to 0.6.
    RectTransform* clip = Box(name, canvasObject, name[0] == 'L' ? 0.1f : 0.5f, 0.4f, 0.3f, 0.2f);
    clip->Owner().AddComponent<RectClip>();
    // Overhangs its clip on all four sides, so the visible edge is the clip's and a change to the
    // clip shows in the pixels.
    Panel("Clipped", &clip->Owner(), {0.8f, 0.5f, 0.2f, 1}, -0.2f, -0.2f, 1.4f, 1.4f);
  }
  Frame(2);
  // The steps below presuppose two separate draws, so the test stops here without them.
  ASSERT_EQ(canvas->DrawCount(), 2);
  // Right now spans 0.1 to 0.8, still unlike left's 0.1 to 0.4, so both draws remain and a patch
  // will do.
  CheckChange([&] { RectOf("Right clip")->SetAnchorMin(Vector2(0.1f, 0.4f)); }, true);
  // Right shrinks to 0.1 to 0.4, the same rectangle as left, and the two draws join into one.
  CheckChange([&] { RectOf("Right clip")->SetAnchorMax(Vector2(0.4f, 0.6f)); }, false);
  EXPECT_EQ(canvas->DrawCount(), 1);
  // Right grows to 0.1 to 0.6 and differs from left again, so the single draw has to split.
  CheckChange([&] { RectOf("Right clip")->SetAnchorMax(Vector2(0.6f, 0.6f)); }, false);
  EXPECT_EQ(canvas->DrawCount(), 2);
}

TEST_F(CanvasPatchTest, AThrowingTextureLeftOutStaysOutAfterAPatch) {
  BuildPage();
  // Throws whenever it is asked for its texture, so a rebuild has to leave it out and carry on
  // with the rest.
  struct Broken : Image {
    std::shared_ptr<Texture> MainTexture() const override { throw std::runtime_error("kaputt"); }
  };
  Box("Broken", canvasObject, 0.6f, 0.12f, 0.3f, 0.1f)->Owner().AddComponent<Broken>();
  // Takes the new graphic through one update, so that the checks start with it already left out.
  Frame();
  // A graphic that was left out has no range in the batch to rewrite, so even a mere colour change
  // is expected to rebuild.
  CheckChange([&] { Find("Broken")->GetComponent<Image>()->SetColor(Color::Blue()); }, false);
  // Other graphics can still be patched, and the comparison with a rebuild shows that the patch
  // does not bring the broken one back.
  CheckChange([&] { CaptionOf("Row 1")->SetText("Nach dem Fehler"); }, true);
}

}  // namespace
}  // namespace engine
