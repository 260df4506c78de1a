// Foundation speed: SHA-256 of a package-sized file next to the openssl tool on the same file,
// and JSON read and canonical write of a chart-sized record.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Sha256.h"
#include "base/TempFolder.h"

namespace {

using tiko::JsonRead;
using tiko::JsonWrite;

// 67,108,864 bytes. The file's size and the throughput counters both come from this constant, so
// they change together.
constexpr std::size_t kPackageBytes = 64u << 20;

// A 64 MiB file of varied bytes in a temp folder that lives for the whole run.
class BigFile {
 public:
  BigFile() {
    std::vector<std::uint8_t> bytes(kPackageBytes);
    // A xorshift generator: the seed must not be zero, or each step would give zero again. Being
    // fixed, it makes the same bytes on every run.
    std::uint32_t state = 2463534242u;
    for (auto& byte : bytes) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<std::uint8_t>(state);
    }
    tiko::WriteBytes(path_, bytes);
    tiko::WriteText(empty_, "");
  }
  const std::string& Path() const { return path_; }
  const std::string& Empty() const { return empty_; }

 private:
  tiko::TempFolder folder_;  // declared first: the paths below are made from it
  std::string path_ = folder_ / "backing.ogg";
  std::string empty_ = folder_ / "empty";
};

// The file is built on the first call and kept until the program exits, so a filtered run that
// skips the hashing benchmark does not write it.
const BigFile& PackageFile() {
  static BigFile file;
  return file;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Wall time of one `openssl dgst -sha256` run on path.
double OpensslSeconds(const std::string& path) {
  std::string command = "openssl dgst -sha256 '" + path + "' >/dev/null";
  auto start = std::chrono::steady_clock::now();
  // Without this check a missing or failing tool would count as a very fast one. The time includes
  // starting the shell and the process, which the caller subtracts.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl dgst failed");
  return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_Sha256File64MiB(benchmark::State& state) {
  const BigFile& file = PackageFile();
  // Starts above any real time so that the first pass replaces it. The minimum keeps the pass
  // least disturbed by other work.
  double ours = 1e30;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(tiko::Sha256FileHex(file.Path()));
    ours = std::min(ours, Seconds(std::chrono::steady_clock::now() - start));
  }
  // The tool's best of a few runs, less its start-up time measured on an empty file.
  double tool = 1e30, startup = 1e30;
  for (int i = 0; i < 5; ++i) {
    tool = std::min(tool, OpensslSeconds(file.Path()));
    startup = std::min(startup, OpensslSeconds(file.Empty()));
  }
  // Timing noise can make the start-up seem as long as the whole run; the floor keeps the divisor
  // above zero.
  double toolHashing = std::max(tool - startup, 1e-9);
  constexpr double kMiB = 1024.0 * 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPackageBytes));
  state.counters["ours_MiB_s"] = static_cast<double>(kPackageBytes) / kMiB / ours;
  state.counters["openssl_MiB_s"] = static_cast<double>(kPackageBytes) / kMiB / toolHashing;
  // Above 1 means our hashing is faster. With the tool at 0.20 s, start-up at 0.01 s and ours at
  // 0.20 s, it is 0.19 / 0.20 = 0.95.
  state.counters["ratio"] = toolHashing / ours;  // goal: at least 0.95
}
// A fixed count also keeps the library from calling the function again to find one, which would
// repeat the openssl runs.
BENCHMARK(BM_Sha256File64MiB)->Unit(benchmark::kMillisecond)->Iterations(8);

struct Note {
  double time = 0;
  int lane = 0;
  std::string kind;
  double end_time = 0;
  std::optional<std::vector<double>> path_t;
  std::optional<std::vector<double>> path_x;
  // The visitor gets each key with a reference to its field, so one list serves reading and
  // writing. A field left out here takes part in neither.
  template <class F>
  void Fields(F& f) {
    f("time", time);
    f("lane", lane);
    f("kind", kind);
    f("end_time", end_time);
    f("path_t", path_t);
    f("path_x", path_x);
  }
};

struct Chart {
  std::string song_id;
  std::string difficulty;
  std::string revision;
  double bpm = 0;
  double offset = 0;
  std::vector<Note> notes;
  template <class F>
  void Fields(F& f) {
    f("song_id", song_id);
    f("difficulty", difficulty);
    f("revision", revision);
    f("bpm", bpm);
    f("offset", offset);
    f("notes", notes);
  }
};

Chart MakeChart(int count) {
  static const char* const kKinds[] = {"tap", "small", "hold", "hold_swipe", "swipe", "slide"};
  Chart chart{"nachtfahrt", "hard", "nachtfahrt-hard-r3", 128.0, 0.042, {}};
  for (int i = 0; i < count; ++i) {
    Note note;
    // A quarter of a beat at 128 bpm: 60 / 128 / 4. It is exactly 15/128, so the times carry no
    // binary rounding: note 5 falls at 2.0859375.
    note.time = 1.5 + i * 0.1171875;
    note.lane = i % 4;
    note.kind = kKinds[i % 6];
    note.end_time = note.kind == "hold" || note.kind == "hold_swipe" || note.kind == "slide" ? note.time + 0.46875 : 0;
    if (note.kind == "slide") {
      note.path_t = std::vector<double>{0, 0.234375, 0.46875};
      // Lanes wrap past 3: note 11 is a slide on lane 3 and moves through 3, 0 and 1.
      note.path_x = std::vector<double>{static_cast<double>(note.lane), static_cast<double>((note.lane + 1) % 4),
                                        static_cast<double>((note.lane + 2) % 4)};
    }
    chart.notes.push_back(std::move(note));
  }
  return chart;
}

void BM_ChartJsonRead3000(benchmark::State& state) {
  std::string text = JsonWrite(MakeChart(3000));
  // The text is written before the loop, so only reading is timed, along with freeing the chart,
  // which dies at the end of each pass.
  for (auto _ : state) benchmark::DoNotOptimize(JsonRead<Chart>(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ChartJsonRead3000)->Unit(benchmark::kMillisecond);  // goal: under 5 ms

void BM_ChartJsonWrite3000(benchmark::State& state) {
  Chart chart = MakeChart(3000);
  for (auto _ : state) benchmark::DoNotOptimize(JsonWrite(chart));
}
BENCHMARK(BM_ChartJsonWrite3000)->Unit(benchmark::kMillisecond);  // goal: under 5 ms

}  // namespace

BENCHMARK_MAIN();
