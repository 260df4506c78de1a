// The live radio's ring: its edges as a table (overflow, seek clamps, underrun counting, the
// crossfade take-back), and a reader on a second thread draining while the writer fills, checked
// sample by sample (this file also runs in the ThreadSanitizer tree).

#include "game/online/radio/RadioRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tiko {
namespace {

constexpr int Blend = 3969;

// Fills the ring with a ramp 1, 2, 3 ... so every sample tells its ring position.
void WriteRamp(RadioRing& ring, std::int64_t count) {
  std::vector<float> block(4096);
  for (std::int64_t done = 0; done < count;) {
    int n = static_cast<int>(std::min<std::int64_t>(4096, count - done));
    for (int i = 0; i < n; ++i) block[i] = static_cast<float>((ring.Written() + i + 1) % 1'000'000);
    done += n;
    ring.Write(block.data(), n);
  }
}

std::vector<float> Drain(RadioRing& ring, int frames) {
  std::vector<float> out(frames, -9.0f);
  ring.Read(out.data(), frames);
  return out;
}

TEST(RadioRingTest, OverflowStoresOnlyTheFreeSpace) {
  RadioRing ring;
  WriteRamp(ring, RadioRing::Capacity - 10);
  std::vector<float> block(25, 1.0f);
  EXPECT_EQ(ring.Write(block.data(), 25), 10);
  EXPECT_EQ(ring.Dropped(), 15);
  EXPECT_EQ(ring.Written(), RadioRing::Capacity);
  ring.Seek(0);
  EXPECT_EQ(Drain(ring, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ring.Write(block.data(), 25), 3);  // the three read slots are free again
}

TEST(RadioRingTest, SeekClampsToWhatTheRingHolds) {
  struct Case {
    const char* name;
    std::int64_t written;
    std::int64_t target;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"inside", 50'000, 20'000, 20'000},
      {"beyond the written end", 50'000, 90'000, 50'000},
      {"negative", 50'000, -5, 0},
      {"older than the ring keeps", RadioRing::Capacity + 1'000, 10, 1'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioRing ring;
    WriteRamp(ring, std::min(c.written, RadioRing::Capacity));
    if (c.written > RadioRing::Capacity) {
      ring.Seek(RadioRing::Capacity);
      Drain(ring, 1);  // take the seek up so the rest fits
      WriteRamp(ring, c.written - RadioRing::Capacity);
    }
    ring.Seek(c.target);
    EXPECT_EQ(ring.ReadPosition(), c.expected);
    std::vector<float> out = Drain(ring, 1);
    EXPECT_EQ(out[0], c.expected < c.written ? static_cast<float>(c.expected + 1) : 0.0f);
  }
}

TEST(RadioRingTest, UnderrunsCountCallsStarvingFromTheirFirstSampleAfterTheFirstSeek) {
  RadioRing ring;
  Drain(ring, 64);
  EXPECT_EQ(ring.Underruns(), 0) << "nothing counts before the first seek";
  WriteRamp(ring, 100);
  ring.Seek(0);
  std::vector<float> partial = Drain(ring, 128);
  EXPECT_EQ(partial[99], 100.0f);
  EXPECT_EQ(partial[100], 0.0f);
  EXPECT_EQ(ring.Underruns(), 0) << "starving part-way counts none";
  Drain(ring, 128);
  EXPECT_EQ(ring.Underruns(), 1);
}

TEST(RadioRingTest, TakeBackNeedsMoreThanOnePointOneEightSecondsBuffered) {
  struct Case {
    std::int64_t buffered;
    bool taken;
  };
  for (Case c : {Case{26'018, false}, Case{26'019, true}, Case{100'000, true}}) {
    SCOPED_TRACE(c.buffered);
    RadioRing ring;
    WriteRamp(ring, c.buffered);
    std::vector<float> tail(Blend, -1.0f);
    EXPECT_EQ(ring.TakeBackTail(tail.data(), Blend, Blend + 22'050), c.taken);
    EXPECT_EQ(ring.Written(), c.taken ? c.buffered - Blend : c.buffered);
    if (c.taken) {
      EXPECT_EQ(tail.front(), static_cast<float>(c.buffered - Blend + 1));
      EXPECT_EQ(tail.back(), static_cast<float>(c.buffered));
    }
  }
}

// The writer keeps about a second ahead of a reader on its own thread; every sample the reader
// hears is the next one of the ramp, or silence while it waits.
TEST(RadioRingTest, AReaderOnItsOwnThreadHearsEverySampleOnceInOrder) {
  RadioRing ring;
  constexpr std::int64_t total = 400'000;
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> heardTotal{0};
  std::atomic<bool> inOrder{true};
  ring.Seek(0);
  std::thread reader([&] {
    float block[512];
    float expected = 1;
    while (!done.load() || ring.Buffered() > 0) {
      ring.Read(block, 512);
      for (float s : block) {
        if (s == 0.0f) continue;
        if (s != expected) inOrder = false;
        expected = s + 1;
        heardTotal.fetch_add(1);
      }
    }
  });
  while (ring.Written() < total) {
    if (ring.Buffered() < 22'050) {
      WriteRamp(ring, std::min<std::int64_t>(4096, total - ring.Written()));
    } else {
      std::this_thread::yield();
    }
  }
  done = true;
  reader.join();
  EXPECT_TRUE(inOrder.load());
  EXPECT_EQ(heardTotal.load(), total);
  EXPECT_EQ(ring.Dropped(), 0);
}

}  // namespace
}  // namespace tiko
