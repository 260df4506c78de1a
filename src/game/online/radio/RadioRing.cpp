/*
 * Hands samples from one writer to one reader through atomics instead of a lock. Positions count
 * samples without wrapping, and only the slot index wraps. The writer fills the slots before it
 * publishes written_, so the reader finds finished samples below it. Seek merely leaves a request:
 * ReadPosition reports it at once, Write protects the samples from there on, and the next Read
 * takes it up.
 */
#include "game/online/radio/RadioRing.h"

#include <algorithm>

namespace tiko {

namespace {
// Needs n ≥ 0, since a negative remainder would turn into a huge index.
std::size_t Slot(std::int64_t n) { return static_cast<std::size_t>(n % RadioRing::Capacity); }
}  // namespace

RadioRing::RadioRing() : slots_(new std::atomic<float>[Capacity]) {
  for (std::int64_t i = 0; i < Capacity; ++i) slots_[i].store(0.0f, std::memory_order_relaxed);
}

int RadioRing::Write(const float* data, int count) {
  std::int64_t written = written_.load(std::memory_order_relaxed);
  // The oldest sample still owed to the reader (or to a pending seek) must not be overwritten.
  std::int64_t oldest = std::min(read_.load(std::memory_order_acquire), ReadPosition());
  std::int64_t space = std::max<std::int64_t>(0, Capacity - (written - oldest));
  // When space runs out, the newest samples are dropped: with 100 slots free, a call with 256
  // stores 100 and counts 156 as dropped.
  int stored = static_cast<int>(std::min<std::int64_t>(count, space));
  for (int i = 0; i < stored; ++i) slots_[Slot(written + i)].store(data[i], std::memory_order_relaxed);
  written_.store(written + stored, std::memory_order_release);
  if (stored < count) dropped_.fetch_add(count - stored, std::memory_order_relaxed);
  return stored;
}

// Withdraws the newest samples for the writer. minimumBuffered must be at least length, or
// written_ would fall behind the reader.
bool RadioRing::TakeBackTail(float* tail, int length, std::int64_t minimumBuffered) {
  std::int64_t written = written_.load(std::memory_order_relaxed);
  if (written - ReadPosition() < minimumBuffered) return false;
  std::int64_t from = written - length;
  written_.store(from, std::memory_order_release);
  for (int k = 0; k < length; ++k) tail[k] = slots_[Slot(from + k)].load(std::memory_order_relaxed);
  return true;
}

void RadioRing::Seek(std::int64_t sample) {
  std::int64_t written = written_.load(std::memory_order_relaxed);
  seek_.store(std::clamp(sample, std::max<std::int64_t>(0, written - Capacity), written), std::memory_order_release);
}

std::int64_t RadioRing::ReadPosition() const noexcept {
  std::int64_t seek = seek_.load(std::memory_order_acquire);
  return seek != NoSeek ? seek : read_.load(std::memory_order_acquire);
}

float RadioRing::At(std::int64_t n) const noexcept { return slots_[Slot(n)].load(std::memory_order_relaxed); }

void RadioRing::TakeUpSeek() noexcept {
  // The position is published before the request is cleared, so whoever sees no request sees
  // the position it set; a newer request arriving meanwhile stays for the next call.
  std::int64_t seek = seek_.load(std::memory_order_acquire);
  if (seek == NoSeek) return;
  read_.store(seek, std::memory_order_release);
  seek_.compare_exchange_strong(seek, NoSeek, std::memory_order_acq_rel);
  started_ = true;
}

void RadioRing::Read(float* out, int frames) noexcept {
  TakeUpSeek();
  std::int64_t read = read_.load(std::memory_order_relaxed);
  std::int64_t available = std::max<std::int64_t>(0, written_.load(std::memory_order_acquire) - read);
  int taken = static_cast<int>(std::min<std::int64_t>(frames, available));
  for (int i = 0; i < taken; ++i) out[i] = slots_[Slot(read + i)].load(std::memory_order_relaxed);
  std::fill(out + taken, out + frames, 0.0f);
  // Only a wholly empty read after the first seek counts, not a partly filled one.
  if (frames > 0 && taken == 0 && started_) underruns_.fetch_add(1, std::memory_order_relaxed);
  read_.store(read + taken, std::memory_order_release);
}

}  // namespace tiko
