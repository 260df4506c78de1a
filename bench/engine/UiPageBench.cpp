// A menu page of 300 interface elements: 100 list rows in a scroll view, each a sliced panel
// with a caption and a small badge. Timed: the first build (objects, layout, text and vertex
// lists, the canvas batch) and an idle canvas update when nothing changed; then the canvas
// update after one changed caption (a score on a HUD changes on every hit), its time and its
// operator new calls beside their goals.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "BenchMain.h"
#include "base/AllocationCounter.h"
#include "engine/app/App.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/text/Font.h"

namespace {

using namespace engine;

// Draws a white 64 × 64 square with rounded corners in code, so the benchmark needs no image file;
// the panels and badges share the one sprite.
std::shared_ptr<Sprite> Rounded() {
  auto texture = std::make_shared<Texture2D>(64, 64, TextureFormat::RGBA8);
  std::vector<Color32> pixels(64 * 64);
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      // Distance beyond an inner square reaching 17 pixels from the centre; inside that square
      // both parts are 0.
      float dx = std::fmax(std::fabs(j + 0.5f - 32) - 17, 0.0f), dy = std::fmax(std::fabs(i + 0.5f - 32) - 17, 0.0f);
      // The corner radius is 15, and 17 + 15 = 32 reaches the texture's edge. The clamp leaves a
      // soft rim about one pixel wide: in a middle row, column 0 has dx = 31.5 - 17 = 14.5, so
      // alpha is 0.5 and is stored as 127, while the corner pixel lies about 20.5 away and gets 0.
      float a = std::fmin(std::fmax(15 - std::sqrt(dx * dx + dy * dy), 0.0f), 1.0f);
      pixels[static_cast<std::size_t>(i * 64 + j)] = {255, 255, 255, static_cast<std::uint8_t>(a * 255)};
    }
  texture->SetPixels32(pixels);
  texture->Apply();
  // The 16-pixel borders contain the whole curve, which takes up the outer 15 pixels, so slicing
  // stretches only straight parts.
  return Sprite::Create(texture, Rect(0, 0, 64, 64), {0.5f, 0.5f}, 100, {16, 16, 16, 16});
}

// Places a child by fractions of its parent: the anchors span the area and a size delta of zero
// adds nothing to it. A row's caption with x 0.04 and w 0.7 runs from 4 % to 74 % of the row's
// width.
RectTransform* Box(const char* name, Object* parent, float x, float y, float w, float h) {
  RectTransform* rect = RectTransform::Of(*Object::Create(name, parent));
  rect->SetAnchors({x, y}, {x + w, y + h});
  rect->SetSizeDelta({0, 0});
  return rect;
}

// Builds the whole page and returns its canvas without updating it, so the caller decides when
// layout and batching are paid for and can put a clock around them.
Canvas* BuildPage(const std::shared_ptr<Font>& font, const std::shared_ptr<Sprite>& sprite) {
  Object* root = Object::Create("Canvas");
  auto* canvas = root->AddComponent<Canvas>();
  RectTransform* area = Box("Scroll area", root, 0, 0.1f, 0.975f, 0.8f);
  area->Owner().AddComponent<Image>()->SetColor({0, 0, 0, 0});
  area->Owner().AddComponent<RectClip>()->SetSoftness({0, 28});
  auto* scroll = area->Owner().AddComponent<ScrollRect>();
  scroll->horizontal = false;
  // The content starts with no height at the top edge of the area. With its pivot at the top too,
  // it grows downwards when the size fitter applies the column's preferred height; the rows and
  // gaps alone come to 100 × 120 + 99 × 18 = 13,782 units.
  RectTransform* content = Box("Scroll content", &area->Owner(), 0, 1, 1, 0);
  content->SetPivot({0.5f, 1});
  auto* column = content->Owner().AddComponent<VerticalLayoutGroup>();
  column->spacing = 18;
  // Without forced expansion the rows keep the preferred height of 120 set on each of them below.
  column->childForceExpandHeight = false;
  content->Owner().AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
  scroll->content = content;
  for (int i = 0; i < 100; ++i) {
    Object* row = Object::Create("Row " + std::to_string(i), &content->Owner());
    auto* panel = row->AddComponent<Image>();
    panel->SetSprite(sprite);
    panel->SetType(ImageType::Sliced);
    panel->SetColor({0.11f, 0.17f, 0.19f, 1});
    row->AddComponent<LayoutElement>()->preferredHeight = 120;
    auto* caption = Box("Text", row, 0.04f, 0.1f, 0.7f, 0.8f)->Owner().AddComponent<Text>();
    caption->SetFont(font);
    caption->SetFontSize(34);
    caption->SetAlignment(TextAnchor::MiddleLeft);
    caption->SetText("Song Nummer " + std::to_string(i + 1) + " – Künstlerin");
    auto* badge = Box("Badge", row, 0.8f, 0.2f, 0.15f, 0.6f)->Owner().AddComponent<Image>();
    badge->SetSprite(sprite);
    badge->SetType(ImageType::Sliced);
  }
  return canvas;
}

void BM_UiPage(benchmark::State& state) {
  App app({"EngineBench", "Ui", "Interface benchmark"},
          LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "540x960"}));
  app.Start();
  auto font = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto sprite = Rounded();
  // Glyphs are rasterised once per process; warm them so the first build measures the page.
  BuildPage(font, sprite)->UpdateCanvas();
  for (int i = 0; i < 2; ++i) app.RunFrame();
  double firstMs = 0, idleMs = 0;
  long long builds = 0;
  for (auto _ : state) {
    // The loop walks a copy of the root list, so changes to the scene's own list while roots are
    // destroyed cannot upset it.
    for (Object* root : std::vector<Object*>(app.GetScene().Roots())) Object::Destroy(root);
    // Completes the destruction before the clock starts, so the teardown is not timed and only one
    // page exists during each build.
    app.GetScene().DestroyPending();
    auto start = std::chrono::steady_clock::now();
    Canvas* canvas = BuildPage(font, sprite);
    canvas->UpdateCanvas();
    auto built = std::chrono::steady_clock::now();
    // Nothing has changed since the update above, so this second call measures what an idle canvas
    // costs.
    canvas->UpdateCanvas();
    auto idle = std::chrono::steady_clock::now();
    firstMs += std::chrono::duration<double, std::milli>(built - start).count();
    idleMs += std::chrono::duration<double, std::milli>(idle - built).count();
    ++builds;
    // Only the first build counts as the iteration's time, and so towards the minimum run time;
    // the idle update is reported through its counter alone.
    state.SetIterationTime(std::chrono::duration<double>(built - start).count());
  }
  state.counters["firstMs"] = firstMs / static_cast<double>(builds);
  state.counters["idleMs"] = idleMs / static_cast<double>(builds);
}
BENCHMARK(BM_UiPage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One caption in the middle of the list changes between two texts of different lengths; each
// iteration times the canvas update that follows (layout and batch) and counts its allocations.
void BM_UiPageCaptionChange(benchmark::State& state) {
  App app({"EngineBench", "Ui", "Interface benchmark"},
          LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "540x960"}));
  app.Start();
  Canvas* canvas = BuildPage(Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), Rounded());
  // Lets the first layout, glyphs and batch settle, so the loop sees only the cost of a changed
  // caption.
  for (int i = 0; i < 3; ++i) app.RunFrame();
  // Row names count from 0, so this is the 51st row, whose caption was built with the number 51.
  auto* caption = canvas->Owner().FindDeep("Row 50")->Find("Text")->GetComponent<Text>();
  // The second text is one digit longer, so each switch changes the text's length as well as its
  // characters.
  const std::string texts[2] = {"Punkte 12.345 – Künstlerin", "Punkte 123.456 – Künstlerin"};
  double changeMs = 0;
  long long changes = 0, allocations = 0;
  for (auto _ : state) {
    // The parity of changes alternates the texts, and neither equals the caption the page was
    // built with, so every pass is a real change. The copy and SetText come before the tally and
    // the clock, which keeps their cost out of both figures.
    std::string next = texts[changes % 2];
    caption->SetText(std::move(next));
    tiko::AllocationTally before = tiko::ThisThreadAllocations();
    auto start = std::chrono::steady_clock::now();
    canvas->UpdateCanvas();
    auto done = std::chrono::steady_clock::now();
    // The tally is read outside both clock readings, so counting adds nothing to the measured
    // time.
    allocations += tiko::ThisThreadAllocations().allocations - before.allocations;
    changeMs += std::chrono::duration<double, std::milli>(done - start).count();
    ++changes;
    state.SetIterationTime(std::chrono::duration<double>(done - start).count());
  }
  state.counters["changeMs"] = changeMs / static_cast<double>(changes);
  state.counters["goal_ms"] = 0.2;
  state.counters["news"] = static_cast<double>(allocations) / static_cast<double>(changes);
  state.counters["goal_news"] = 10;
}
BENCHMARK(BM_UiPageCaptionChange)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
