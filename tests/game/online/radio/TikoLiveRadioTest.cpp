// The live radio source on a scripted decoder class: the ring holds exactly what the decoder
// handed out, title cues land on ring time, and each failure ends on the local mix with the
// player's message; the reader on a second thread allocates nothing.

#include "game/online/radio/TikoLiveRadio.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "game/Allocations.h"
#include "game/platform/Bridge.h"

namespace tiko {
namespace {

// The decoder class as the game sees it: blocks handed out in order, an error text, calls
// recorded. Each block is a ramp continuing the one before, so ring samples tell their source.
struct ScriptedDecoder : SwitchedClass {
  ScriptedDecoder() : SwitchedClass(RadioClasses::Decoder) {}
  int blockLength = 2205;
  std::int64_t blocksLeft = 1'000'000;
  std::int64_t handed = 0;
  BridgeValue errorAnswer = std::string();
  std::vector<std::string> calls;

  BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue>) override {
    if (method != "take" && method != "error") calls.emplace_back(method);
    if (method == "take") return Take();
    if (method == "error") return errorAnswer;
    if (method == "start" || method == "stop") return {};
    Unknown(method);
  }
  std::vector<float> Take() {
    if (blocksLeft <= 0) return {};
    --blocksLeft;
    std::vector<float> block(blockLength);
    for (float& s : block) s = Ramp(handed++);
    return block;
  }
  static float Ramp(std::int64_t n) { return static_cast<float>(n % 1000) / 1000.0f; }
};

class TikoLiveRadioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bridge::Reset();
    Bridge::Register(RadioClasses::Decoder, [this] { return decoder; });
  }
  void TearDown() override { Bridge::Reset(); }

  // Ticks until the ring holds `seconds` (the top-up stops at 8 s).
  void BufferTo(double seconds) {
    for (int i = 0; i < 100 && radio.Ahead() < seconds; ++i) radio.Tick(0);
  }

  std::shared_ptr<ScriptedDecoder> decoder = std::make_shared<ScriptedDecoder>();
  TikoLiveRadio radio;
};

TEST_F(TikoLiveRadioTest, TheRingHoldsWhatTheDecoderHandedOutUpToEightSeconds) {
  radio.StartRadio({}, false);
  radio.Tick(0);
  EXPECT_EQ(radio.LiveSamples(), 12 * 2205) << "at most twelve blocks a tick";
  BufferTo(8.0);
  EXPECT_FALSE(radio.Local());
  EXPECT_GE(radio.Ahead(), 8.0);
  EXPECT_LT(radio.Ahead(), 8.0 + 2205.0 / 22'050);
  EXPECT_TRUE(radio.Ready());
  radio.Seek(0);
  std::vector<float> heard(22'050);
  radio.Read(heard.data(), 22'050);
  for (int n : {0, 1, 999, 1000, 22'049}) EXPECT_EQ(heard[n], ScriptedDecoder::Ramp(n)) << n;
  EXPECT_EQ(decoder->calls, (std::vector<std::string>{"start"}));
}

TEST_F(TikoLiveRadioTest, AFailingDecoderSwitchesToTheLocalMixOnlyBelowFourSeconds) {
  struct Case {
    const char* name;
    BridgeValue error;
    bool throwing;
  };
  const Case cases[] = {
      {"error text", std::string("HTTP 503"), false},
      {"null answer", std::monostate(), false},
      {"throwing call", std::string(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TikoLiveRadio subject;
    decoder->blockLength = 22'050 * 4 / 10;  // 0.4 s blocks: exactly 4.0 s after ten
    decoder->blocksLeft = 10;
    subject.StartRadio({}, false);
    subject.Tick(0);
    ASSERT_DOUBLE_EQ(subject.Ahead(), 4.0);
    decoder->errorAnswer = c.error;
    Bridge::SetFailing(RadioClasses::Decoder, "error", c.throwing);
    subject.Tick(0);
    EXPECT_FALSE(subject.Local()) << "with exactly 4.0 s buffered nothing switches";
    subject.Seek(0);
    std::vector<float> drain(100);
    subject.Read(drain.data(), 100);
    subject.Tick(0);
    EXPECT_TRUE(subject.Local());
    EXPECT_EQ(subject.Message(), "Verbindung unterbrochen · lokaler Radio-Mix");
    EXPECT_EQ(decoder->calls.back(), "stop");
    Bridge::SetFailing(RadioClasses::Decoder, "error", false);
    decoder->errorAnswer = std::string();
    decoder->blocksLeft = 100;
    subject.Tick(0);
    // The switch took the last 0.18 s back as the crossfade tail; nothing live follows.
    EXPECT_DOUBLE_EQ(subject.WrittenSeconds(), 4.0 - 3969.0 / 22'050) << "a recovered decoder is not used again";
    decoder->calls.clear();
  }
}

TEST_F(TikoLiveRadioTest, AMissingDecoderClassPlaysTheLocalMixFromTheStart) {
  Bridge::SetMissing(RadioClasses::Decoder, true);
  radio.StartRadio({}, false);
  EXPECT_TRUE(radio.Local());
  EXPECT_EQ(radio.Message(), "Live-Verbindung nicht verfügbar · lokaler Mix");
  radio.Tick(0);
  EXPECT_EQ(radio.WrittenSeconds(), 0.0) << "no fallback tracks: the local mix stays silent";
}

TEST_F(TikoLiveRadioTest, AFallbackTrackThatCannotBeReadIsReportedAndTheMixStaysSilent) {
  RadioTrack track;
  track.Song.id = "missing";
  track.Song.title = "Fehlt";
  track.Bed = "/nonexistent/backing.ogg";
  track.Drums = "/nonexistent/drums.ogg";
  radio.LoadStemsNow = true;
  radio.StartRadio({track}, true);
  radio.Tick(0);
  EXPECT_EQ(radio.Message(), "Lokaler Song nicht lesbar · nächster Titel");
  EXPECT_EQ(radio.WrittenSeconds(), 0.0);
}

TEST_F(TikoLiveRadioTest, StopRunsOnceAndLaterTicksDoNothing) {
  radio.StartRadio({}, false);
  radio.Tick(0);
  double written = radio.WrittenSeconds();
  radio.StopRadio();
  radio.StopRadio();
  radio.Tick(0);
  EXPECT_EQ(radio.WrittenSeconds(), written);
  EXPECT_EQ(decoder->calls, (std::vector<std::string>{"start", "stop"}));
  EXPECT_EQ(radio.Output(), nullptr);
}

// The engine's audio thread pulls Output's reader while the main thread ticks: every sample is
// heard once in order and the reader's thread allocates nothing.
TEST_F(TikoLiveRadioTest, TheOutputReaderDrainsOnItsOwnThreadWithoutAllocating) {
  radio.StartRadio({}, false);
  BufferTo(8.0);
  radio.Seek(0);
  engine::StreamReader reader = radio.Output()->Reader();
  std::atomic<bool> done{false};
  std::atomic<long long> allocations{0};
  std::atomic<std::int64_t> mismatches{0}, heardCount{0};
  std::thread audio([&] {
    float block[22];  // about a millisecond of audio a pull, a millisecond apart
    std::int64_t n = 0;
    long long before = test::ThreadAllocations();
    while (!done.load()) {
      reader(block, 22);
      for (float s : block) {
        if (s != ScriptedDecoder::Ramp(n)) mismatches.fetch_add(1);
        ++n;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    heardCount = n;
    allocations = test::ThreadAllocations() - before;
  });
  for (int tick = 0; tick < 200; ++tick) {
    radio.Tick(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done = true;
  audio.join();
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(heardCount.load(), 0);
  EXPECT_EQ(radio.Underruns(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace tiko

namespace tiko {
namespace {

TEST(RadioStatusTimes, RemainingTextsAsSeconds) {
  struct Case {
    const char* text;
    double seconds;
  };
  const Case cases[] = {{"3:25", 205},  {":25", 0},  {"3:", 0},  {"", 0},       {"12:05", 725},
                        {"x3:25", 205}, {"a:25", 0}, {"3:b", 0}, {"1:2:3", 62}, {"0:00", 0}};
  for (const Case& c : cases) EXPECT_EQ(TikoLiveRadio::ParseRemainingSeconds(c.text), c.seconds) << c.text;
}

TEST(RadioStatusTimes, ElapsedFallsBackToRemainingThenToTheMiddle) {
  struct Case {
    const char* name;
    double elapsed;
    const char* remaining;
    double duration;
    double expected;
  };
  const Case cases[] = {
      {"elapsed given", 42, "3:25", 300, 42},
      {"3:25 of 300 s", 0, "3:25", 300, 95},
      {"remaining beyond the song", 0, "9:00", 300, 150},
      {"bad remaining, long song", 0, "??", 300, 150},
      {"bad remaining, 10-s song", 0, "??", 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TikoLiveRadio::ElapsedOf(c.elapsed, c.remaining, c.duration), c.expected) << c.name;
}

}  // namespace
}  // namespace tiko
