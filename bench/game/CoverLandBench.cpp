// The frame in which a downloaded 1400-px cover lands: its 512 x 512 texture is made from the
// pixels a worker decoded and scaled, handed to three images bound to the song and uploaded.
// Timed on the main thread only (the decode and scale run on a worker). Goal: under 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "game/KitGame.h"
#include "game/shell/TikoGame.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 1;
constexpr int kSide = 1400;

// Makes a synthetic cover as JPEG bytes, so ScaleCover gets encoded input and no picture file is
// needed.
std::vector<std::uint8_t> LargeCover() {
  // Three bytes a pixel, 1400 x 1400 x 3 = 5,880,000 in all. The cast comes first so the product
  // is computed as size_t.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kSide) * kSide * 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 3];
      // Stays within a byte: the last column, 1399, gives 254.
      p[0] = static_cast<std::uint8_t>(x * 255 / kSide);
      p[1] = static_cast<std::uint8_t>(y * 255 / kSide);
      // A fine pattern over the two smooth ramps. The mask keeps the low eight bits: x 300 and y 5
      // give 297, stored as 41.
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
    }
  return engine::ImageCodec::EncodeJpeg(kSide, kSide, rgb);
}

void BM_CoverLands(benchmark::State& state) {
  if (!engine::Resources::FolderBesideProgram()) {
    state.SkipWithError("no built assets folder beside the program");
    return;
  }
  TempFolder data;
  engine::App app{{"TikoBench", "Cover", "Cover benchmark"},
                  engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--data-dir", data.Path()})};
  app.Start();
  TikoGame* game = test::MakeKitGame();
  Song song;
  song.id = "lumo-tares";
  std::vector<engine::RawImage*> images;
  for (int i = 0; i < 3; ++i) {
    auto* image = engine::Object::Create("Cover", &game->menu->Owner())->AddComponent<engine::RawImage>();
    game->BindSongArtwork(*image, song);
    images.push_back(image);
  }
  // Decoded and scaled once, ahead of the loop, so this work is not timed and each landing starts
  // from the same pixels.
  const TikoGame::CoverPixels pixels = TikoGame::ScaleCover(LargeCover());
  double totalMs = 0;
  long long landings = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // A new texture each time, so no iteration reuses the one uploaded before.
    auto texture = TikoGame::CoverTexture(pixels);
    game->LandCover(images[0], song, texture);
    // The ownership test is part of the timed work: an image takes the texture only if it still
    // belongs to this song.
    for (engine::RawImage* image : images)
      if (TikoGame::ArtworkOwns(*image, song.id)) image->SetTexture(texture);
    // Asking for the id inside the timed span puts its cost into this landing.
    benchmark::DoNotOptimize(texture->TextureId());  // the upload
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totalMs += ms;
    ++landings;
    state.SetIterationTime(ms / 1000);
  }
  state.counters["ms"] = totalMs / static_cast<double>(landings);
  state.counters["goalMs"] = kGoalMs;
}
BENCHMARK(BM_CoverLands)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
