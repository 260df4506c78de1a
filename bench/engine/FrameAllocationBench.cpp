// Allocations of one idle frame: a camera drawing a few lit cubes, a canvas with panels, captions,
// a button, a toggle and a scroll list, an event system and a looping stem, where nothing
// changes from frame to frame. Counted: operator new on the main thread during whole app frames
// (events, audio, updates, routines, late updates, layout, cameras, canvases, present), the GL
// driver's calls included; the driver's own malloc calls are not operator new. Goal: 0.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchMain.h"
#include "base/AllocationCounter.h"
#include "engine/app/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/text/Font.h"

namespace {

using namespace engine;

RectTransform* Box(const std::string& name, Object* parent, float x, float y, float w, float h) {
  RectTransform* rect = RectTransform::Of(*Object::Create(name, parent));
  rect->SetAnchors({x, y}, {x + w, y + h});
  rect->SetSizeDelta({0, 0});
  return rect;
}

Text* Caption(Object* parent, const std::shared_ptr<Font>& font, const std::string& text) {
  auto* caption = Box("Caption", parent, 0.05f, 0.1f, 0.9f, 0.8f)->Owner().AddComponent<Text>();
  caption->SetFont(font);
  caption->SetFontSize(36);
  caption->SetText(text);
  return caption;
}

void BuildStage() {
  Object* eye = Object::Create("Main Camera");
  eye->SetPosition({0, 4, -10});
  eye->LookAt({0, 0, 0});
  eye->AddComponent<Camera>()->isMain = true;
  auto material = std::make_shared<Material>(Shader::Find("Engine/Default"));
  for (int i = 0; i < 4; ++i) {
    Object* cube = Object::Create("Cube " + std::to_string(i));
    cube->SetPosition({static_cast<float>(i) * 2.0f - 3.0f, 0, 0});
    cube->AddComponent<MeshFilter>()->SetMesh(Mesh::Cube());
    cube->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  }
}

void BuildCanvas(const std::shared_ptr<Font>& font) {
  Object* root = Object::Create("Canvas");
  root->AddComponent<Canvas>();
  Object::Create("EventSystem")->AddComponent<EventSystem>();
  Image* header = Box("Header", root, 0, 0.9f, 1, 0.1f)->Owner().AddComponent<Image>();
  header->SetColor({0.1f, 0.2f, 0.3f, 1});
  Caption(&header->Owner(), font, "Punkte 12.345");
  Object& button = Box("Button", root, 0.1f, 0.05f, 0.35f, 0.08f)->Owner();
  button.AddComponent<Image>();
  button.AddComponent<Button>()->onClick.Subscribe([] {});
  Caption(&button, font, "Weiter");
  Object& toggle = Box("Toggle", root, 0.55f, 0.05f, 0.35f, 0.08f)->Owner();
  toggle.AddComponent<Image>();
  toggle.AddComponent<Toggle>();
  RectTransform* area = Box("List", root, 0.05f, 0.2f, 0.9f, 0.65f);
  area->Owner().AddComponent<Image>()->SetColor({0, 0, 0, 0.3f});
  area->Owner().AddComponent<RectClip>();
  auto* scroll = area->Owner().AddComponent<ScrollRect>();
  RectTransform* content = Box("Content", &area->Owner(), 0, 0, 1, 1);
  content->Owner().AddComponent<VerticalLayoutGroup>()->spacing = 10;
  scroll->content = content;
  for (int i = 0; i < 12; ++i) {
    Object* row = Object::Create("Row " + std::to_string(i), &content->Owner());
    row->AddComponent<Image>()->SetColor({0.2f, 0.25f, 0.3f, 1});
    Caption(row, font, "Titel " + std::to_string(i + 1));
  }
}

// A looping stem on the (null) audio output: the frame also polls and renders the mixer.
void PlayMusic(AudioMixer& mixer) {
  PcmData pcm{2, 48000, {}};
  pcm.samples.assign(48000 * 2, 0.1f);
  VoiceId voice = mixer.CreateVoice();
  mixer.SetClip(voice, AudioClip::FromPcm("music", std::move(pcm)));
  mixer.SetLoop(voice, true);
  mixer.Play(voice);
}

void BM_IdleFrameAllocations(benchmark::State& state) {
  App app({"EngineBench", "Frame", "Frame allocation benchmark"},
          LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "540x960"}));
  app.Start();
  BuildStage();
  BuildCanvas(Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  PlayMusic(app.Audio().Mixer());
  // The first frames build layout, batches, glyphs, shaders and GL objects.
  for (int i = 0; i < 10; ++i) app.RunFrame();
  long long frames = 0;
  tiko::AllocationTally before = tiko::ThisThreadAllocations();
  for (auto _ : state) {
    app.RunFrame();
    ++frames;
  }
  tiko::AllocationTally after = tiko::ThisThreadAllocations();
  auto perFrame = [&](long long count) { return static_cast<double>(count) / static_cast<double>(frames); };
  state.counters["news_per_frame"] = perFrame(after.allocations - before.allocations);
  state.counters["deletes_per_frame"] = perFrame(after.frees - before.frees);
  state.counters["goal_news"] = 0;
}
BENCHMARK(BM_IdleFrameAllocations)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
