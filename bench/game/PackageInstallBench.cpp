// Installing the largest demo package from a local stand-in server (network, hashing, commit) in
// frames paced at 60 Hz, as the game runs them, beside curl fetching the same files in one run.
// Both print MB/s (bytes / 1,048,576 per second); goal: the install reaches at least 0.7 times
// curl's rate.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "BenchMain.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/TempFolder.h"
#include "core/catalog/SongFeed.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Object.h"
#include "game/library/TikoPackages.h"
#include "server/StandInServer.h"

namespace {

constexpr const char* kFeed = "/assets/spiel/20261016-3d/tiko/catalog/zelm-6.json";
constexpr double kFrame = 1.0 / 60;

struct Bench {
  tiko::TempFolder folder;
  std::unique_ptr<tiko::server::StandInServer> server;
  std::unique_ptr<engine::App> app;
  tiko::Song song;

  Bench() {
    server = std::make_unique<tiko::server::StandInServer>(
        tiko::server::StandInServer::Options{.contentFolder = TIKO_SERVER_CONTENT_DIR,
                                             .certificateFolder = tiko::JoinPath(folder.Path(), "certs"),
                                             .rewriteOrigin = TIKO_SERVER_ORIGIN});
    server->Start();
    auto assets = engine::Resources::FolderBesideProgram();
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"TikoBench", "Install", "Install bench"},
        engine::LaunchOptions::Parse({"--headless", "--assets-dir", assets ? assets->string() : std::string("assets"),
                                      "--data-dir", folder.Path(), "--ca-file", server->CaFile()}));
    app->Start();
    song = Largest();
  }

  // The feed song whose package files are the largest, as this server serves it.
  tiko::Song Largest() const {
    std::string text = tiko::ReadText(std::string(TIKO_SERVER_CONTENT_DIR) + kFeed, 4 << 20);
    const std::string origin = TIKO_SERVER_ORIGIN;
    for (auto at = text.find(origin); at != std::string::npos; at = text.find(origin, at))
      text.replace(at, origin.size(), server->BaseAddress());
    tiko::Song largest;
    const auto feed = tiko::JsonRead<tiko::SongFeed>(text);
    for (const tiko::Song& s : *feed.songs)
      if (Bytes(s) > Bytes(largest)) largest = s;
    return largest;
  }
  static std::int64_t Bytes(const tiko::Song& s) {
    std::int64_t bytes = 0;
    if (s.packageFiles)
      for (const auto& entry : *s.packageFiles) bytes += entry.bytes;
    return bytes;
  }
};

void PaceFrame(std::chrono::steady_clock::time_point& next) {
  next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrame));
  std::this_thread::sleep_until(next);
}

void PackageInstall(benchmark::State& state) {
  Bench bench;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tiko::TempFolder data;
    auto* store = engine::Object::Create("Store")->AddComponent<tiko::TikoPackages>(
        data.Path(), tiko::GameServer{"127.0.0.1", bench.server->Port()});
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    auto next = started;
    store->StartRoutine(store->Install(bench.song, {}, std::nullopt));
    while (store->Busy) {
      bench.app->RunFrame();
      PaceFrame(next);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.PauseTiming();
    if (!store->Ready(bench.song)) state.SkipWithError(store->Message.c_str());
    engine::Object::Destroy(&store->Owner());
    bench.app->RunFrame();
    state.ResumeTiming();
  }
  state.counters["MB/s"] =
      static_cast<double>(Bench::Bytes(bench.song)) * static_cast<double>(state.iterations()) / 1048576.0 / seconds;
}
BENCHMARK(PackageInstall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void CurlFetch(benchmark::State& state) {
  Bench bench;
  std::string command = "curl --silent --fail --cacert '" + bench.server->CaFile() + "'";
  for (const auto& entry : *bench.song.packageFiles)
    command += " '" + bench.song.packageBase + entry.name + "' -o /dev/null";
  double seconds = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  state.counters["MB/s"] =
      static_cast<double>(Bench::Bytes(bench.song)) * static_cast<double>(state.iterations()) / 1048576.0 / seconds;
}
BENCHMARK(CurlFetch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
