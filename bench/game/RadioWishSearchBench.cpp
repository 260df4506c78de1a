// One keystroke in the radio wish picker's search over 2,000 tracks, on the booted game headless:
// the filter step that matches every track and shows, hides or first builds the matching rows.
// Typed: a title word letter by letter and back, then a genre with an umlaut, so rows go in and
// out of view as a player's search does; every row a query shows is built in a first pass. Also
// the matching alone, against the way it was: each track's text folded afresh at every
// keystroke, in interleaved pairs (the ratio is the median of the pairs). Main-thread CPU time.
// Goal: a keystroke's filter step at most 0.1 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../BenchClock.h"
#include "BenchMain.h"
#include "BootedGame.h"
#include "base/Collation.h"
#include "base/Text.h"
#include "core/online/ArenaRadioCatalog.h"
#include "game/online/TikoArenaClient.h"
#include "game/shell/TikoGame.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 0.1;
constexpr int kTracks = 2000;

std::vector<ArenaTrack> Tracks() {
  const char* genres[] = {"Ambient", "Schlager", "Café-Pop", "Synthpop", "Neue Deutsche Welle"};
  std::vector<ArenaTrack> tracks;
  for (int i = 0; i < kTracks; ++i) {
    std::string title = i % 10 == 3 ? "Über den Dächern " + std::to_string(i) : "Titel " + std::to_string(i);
    tracks.push_back({.id = "t" + std::to_string(i), .title = title, .genre = genres[i % 5]});
  }
  return tracks;
}

// The texts in the field after each keystroke.
std::vector<std::string> Keystrokes() {
  std::vector<std::string> typed;
  for (const std::string& word : {std::string("Titel 12"), std::string("dacher"), std::string("Café")}) {
    std::vector<std::string> forth;
    for (std::size_t n = 1; n <= word.size(); ++n)  // whole letters only: é is two bytes
      if (n == word.size() || (static_cast<unsigned char>(word[n]) & 0xC0) != 0x80) forth.push_back(word.substr(0, n));
    typed.insert(typed.end(), forth.begin(), forth.end());
    typed.insert(typed.end(), forth.rbegin() + 1, forth.rend());
    typed.emplace_back();
  }
  return typed;
}

// The matching alone: folded once (as the picker keeps it) or folded at every keystroke.
std::size_t MatchFolded(const std::vector<std::string>& keys, const std::string& query) {
  const std::string folded = Collation::Fold(Trim(query));
  std::size_t matches = 0;
  for (const std::string& key : keys) matches += folded.empty() || key.find(folded) != std::string::npos;
  return matches;
}
std::size_t MatchAfresh(const std::vector<ArenaTrack>& tracks, const std::string& query) {
  std::string_view trimmed = Trim(query);
  std::size_t matches = 0;
  for (const ArenaTrack& t : tracks)
    matches += trimmed.empty() || Collation::Contains(t.title + " " + t.genre, trimmed);
  return matches;
}

void RadioWishSearch(benchmark::State& state) {
  bench::BootedGame booted("540x960");
  if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
  TikoGame& game = *booted.game;
  game.OpenArena();
  for (int frame = 0; frame < 5; ++frame) booted.app->RunFrame();
  game.arenaClient->Tracks = Tracks();
  game.SelectRadioTrack();
  if (game.radioPicker == nullptr) return state.SkipWithError("no radio picker");
  const std::vector<std::string> typed = Keystrokes();
  auto type = [&](const std::string& text) {
    game.radioQuery = text;
    game.radioShown = 40;
    game.FilterRadioPicker();
  };
  for (const std::string& text : typed) type(text);  // every row these queries show is built once

  std::vector<double> keystrokes;
  for (auto _ : state)
    for (const std::string& text : typed) {
      double start = bench::ThreadCpuMs();
      type(text);
      keystrokes.push_back(bench::ThreadCpuMs() - start);
    }

  std::vector<std::string> keys;
  for (const ArenaTrack& t : game.arenaClient->Tracks) keys.push_back(Collation::Fold(t.title + " " + t.genre));
  std::vector<double> folded, afresh, ratios;
  for (int round = 0; round < 20; ++round)
    for (const std::string& text : typed) {
      double a = bench::ThreadCpuMs();
      benchmark::DoNotOptimize(MatchFolded(keys, text));
      double b = bench::ThreadCpuMs();
      benchmark::DoNotOptimize(MatchAfresh(game.arenaClient->Tracks, text));
      double c = bench::ThreadCpuMs();
      folded.push_back(b - a);
      afresh.push_back(c - b);
      ratios.push_back((c - b) / std::max(b - a, 1e-6));
    }
  const double p50 = bench::Median(keystrokes), p99 = bench::Percentile(keystrokes, 0.99);
  std::printf(
      "radio wish search, %d tracks: keystroke p50 %.4f ms, p99 %.4f ms (goal %.1f ms); matching folded once "
      "%.4f ms, folded afresh %.4f ms, %.0fx (median of pairs)\n",
      kTracks, p50, p99, kGoalMs, bench::Median(folded), bench::Median(afresh), bench::Median(ratios));
  state.counters["keystrokeMs"] = p50;
  state.counters["keystrokeP99Ms"] = p99;
  state.counters["goalMs"] = kGoalMs;
  state.counters["afreshRatio"] = bench::Median(ratios);
}
BENCHMARK(RadioWishSearch)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }
