// One rebuild of the heaviest song map: the well, 96 columns, timing states of every kind, a
// window, sections, hold and chord data, live bands and the playhead. Goal: under 50 µs.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoSongMap.h"

namespace {

using namespace tiko;

constexpr double kGoalMicroseconds = 50;

void BM_SongMapRebuild(benchmark::State& state) {
  TempFolder data;
  engine::App app{{"TikoBench", "SongMap", "Song map benchmark"},
                  engine::LaunchOptions::Parse(
                      {"--headless", "--fixed-step", "1/60", "--window", "1080x1920", "--data-dir", data.Path()})};
  app.Start();
  engine::Object* canvasObject = engine::Object::Create("Canvas");
  canvasObject->AddComponent<engine::Canvas>();
  engine::Object* object = engine::Object::Create("Song map", canvasObject);
  auto& rect = *engine::RectTransform::Of(*object);
  TikoGame::Anchor(rect, 0.5f, 0.5f, 0.5f, 0.5f);
  rect.SetSizeDelta({960, 180});
  auto* map = object->AddComponent<TikoSongMap>();
  std::vector<float> wave(120);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<float>((i * 37) % 100) / 100;
  map->SetWaveform(&wave, 180, 40, 70);
  map->IsTimingMap = true;
  map->BinStates.resize(TikoSongMap::TimingBins);
  for (int i = 0; i < TikoSongMap::TimingBins; ++i) map->BinStates[i] = i % 4;
  map->SectionFractions = {0.2f, 0.4f, 0.6f, 0.8f};
  map->Holds.assign(64, 0.5f);
  map->Chords.assign(64, 1);
  map->LiveBands.assign(36, 0.6f);
  map->Position = 60;
  map->SkipReveal();
  for (auto _ : state) {
    map->SetVerticesDirty();
    benchmark::DoNotOptimize(map->Mesh().CurrentVertCount());
  }
  state.counters["goalUs"] = kGoalMicroseconds;
  state.counters["vertices"] = map->Mesh().CurrentVertCount();
}
BENCHMARK(BM_SongMapRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
