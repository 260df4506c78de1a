#pragma once
// How the main thread talks to the audio thread: fixed-size change records through a ring with one
// producer and one consumer, where neither side ever waits or allocates.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace engine {

class AudioClip;
struct PcmData;

// One change to the mixer, applied by the audio thread before the first sample of a block.
// Records become visible to the audio thread only together with the record that ends their
// group, so a group of changes (one pitch for several voices) lands on one output sample. A
// record kind that waits for a DSP time can hold its whole group back until that sample, using
// `time` the way PlayAt does.
struct MixerCommand {
  enum class Kind : std::uint8_t {
    Create,
    Destroy,
    Source,
    Data,
    Loop,
    LoopFrames,
    Volume,
    Pitch,
    Cue,
    PlayAt,
    EndAt,
    Stop,
    Pause,
    Unpause,
    OneShot,
    Rate,
    // One pitch for a set of voices (`number`: a bit per voice) from the output sample at `time`.
    PitchAt
  };
  Kind kind = Kind::Stop;
  bool endsGroup = true;
  int voice = -1;
  int slot = -1;    // OneShot: the slot it plays in
  float value = 0;  // Loop (0 or 1), Volume, Pitch; OneShot: its volume
  double time = 0;  // PlayAt, EndAt, PitchAt: DSP seconds
  // Cue: clip frame; LoopFrames: the loop's length in clip frames; Rate: frames per second; OneShot: the slot's
  // generation; PitchAt: voice bits
  std::int64_t number = 0;
  // Source, Data, OneShot: held by the main thread until the audio thread has applied a later
  // change that drops them, so the audio thread never owns (and never frees) them.
  const AudioClip* clip = nullptr;
  const PcmData* data = nullptr;
};

template <std::size_t Capacity>
class CommandRing {
 public:
  // Producer: stores a record without showing it yet; false when the ring is full.
  bool TryPush(const MixerCommand& command) {
    if (written_ - tail_.load(std::memory_order_acquire) >= Capacity) return false;
    items_[written_ % Capacity] = command;
    ++written_;
    return true;
  }
  // Producer: shows every record stored so far.
  void Publish() { head_.store(written_, std::memory_order_release); }
  // Consumer: applies every shown record in order; returns how many there were.
  template <class Apply>
  std::size_t Drain(Apply&& apply) {
    std::size_t head = head_.load(std::memory_order_acquire);
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    std::size_t count = head - tail;
    for (; tail != head; ++tail) apply(items_[tail % Capacity]);
    tail_.store(tail, std::memory_order_release);
    return count;
  }

 private:
  std::array<MixerCommand, Capacity> items_{};
  std::size_t written_ = 0;  // producer only
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace engine
