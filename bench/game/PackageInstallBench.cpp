// Installing the largest demo package from a local stand-in server (network, hashing, commit) in
// frames paced at 60 Hz, as the game runs them, beside curl fetching the same files in one run,
// in interleaved pairs. Both print MB/s (bytes / 1,048,576 per second, medians); goal: the
// install reaches at least 0.7 times curl's rate (the median of the pairs' ratios).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../BenchClock.h"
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
constexpr double kGoalRatio = 0.7;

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

// The rest of the frame idles as the app's own pacing does (headless, the app does not pace).
void PaceFrame(engine::App& app, std::chrono::steady_clock::time_point& next) {
  next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrame));
  app.IdleUntil(next);
}

// One install into a fresh data folder; its seconds, or a negative number when it failed.
double InstallSeconds(Bench& bench, std::string& error) {
  tiko::TempFolder data;
  auto* store = engine::Object::Create("Store")->AddComponent<tiko::TikoPackages>(
      data.Path(), tiko::GameServer{"127.0.0.1", bench.server->Port()});
  const auto started = std::chrono::steady_clock::now();
  auto next = started;
  store->StartRoutine(store->Install(bench.song, {}, std::nullopt));
  while (store->Busy) {
    bench.app->RunFrame();
    PaceFrame(*bench.app, next);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!store->Ready(bench.song)) {
    error = store->Message;
    seconds = -1;
  }
  engine::Object::Destroy(&store->Owner());
  bench.app->RunFrame();
  return seconds;
}

double CurlSeconds(const std::string& command) {
  const auto started = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Install and curl in interleaved pairs, the order swapped every round; the ratio of each pair's
// rates, and its median, is what counts.
void PackageInstallBesideCurl(benchmark::State& state) {
  Bench bench;
  std::string command = "curl --silent --fail --cacert '" + bench.server->CaFile() + "'";
  for (const auto& entry : *bench.song.packageFiles)
    command += " '" + bench.song.packageBase + entry.name + "' -o /dev/null";
  std::vector<double> installs, curls, ratios;
  std::string error;
  for (auto _ : state) {
    double install = 0, curl = 0;
    if (installs.size() % 2 == 0) {
      install = InstallSeconds(bench, error);
      curl = CurlSeconds(command);
    } else {
      curl = CurlSeconds(command);
      install = InstallSeconds(bench, error);
    }
    if (install <= 0) return state.SkipWithError(("the install failed: " + error).c_str());
    if (curl <= 0) return state.SkipWithError("curl failed");
    installs.push_back(install);
    curls.push_back(curl);
    ratios.push_back(curl / install);
  }
  const double megabytes = static_cast<double>(Bench::Bytes(bench.song)) / 1048576.0;
  const double ratio = tiko::bench::Median(ratios);
  std::printf("package install %.2f MB: %.1f MB/s, curl %.1f MB/s, install/curl %.2f (goal at least %.1f)\n", megabytes,
              megabytes / tiko::bench::Median(installs), megabytes / tiko::bench::Median(curls), ratio, kGoalRatio);
  state.counters["installMB/s"] = megabytes / tiko::bench::Median(installs);
  state.counters["curlMB/s"] = megabytes / tiko::bench::Median(curls);
  state.counters["ratio"] = ratio;
  state.counters["goalRatio"] = kGoalRatio;
}
BENCHMARK(PackageInstallBesideCurl)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
