// What the 3D award studios add to a frame of the booted game, headless: a live V seal, a V seal
// filling (its own render) and a trophy seal, against the same frame without seals. Each frame
// waits for the GPU. The time column is ms per frame; the studios' share is the difference of the
// two rows. Goal: under 3 ms added.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchMain.h"
#include "BootedGame.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "game/platform/Bridge.h"
#include "game/results/TikoAwardStudios.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace {

using namespace tiko;

constexpr double kGoalAddedMs = 3;

// Adds the three seals; answers the filling one.
TikoVSeal* AddSeals(TikoGame& game) {
  game.AddVSeal(*game.menu, 0.05f, 0.05f, 0.1f, 0.06f);
  TikoVSeal* filling = game.AddVSeal(*game.menu, 0.2f, 0.05f, 0.1f, 0.06f);
  auto* rect = engine::RectTransform::Of(*engine::Object::Create("Trophy seal", &game.menu->Owner()));
  TikoGame::Anchor(*rect, 0.3f, 0.3f, 0.7f, 0.6f);
  rect->Owner().AddComponent<TikoTrophySeal>()->Configure(1, false);
  return filling;
}

void BM_AwardStudioFrame(benchmark::State& state) {
  bench::BootedGame booted("270x480");
  if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
  engine::App* app = booted.app.get();
  TikoGame* game = booted.game;
  bool seals = state.range(0) != 0;
  TikoVSeal* filling = seals ? AddSeals(*game) : nullptr;
  for (int i = 0; i < 10; ++i) app->RunFrame();  // studios built, pictures warm

  using Clock = std::chrono::steady_clock;
  double seconds = 0;
  long long frames = 0;
  for (auto _ : state) {
    if (filling != nullptr) filling->SetFill(static_cast<float>(frames % 50) / 50);  // a fill in motion
    auto start = Clock::now();
    app->RunFrame();
    engine::Graphics::Finish();
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
    ++frames;
  }
  state.counters["ms"] = seconds * 1000 / static_cast<double>(frames);
  state.counters["goalAddedMs"] = kGoalAddedMs;
  state.SetLabel(seals ? "V live + V filling + trophy" : "no seals");
  TikoAwardAssets::Reset();
}
BENCHMARK(BM_AwardStudioFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
