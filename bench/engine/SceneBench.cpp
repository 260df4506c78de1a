// CPU cost of one frame of a busy scene: 2,000 objects, 600 mesh renderers sharing 20 materials,
// each renderer with a property block changed every frame. Timed: behaviour updates, routines,
// late updates and draw submission of the camera; not timed: waiting for the GPU (glFinish).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchMain.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

// Keeps its object busy: every Update derives a colour, a glow value and a rotation from the time,
// so no frame can reuse the property block or transform of the one before. BuildScene adds it
// after the MeshRenderer on the same object, because Start looks the renderer up once and Update
// uses the pointer without a check.
class Pulse : public Behaviour {
 public:
  explicit Pulse(float phase) : phase_(phase) {}

 protected:
  void Start() override { renderer_ = Owner().GetComponent<MeshRenderer>(); }
  void Update() override {
    // BuildScene passes phases 0.01 apart, from 0 to 5.99, so the renderers show different values
    // within one frame.
    float t = Time::UnscaledTime() + phase_;
    // Half the sine plus a half maps -1..1 onto 0..1: at t = 0 the colour is red 0.5, green 0.5,
    // blue 1.
    block_.SetColor(colorId_, {0.5f + 0.5f * std::sin(t), 0.5f, 0.5f + 0.5f * std::cos(t), 1});
    block_.SetFloat(glowId_, t);
    renderer_->SetPropertyBlock(block_);
    Owner().SetLocalEulerAngles({0, t * 30.0f, 0});
  }

 private:
  float phase_;
  MeshRenderer* renderer_ = nullptr;
  MaterialPropertyBlock block_;
  // The property ids are resolved once per component, so Update passes integers and does no lookup
  // by name.
  int colorId_ = PropertyId("_Color");
  int glowId_ = PropertyId("_Glow");
};

void BuildScene(Scene& scene) {
  (void)scene;
  Object* eye = Object::Create("Main Camera");
  eye->SetPosition({0, 30, -60});
  eye->LookAt({0, 0, 0});
  auto* camera = eye->AddComponent<Camera>();
  camera->isMain = true;
  std::vector<std::shared_ptr<Material>> materials;
  auto shader = Shader::Find("Engine/Default");
  for (int i = 0; i < 20; ++i) {
    auto material = std::make_shared<Material>(shader);
    material->SetMainColor({0.05f * static_cast<float>(i), 0.6f, 0.8f, 1});
    materials.push_back(material);
  }
  int renderers = 0;
  for (int group = 0; group < 40; ++group) {
    Object* parent = Object::Create("Group " + std::to_string(group));
    parent->SetPosition(
        {static_cast<float>(group % 8) * 6.0f - 21.0f, 0, static_cast<float>(group / 8) * 6.0f - 12.0f});
    // 49 children per group plus the group itself: 2,000 objects with the camera's 40 groups.
    for (int child = 0; child < 49; ++child) {
      Object* o = Object::Create("Item", parent);
      o->SetLocalPosition(
          {static_cast<float>(child % 7) * 0.8f - 2.4f, 0, static_cast<float>(child / 7) * 0.8f - 2.4f});
      o->SetLocalScale({0.5f, 0.5f, 0.5f});
      // The first 15 children of each group get a renderer, and 40 × 15 reaches the cap of 600
      // exactly in the last group. The remaining 34 children are plain objects that add only to
      // the hierarchy.
      if (renderers < 600 && child % 49 < 15) {
        o->AddComponent<MeshFilter>()->SetMesh(Mesh::Cube());
        // Taking the materials in turn gives each of the 20 materials 30 renderers, and neighbours
        // never share one.
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[static_cast<std::size_t>(renderers % 20)]);
        o->AddComponent<Pulse>(static_cast<float>(renderers) * 0.01f);
        ++renderers;
      }
    }
  }
}

void BM_SceneFrame(benchmark::State& state) {
  App app({"EngineBench", "Scene", "Scene benchmark"},
          LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "540x960"}));
  app.Start();
  BuildScene(app.GetScene());
  Scene& scene = app.GetScene();
  // These frames run before any timing, so one-time work such as each Pulse's Start stays out of
  // the figures.
  for (int i = 0; i < 3; ++i) app.RunFrame();
  double updateSeconds = 0;
  for (auto _ : state) {
    // Resetting on every pass makes the drawCalls counter below the count of the last frame, not a
    // sum.
    Graphics::ResetStatistics();
    auto start = std::chrono::steady_clock::now();
    Time::BeginFrame();
    scene.RunUpdate();
    scene.RunRoutines();
    scene.RunLateUpdate();
    auto updated = std::chrono::steady_clock::now();
    Graphics::RenderCameras(scene);
    scene.RunEndOfFrameRoutines();
    scene.DestroyPending();
    auto end = std::chrono::steady_clock::now();
    // The time is taken before glFinish, which then drains the GPU so that one frame's queued work
    // does not spill into the next measurement.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    updateSeconds += std::chrono::duration<double>(updated - start).count();
    glFinish();
  }
  state.counters["updateMs"] = updateSeconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["objects"] = static_cast<double>(scene.ObjectCount());
  state.counters["renderers"] = static_cast<double>(scene.Renderers().size());
  state.counters["drawCalls"] = Graphics::Statistics().drawCalls;
}
BENCHMARK(BM_SceneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
