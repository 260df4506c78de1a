/*
 * Draws graphics through the UiTest app and checks them by their vertex lists and by pixels read
 * back from the screen. Wedge counts how often its mesh is rebuilt, Broken fails while it is
 * drawn, and kStripes supplies a shader of the test's own. Other tests cover text effects, the
 * order of canvases and SDL events turned into clicks. Most follow one pattern: build objects, run
 * a frame, then read, because a change only reaches the pixels with the next frame.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "base/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TestFonts.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestApp.h"

namespace engine {
namespace {

using test::UiTest;

// A custom mesh graphic: a triangle over its rectangle, built from the vertex list.
class Wedge : public Graphic {
 public:
  int rebuilds = 0;

 protected:
  // Writes GetColor() into the vertices, which is why a new colour needs a rebuild. The triangle
  // has its base along the bottom edge and its tip in the middle of the top edge.
  void OnPopulateMesh(VertexHelper& vh) override {
    ++rebuilds;
    Rect r = GetRectTransform().GetRect();
    vh.AddVert({r.x, r.y, 0}, GetColor(), {0, 0});
    vh.AddVert({r.x + r.width / 2, r.YMax(), 0}, GetColor(), {0, 0});
    vh.AddVert({r.XMax(), r.y, 0}, GetColor(), {0, 0});
    vh.AddTriangle(0, 1, 2);
  }
};

// A graphic whose texture cannot be had (a missing atlas, say).
class Broken : public Graphic {
 public:
  // Throws on every call, so each frame that asks for the texture meets the failure again.
  std::shared_ptr<Texture> MainTexture() const override { throw std::runtime_error("atlas is missing"); }
};

// One source for both stages, split by VERTEX and FRAGMENT. The fragment part draws blue whatever
// the graphic's colour and keeps only its alpha, so a blue pixel proves this shader ran.
// UIClipVertex and UIClipAlpha have to be called for clipping to work.
const char* kStripes = R"(// blend: alpha
// depth: off
// cull: off
// queue: 3000
#include "Engine/Builtin"
#include "UI/UICommon"
#ifdef VERTEX
out vec4 v_Color;
void main() {
  v_Color = a_Color;
  UIClipVertex(a_Position);
  gl_Position = _MatrixMVP * vec4(a_Position, 1.0);
}
#endif
#ifdef FRAGMENT
in vec4 v_Color;
out vec4 fragColor;
void main() {
  vec4 c = vec4(0.0, 0.0, 1.0, v_Color.a * UIClipAlpha());
  if (c.a <= 0.002) discard;
  fragColor = c;
}
#endif
)";

// First counts mesh rebuilds under different kinds of change, then checks by pixels that the mask
// cuts the wedge with the default material and with a custom one.
TEST_F(UiTest, CustomMeshGraphicsRebuildOnlyWhenDirtyAndHonourMasks) {
  Panel("Backdrop", canvasObject, Color::Black(), 0, 0, 1, 1);
  Image* mount = Panel("Mount", canvasObject, Color(0, 0, 0, 1), 0.25f, 0.25f, 0.5f, 0.25f);
  mount->Owner().AddComponent<Mask>()->SetShowMaskGraphic(false);
  RectTransform* box = Box("Wedge", &mount->Owner(), 0, -1, 1, 3);  // three times the mask's height
  auto* wedge = box->Owner().AddComponent<Wedge>();
  wedge->SetColor(Color(1, 1, 0, 1));
  Frame(2);
  // A baseline taken once the first frames have settled; the tests below count from it.
  int built = wedge->rebuilds;
  Frame(3);
  EXPECT_EQ(wedge->rebuilds, built);
  wedge->SetColor(Color(0, 1, 0, 1));
  Frame();
  EXPECT_EQ(wedge->rebuilds, built + 1);
  // A tint, a fade and a move change the draw, not the list.
  wedge->SetTint({1, 1, 1, 0.5f});
  Frame();
  mount->Owner().AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  Frame();
  box->SetAnchoredPosition({3, 0});
  Frame();
  EXPECT_EQ(wedge->rebuilds, built + 1);
  // Puts position and alphas back, since half-transparent colours would miss the limit of 200
  // below.
  box->SetAnchoredPosition({0, 0});
  mount->Owner().GetComponent<CanvasGroup>()->SetAlpha(1);
  wedge->SetTint(Color::White());
  Frame();
  Screenshot("ui-custom-mesh.png");
  // The mask (240..480 high on screen) cuts the wedge; its own graphic is not shown.
  EXPECT_GT(Pixel(270, 300).g, 200);
  EXPECT_LT(Pixel(270, 520).g, 20);
  EXPECT_LT(Pixel(140, 245).r + Pixel(140, 245).g, 20);  // outside the wedge: the black mount is hidden
  // A custom material with its own shader still masks; clearing it restores the default.
  auto include = [](const std::string& path) -> std::optional<std::string> {
    std::ifstream file(Resources::Root() / (path + ".glsl"));
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  auto shader = std::make_shared<Shader>("Test/Stripes", kStripes, include);
  wedge->SetMaterial(std::make_shared<Material>(shader));
  Frame();
  EXPECT_GT(Pixel(270, 300).b, 200);
  EXPECT_LT(Pixel(270, 520).b, 20);
  wedge->SetMaterial(nullptr);
  Frame();
  EXPECT_GT(Pixel(270, 300).g, 200);
  EXPECT_LT(Pixel(270, 300).b, 20);
}

// Effects work on the text's finished vertices: copies come first in the list and are drawn first,
// so they end up behind the original.
TEST_F(UiTest, ShadowAndOutlineCopyTheTextBehindIt) {
  Text* text = Box("Text", canvasObject, 0, 0, 1, 0.1f)->Owner().AddComponent<Text>();
  text->SetFont(test::DejaVu());
  text->SetFontSize(40);
  text->SetText("Hi");
  int plain = text->Mesh().CurrentVertCount();
  // Two letters with four vertices each.
  ASSERT_EQ(plain, 8);
  auto* shadow = text->Owner().AddComponent<Shadow>();
  shadow->SetEffectDistance({3, -3});
  const VertexHelper& shaded = text->Mesh();
  ASSERT_EQ(shaded.CurrentVertCount(), 16);
  // Vertices 0 to 7 are the shadow and 8 to 15 the text, so these two are the same corner, 3 units
  // apart.
  EXPECT_NEAR(shaded.Vertices()[0].position.x - shaded.Vertices()[8].position.x, 3, 1e-4);
  EXPECT_EQ(shaded.Vertices()[0].color.a, 128);
  // Switched off so that the outline starts from the plain text: four copies and the original make
  // 5 × 8 = 40.
  shadow->SetEnabled(false);
  text->Owner().AddComponent<Outline>();
  EXPECT_EQ(text->Mesh().CurrentVertCount(), 40);
}

// Drawing and hit testing must agree on the order: the canvas with the higher sorting order covers
// the page and takes the pointer, and once inactive it does neither.
TEST_F(UiTest, TheTopCanvasTakesPointersFirst) {
  Image* page = Panel("Page", canvasObject, Color::White(), 0, 0, 1, 1);
  Object* bootObject = Object::Create("Boot overlay");
  auto* boot = bootObject->AddComponent<Canvas>();
  boot->SetSortingOrder(100);
  Image* cover = Panel("Boot screen", bootObject, Color::Black(), 0, 0, 1, 1);
  Frame();
  EXPECT_EQ(EventSystem::Raycast({270, 480}), &cover->Owner());
  EXPECT_EQ(Pixel(270, 480).r, 0);
  bootObject->SetActive(false);
  Frame();
  EXPECT_EQ(EventSystem::Raycast({270, 480}), &page->Owner());
  EXPECT_EQ(Pixel(270, 480).r, 255);
}

// Hands raw SDL events to the EventSystem. SDL gives finger positions as shares of the window, so
// 0.5 and 0.5 hit the middle of the button.
TEST_F(UiTest, SdlTouchesAndClicksReachButtons) {
  auto* events = Object::Create("EventSystem")->AddComponent<EventSystem>();
  Image* face = Panel("Weiter", canvasObject, Color::White(), 0.25f, 0.25f, 0.5f, 0.5f);
  auto* button = face->Owner().AddComponent<Button>();
  int clicks = 0;
  button->onClick.Subscribe([&] { ++clicks; });
  Frame();
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 7;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.5f;
  events->HandleSdlEvent(e);
  // The same event is reused with a new type, so the release keeps the finger id and position of
  // the press.
  e.type = SDL_FINGERUP;
  events->HandleSdlEvent(e);
  EXPECT_EQ(clicks, 1);
  // A finger in the top corner (SDL counts y from the top) misses the button.
  e.type = SDL_FINGERDOWN;
  e.tfinger.y = 0.05f;
  events->HandleSdlEvent(e);
  e.type = SDL_FINGERUP;
  events->HandleSdlEvent(e);
  EXPECT_EQ(clicks, 1);
  // Submit on the selected button clicks it too.
  events->SetSelected(&face->Owner());
  // Key and finger data share storage in the SDL_Event union, so the old touch is cleared before
  // the key is filled in.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_RETURN;
  events->HandleSdlEvent(e);
  EXPECT_EQ(clicks, 2);
}

// Three frames meet the failure and only one message may appear. Panels before and after the
// broken graphic show that the rest of the canvas is still drawn.
TEST_F(UiTest, AGraphicWhoseTextureThrowsIsLeftOutAndLoggedOnce) {
  Panel("Behind", canvasObject, Color(0, 1, 0, 1), 0, 0, 1, 1);
  auto* broken = Box("Broken", canvasObject, 0.25f, 0.25f, 0.5f, 0.5f)->Owner().AddComponent<Broken>();
  broken->SetColor(Color(1, 0, 0, 1));
  Panel("After", canvasObject, Color(0, 0, 1, 1), 0, 0, 0.2f, 0.2f);
  // Created before the first frame, because the single message is logged there.
  tiko::LogCapture capture;
  Frame(3);
  int mentions = 0;
  for (const auto& line : capture.Lines()) mentions += line.text.find("atlas is missing") != std::string::npos;
  EXPECT_EQ(mentions, 1);
  Color32 middle = Pixel(Graphics::ScreenWidth() / 2, Graphics::ScreenHeight() / 2);
  EXPECT_EQ(middle.r, 0) << "the broken graphic draws nothing";
  EXPECT_EQ(middle.g, 255) << "what lies behind it still draws";
  Color32 corner = Pixel(5, 5);
  EXPECT_EQ(corner.b, 255) << "graphics after it still draw";
}

TEST_F(UiTest, AnAlphaTextureDrawsWhiteWithItsAlpha) {
  auto texture = std::make_shared<Texture2D>(4, 4, TextureFormat::A8);
  // Black on purpose: the format stores only alpha, so the colour must be lost and read back as
  // white.
  std::vector<Color32> pixels(16, Color32{0, 0, 0, 128});
  texture->SetPixels32(pixels);
  texture->Apply();
  EXPECT_EQ(texture->GetPixel32(1, 1), (Color32{255, 255, 255, 128})) << "the CPU copy reads white";
  Panel("Backdrop", canvasObject, {0, 0, 0, 1}, 0, 0, 1, 1);
  RawImage* image = Box("Alpha square", canvasObject, 0.25f, 0.25f, 0.5f, 0.5f)->Owner().AddComponent<RawImage>();
  image->SetTexture(texture);
  Frame();
  Color32 middle = Pixel(270, 480);
  // Alpha 128 of white over black gives 255 × 128 / 255 = 128. Had the stored black been used,
  // this would be 0.
  EXPECT_NEAR(middle.r, 128, 2) << "half white over black, not black";
  EXPECT_NEAR(middle.g, 128, 2);
  EXPECT_NEAR(middle.b, 128, 2);
}

}  // namespace
}  // namespace engine
