// A songbook frame in which the lit line changes, on the booted game headless at 1080 x 1920 with
// the longest demo lyrics: the status line rewritten, every row recoloured, the map's playhead and
// window moved, then the canvas's layout and mesh rebuild. Main-thread ms per frame. Goal: < 3 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoSongMap.h"

namespace {

using namespace tiko;
using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 3;
constexpr int kBootFrames = 90;

// The built-in song whose lyrics list the most lines.
std::int32_t LongestLyrics(const TikoGame& game) {
  std::int32_t best = -1;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < game.catalog.songs.size(); ++i) {
    try {
      const std::size_t count = TikoGame::SongbookRows(TikoGame::SongbookLyrics(game.catalog.songs[i])).size();
      if (count > lines) {
        lines = count;
        best = static_cast<std::int32_t>(i);
      }
    } catch (const std::exception&) {
      // a song without lyrics of its own is no candidate
    }
  }
  return best;
}

void BM_SongbookLineChange(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) return state.SkipWithError("no built assets folder beside the program");
  TempFolder folder;
  std::vector<std::string> arguments{"--headless",   "--fixed-step",   "1/60",       "--window",   "1080x1920",
                                     "--assets-dir", assets->string(), "--data-dir", folder.Path()};
  auto app = std::make_unique<engine::App>(GameIdentity(), engine::LaunchOptions::Parse(arguments, GameFlags()));
  app->Start();
  TikoGame* game = StartGame(*app);
  for (int frame = 0; frame < kBootFrames; ++frame) app->RunFrame();
  if (!game->booted) return state.SkipWithError("the boot failed");
  game->songIndex = LongestLyrics(*game);
  if (game->songIndex < 0) return state.SkipWithError("no song with lyrics");
  game->SongbookScreen();
  app->RunFrame();
  const auto rows = static_cast<std::int32_t>(game->bookRows.size());
  if (rows == 0) return state.SkipWithError("the songbook lists no lines");
  double total = 0;
  long long frames = 0;
  std::int32_t row = 0;
  for (auto _ : state) {
    row = (row + 1) % rows;
    const double seconds = (*game->bookLyrics.phrasen)[static_cast<std::size_t>(game->bookPhrases[row])].start;
    auto start = Clock::now();
    game->bookMap->Position = seconds;
    game->bookMap->SetVerticesDirty();
    game->bookStatus->SetText(TikoGame::Duration(seconds) + " / " + TikoGame::Duration(game->bookSong->duration) +
                              " · Tippe eine Zeile oder spiele sie auf der Bühne");
    game->LightBookRow(row);
    game->canvas->UpdateCanvas();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    total += elapsed;
    ++frames;
  }
  state.counters["lines"] = rows;
  state.counters["ms"] = total * 1000 / static_cast<double>(frames);
  state.counters["goalMs"] = kGoalMs;
  app.reset();
  Bridge::Reset();
}
BENCHMARK(BM_SongbookLineChange)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
