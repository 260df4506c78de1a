// One draw of a hero atelier on the main thread, submission included: the flat turntable
// composite (one full-picture pass) and the 3D listening room (its model with 2x multisampling),
// headless. Goals: under 0.5 ms for the composite, under 2 ms for the room.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "game/library/TikoAlbumAtelier.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/library/TrimmedAssets.h"

namespace {

using namespace tiko;

// Both benchmarks run through here and differ in the assets folder and the goal they pass in. What
// the folder holds decides which look the atelier draws, and the goal is only reported beside the
// result.
void DrawAtelier(benchmark::State& state, const std::string& assets, double goalMs) {
  TempFolder data;
  engine::App app{{"TikoBench", "Atelier", "Atelier benchmark"},
                  engine::LaunchOptions::Parse(
                      {"--headless", "--fixed-step", "1/120", "--assets-dir", assets, "--data-dir", data.Path()})};
  app.Start();
  // The list is static and the library may call a benchmark function several times in one process,
  // so it is emptied before a display is bound.
  TikoAlbumDisplay::studios.clear();
  engine::Object* carousel = engine::Object::Create("Hero carousel");
  carousel->AddComponent<TikoHeroCarousel>();
  auto* image = engine::Object::Create("Cover", carousel)->AddComponent<engine::RawImage>();
  TikoAlbumDisplay* display = TikoAlbumDisplay::Bind(*image, engine::Texture2D::White(), false, true);
  TikoAlbumAtelier* atelier = display->Studio();
  if (atelier == nullptr || !atelier->Target) {
    state.SkipWithError("the atelier could not be built");
    return;
  }
  double totalMs = 0;
  long long draws = 0;
  for (auto _ : state) {
    // The frame and the artwork change below stay outside the timed span, which holds Draw alone.
    app.RunFrame();
    // Black on even draws and white on odd ones, so each draw gets a different picture from the
    // draw before it.
    atelier->SetArtwork(draws % 2 == 0 ? engine::Texture2D::Black() : engine::Texture2D::White());
    auto start = std::chrono::steady_clock::now();
    atelier->Draw(false, true);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totalMs += ms;
    ++draws;
    // The library expects seconds: a draw of 0.4 ms is handed over as 0.0004.
    state.SetIterationTime(ms / 1000);
  }
  state.counters["ms"] = totalMs / static_cast<double>(draws);
  state.counters["goalMs"] = goalMs;
  // Emptied while the app is still alive, since the app is destroyed only when this function
  // returns.
  TikoAlbumDisplay::studios.clear();
}

void BM_CompositeDraw(benchmark::State& state) {
  std::optional<std::filesystem::path> assets = engine::Resources::FolderBesideProgram();
  if (!assets) return state.SkipWithError("no built assets folder beside the program");
  DrawAtelier(state, assets->string(), 0.5);
}
BENCHMARK(BM_CompositeDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_RoomDraw(benchmark::State& state) {
  if (!engine::Resources::FolderBesideProgram())
    return state.SkipWithError("no built assets folder beside the program");
  // Without the composite shader the room is the 3D model.
  test::TrimmedAssets assets({"Tiko/Presentation/TurntableComposite.glsl"});
  // The trimmed assets are a local here, so they outlast the whole run.
  DrawAtelier(state, assets.Root(), 2);
}
BENCHMARK(BM_RoomDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
