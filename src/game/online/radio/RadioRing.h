#pragma once
// The live radio's 24-second sample ring: the main thread writes, the audio thread reads, and
// neither ever waits for the other. One producer (the main thread: Write, TakeBackTail, Seek) and
// one consumer (the audio thread: Read). The counters are atomics; the slots are relaxed atomics
// so that the rare overlap of a taken-back tail with a stalled reader can only replay old samples,
// never tear memory. A seek is handed over as a request the reader applies at its next call, so
// the reader's position has one writer.

#include <atomic>
#include <cstdint>
#include <memory>

namespace tiko {

class RadioRing {
 public:
  static constexpr std::int64_t Capacity = 529'200;  // 24 s at 22,050 Hz
  static constexpr std::int64_t NoSeek = -1;

  RadioRing();

  // Producer. Stores at most the free space; returns how many samples were stored (the rest is
  // counted in Dropped()).
  int Write(const float* data, int count);
  // Takes the last `length` unread samples back out of the ring into `tail` when at least
  // `minimumBuffered` samples are unread; returns whether it did.
  bool TakeBackTail(float* tail, int length, std::int64_t minimumBuffered);
  // Asks the reader to continue at `sample`, clamped to what the ring can still give
  // (max(0, written − capacity) .. written). Also counts as the first seek for Underruns().
  void Seek(std::int64_t sample);

  // Consumer (the audio thread): fills `frames` samples, silence where the ring is empty. Never
  // allocates, frees or waits.
  void Read(float* out, int frames) noexcept;

  // Readable from any thread as whole values.
  std::int64_t Written() const noexcept { return written_.load(std::memory_order_acquire); }
  // The reader's position, or the seek it has still to take up.
  std::int64_t ReadPosition() const noexcept;
  std::int64_t Buffered() const noexcept { return Written() - ReadPosition(); }
  std::int64_t Dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }
  std::int32_t Underruns() const noexcept { return underruns_.load(std::memory_order_relaxed); }
  // The sample at ring position n (main thread: loudness snapshots of what was written).
  float At(std::int64_t n) const noexcept;

 private:
  void TakeUpSeek() noexcept;

  std::unique_ptr<std::atomic<float>[]> slots_;
  std::atomic<std::int64_t> written_{0};
  std::atomic<std::int64_t> read_{0};
  std::atomic<std::int64_t> seek_{NoSeek};
  std::atomic<std::int64_t> dropped_{0};
  std::atomic<std::int32_t> underruns_{0};
  bool started_ = false;  // the reader's own: a seek was taken up
};

}  // namespace tiko
