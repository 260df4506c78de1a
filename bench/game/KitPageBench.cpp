// A list page of the interface kit: a 60-row scroll list, each row a dressed surface with two
// texts, an edged action button and a glyph. Timed: the build, one studio pass (the late step a
// page build triggers: warm recolouring and text growth) and the canvas's layout and mesh
// rebuild. Goal: under 15 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/KitGame.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuMotion.h"
#include "game/ui/TikoMenuStudio.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 15;

struct KitApp {
  TempFolder data;
  engine::App app{{"TikoBench", "Kit", "Kit benchmark"},
                  engine::LaunchOptions::Parse(
                      {"--headless", "--fixed-step", "1/60", "--window", "1080x1920", "--data-dir", data.Path()})};
  TikoGame* game = nullptr;

  KitApp() {
    app.Start();
    game = test::MakeKitGame();
    game->menuStudio = TikoMenuStudio::Attach(*game->canvas, *game->menu);
  }

  void BuildPage() {
    engine::RectTransform* list = game->Scroller(*game->menu, 0.09f, 0.86f);
    for (int i = 0; i < 60; ++i) {
      std::string number = std::to_string(i + 1);
      engine::RectTransform* row = game->Row(*list, "Song " + number, 150);
      game->Copy("Song Nummer " + number, *row, 31, 0.05f, 0.5f, 0.6f, 0.4f, true, engine::TextAnchor::MiddleLeft);
      game->Copy("Künstlerin · 3:2" + std::to_string(i % 10), *row, 24, 0.05f, 0.1f, 0.6f, 0.35f, false,
                 engine::TextAnchor::MiddleLeft);
      game->ActionButton(
          "Spielen", *row, [] {}, 0.68f, 0.2f, 0.2f, 0.6f, i == 0);
      game->Glyph(i % 3 == 0 ? "lock" : "play", *row, game->cream, 0.9f, 0.3f, 0.07f, 0.4f);
    }
  }

  // Whether the last build's studio pass ran: it lets every wrapping text grow.
  bool StudioGrewTexts() const {
    engine::RectTransform* row = TikoGame::NamedRect(*game->menu, "Song 1");
    auto* title = row != nullptr ? row->Owner().GetComponentInChildren<engine::Text>() : nullptr;
    return title != nullptr && title->BestFit();
  }

  void ClearPage() {
    for (engine::Object* child : std::vector<engine::Object*>(game->menu->Owner().Children())) {
      engine::Object::Destroy(child);
    }
    app.GetScene().DestroyPending();
  }

  // The page build as a frame runs it: the build, the late steps (the studio's pass), then the
  // canvas's layout and vertex lists; the milliseconds of each phase are added to the three sums.
  void BuildFrame(double (&phaseMs)[3]) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    TikoRowReveal::ShellBuiltAt += 1;
    BuildPage();
    auto built = Clock::now();
    app.GetScene().RunLateUpdate();
    auto passed = Clock::now();
    game->canvas->UpdateCanvas();
    auto laid = Clock::now();
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    phaseMs[0] += ms(built - start);
    phaseMs[1] += ms(passed - built);
    phaseMs[2] += ms(laid - passed);
  }
};

void BM_KitListPage(benchmark::State& state) {
  if (!engine::Resources::FolderBesideProgram()) {
    state.SkipWithError("no built assets folder beside the program");
    return;
  }
  KitApp kit;
  // Glyphs are rasterised and the studio pictures loaded once per process: warm both.
  double phaseMs[3] = {};
  kit.BuildFrame(phaseMs);
  for (int i = 0; i < 2; ++i) kit.app.RunFrame();
  if (!kit.StudioGrewTexts()) {
    state.SkipWithError("the studio pass did not run");
    return;
  }
  std::fill(std::begin(phaseMs), std::end(phaseMs), 0.0);
  long long builds = 0;
  for (auto _ : state) {
    kit.ClearPage();
    double before = phaseMs[0] + phaseMs[1] + phaseMs[2];
    kit.BuildFrame(phaseMs);
    ++builds;
    state.SetIterationTime((phaseMs[0] + phaseMs[1] + phaseMs[2] - before) / 1000);
  }
  auto mean = [&](double sum) { return sum / static_cast<double>(builds); };
  state.counters["ms"] = mean(phaseMs[0] + phaseMs[1] + phaseMs[2]);
  state.counters["goalMs"] = kGoalMs;
  state.counters["buildMs"] = mean(phaseMs[0]);
  state.counters["studioMs"] = mean(phaseMs[1]);
  state.counters["layoutMs"] = mean(phaseMs[2]);
}
BENCHMARK(BM_KitListPage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
