// The generator's heavy steps for one song: synthesis, Vorbis encoding, charting; and the glyph
// atlas. The whole content is made from about twenty songs on all cores within the build.

#include <benchmark/benchmark.h>

#include "content/Artwork.h"
#include "content/AudioCodecs.h"
#include "content/ChartMaker.h"
#include "content/SongFacts.h"
#include "content/SongPlan.h"

namespace {

using namespace tiko::content;

void BM_RenderSong(benchmark::State& state) {
  const SongPlan plan = BuiltInSongs().back();
  for (auto _ : state) benchmark::DoNotOptimize(RenderSong(plan));
}
BENCHMARK(BM_RenderSong)->Unit(benchmark::kMillisecond);

void BM_EncodeStem(benchmark::State& state) {
  const RenderedSong song = RenderSong(BuiltInSongs().back());
  for (auto _ : state) benchmark::DoNotOptimize(EncodeOgg(song.backing, 0.1f, "bench"));
  state.counters["seconds"] = song.backing.Seconds();
}
BENCHMARK(BM_EncodeStem)->Unit(benchmark::kMillisecond);

void BM_MakeFullHardChart(benchmark::State& state) {
  const RenderedSong song = RenderSong(BuiltInSongs().back());
  ChartRequest request;
  request.songId = "bench";
  request.title = "Bench";
  request.difficulty = "hard";
  request.revision = "full-1";
  request.recordingId = std::string(64, 'a');
  request.windowDuration = song.facts.duration;
  request.full = true;
  for (auto _ : state) benchmark::DoNotOptimize(MakeChart(song.facts, request));
}
BENCHMARK(BM_MakeFullHardChart)->Unit(benchmark::kMillisecond);

void BM_GlyphAtlas(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GlyphAtlas().Png());
}
BENCHMARK(BM_GlyphAtlas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
