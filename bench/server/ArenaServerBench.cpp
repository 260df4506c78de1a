// The stand-in server's arena under load: leaderboard records accepted per second from 50
// concurrent clients (each record validated, journaled and synced before its answer) against
// static-file GETs from the same 50 clients. Prints both rates and their ratio (goal: at least 0.3).

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Random.h"
#include "base/TempFolder.h"
#include "core/online/ArenaRegistration.h"
#include "core/online/CompetitionSubmission.h"
#include "server/ArenaStandIn.h"
#include "server/StandInServer.h"

namespace {

namespace fs = std::filesystem;
using tiko::server::ArenaStandIn;
using tiko::server::StandInServer;

constexpr int kClients = 50;
double recordRate = 0, staticRate = 0;

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

struct Client {
  std::string id = tiko::NewGuid();
  std::string token = tiko::NewGuid() + tiko::NewGuid();
  std::string body;
  curl_slist* headers = nullptr;
  CURL* easy = curl_easy_init();
  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

class Load {
 public:
  Load() {
    fs::create_directories(fs::path(folder.Path()) / "files");
    std::ofstream(fs::path(folder.Path()) / "files" / "feed.json") << std::string(600, 'x');
    server = std::make_unique<StandInServer>(StandInServer::Options{(fs::path(folder.Path()) / "files").string(),
                                                                    (fs::path(folder.Path()) / "certs").string(), 0});
    arena = std::make_unique<ArenaStandIn>(*server, (fs::path(folder.Path()) / "arena").string(),
                                           ArenaStandIn::LoadSeed(""));
    server->Start();
    multi = curl_multi_init();
    for (auto& client : clients) Register(client);
  }
  ~Load() {
    clients.clear();
    curl_multi_cleanup(multi);
    server->Stop();
  }

  // One round: every client sends one request at once; returns when all have answered.
  void Round(bool records) {
    for (auto& client : clients) {
      Prepare(client, records ? "/api/arena/record" : "/feed.json");
      if (records) {
        tiko::CompetitionSubmission record;
        record.tx = record.run = tiko::NewGuid();
        record.alias = "Gold-Echo";
        record.song = "ketra-lom";
        record.difficulty = "normal";
        record.mode = "full";
        record.score = 900;
        record.trace = {{0, 0}, {2, 900}};
        client.body = tiko::JsonWrite(record);
        curl_easy_setopt(client.easy, CURLOPT_POSTFIELDS, client.body.c_str());
        curl_easy_setopt(client.easy, CURLOPT_HTTPHEADER, client.headers);
      } else {
        curl_easy_setopt(client.easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(client.easy, CURLOPT_HTTPHEADER, nullptr);
      }
      curl_multi_add_handle(multi, client.easy);
    }
    int running = 0;
    do {
      curl_multi_perform(multi, &running);
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    } while (running > 0);
    for (auto& client : clients) curl_multi_remove_handle(multi, client.easy);
  }

 private:
  void Prepare(Client& client, const std::string& path) {
    curl_easy_setopt(client.easy, CURLOPT_URL, (server->BaseAddress() + path).c_str());
    curl_easy_setopt(client.easy, CURLOPT_CAINFO, server->CaFile().c_str());
    curl_easy_setopt(client.easy, CURLOPT_WRITEFUNCTION, Discard);
    // A fresh connection per request: the server's worker pool is smaller than 50 idle
    // keep-alive connections, which would otherwise queue the rest until they time out.
    curl_easy_setopt(client.easy, CURLOPT_FORBID_REUSE, 1L);
  }
  void Register(Client& client) {
    client.headers = curl_slist_append(client.headers, "Content-Type: application/json");
    client.headers = curl_slist_append(client.headers, ("X-Arena-Client: " + client.id).c_str());
    client.headers = curl_slist_append(client.headers, ("Authorization: Bearer " + client.token).c_str());
    Prepare(client, "/api/arena/session");
    client.body = tiko::JsonWrite(tiko::ArenaRegistration{client.id, client.token});
    curl_easy_setopt(client.easy, CURLOPT_POSTFIELDS, client.body.c_str());
    curl_easy_setopt(client.easy, CURLOPT_HTTPHEADER, client.headers);
    curl_easy_perform(client.easy);
  }

  tiko::TempFolder folder;
  std::unique_ptr<StandInServer> server;
  std::unique_ptr<ArenaStandIn> arena;
  CURLM* multi = nullptr;
  std::vector<Client> clients = std::vector<Client>(kClients);
};

void Requests(benchmark::State& state, bool records) {
  Load load;
  load.Round(records);  // the server warmed up before timing
  for (auto _ : state) load.Round(records);
  state.SetItemsProcessed(state.iterations() * kClients);
}

void RecordPosts(benchmark::State& state) { Requests(state, true); }
void StaticGets(benchmark::State& state) { Requests(state, false); }

// The console table, and each benchmark's final requests per second kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      auto rate = run.counters.find("items_per_second");
      if (rate == run.counters.end()) continue;
      (run.benchmark_name().rfind("RecordPosts", 0) == 0 ? recordRate : staticRate) = rate->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

BENCHMARK(RecordPosts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StaticGets)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (staticRate > 0)
    std::printf("record posts %.1f/s, static GETs %.1f/s, ratio %.3f (goal >= 0.3)\n", recordRate, staticRate,
                recordRate / staticRate);
  curl_global_cleanup();
  return 0;
}
