/*
 * Manages a clip's samples from creation through loading to release. Compressed clips keep their
 * bytes or file path, so Load or LoadNow can run Decode again after Unload. Decode ends either in
 * Publish, which makes the samples visible to other threads, or in the Failed state with a
 * message. Streamed clips hold only a reader and skip all of this. Large sample buffers come from
 * the two allocation functions at the top.
 */
#include "engine/audio/AudioClip.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "base/Errors.h"
#include "engine/app/Workers.h"

namespace engine {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = 2 * kHugePage;  // smaller buffers come from the heap as usual

// Rounds up to whole huge pages, as aligned_alloc expects a size that is a multiple of the
// alignment: 5 MiB becomes 6 MiB.
std::size_t HugeSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocatePcm(std::size_t bytes) {
  if (bytes < kHugeFrom) return ::operator new(bytes);
  std::size_t size = HugeSize(bytes);
  void* memory = std::aligned_alloc(kHugePage, size);
  if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  ::madvise(memory, size, MADV_HUGEPAGE);  // only advice: without huge pages the buffer still works
#endif
  return memory;
}

// The byte count must be the one passed to AllocatePcm, since it alone tells which of the two
// allocators owns the memory.
void FreePcm(void* memory, std::size_t bytes) noexcept {
  if (bytes < kHugeFrom)
    ::operator delete(memory);
  else
    std::free(memory);
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, PcmData pcm) {
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->Publish(std::make_shared<const PcmData>(std::move(pcm)));
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string name, std::vector<std::uint8_t> bytes) {
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->bytes_ = std::move(bytes);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromFile(std::string name, std::string path) {
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->path_ = std::move(path);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Streamed(std::string name, int channels, int rate, std::int64_t frames,
                                               StreamReader reader) {
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->reader_ = std::move(reader);
  clip->channels_ = channels;
  clip->rate_ = rate;
  clip->frames_ = frames;
  // There is nothing to decode, so a stream counts as loaded from the start; its data pointer
  // stays null.
  clip->state_ = ClipLoadState::Loaded;
  return clip;
}

// The state is set last: a thread that sees Loaded then also finds the samples and their format in
// place. The format is read first because the store moves the pointer away.
void AudioClip::Publish(std::shared_ptr<const PcmData> data) {
  channels_ = data->channels;
  rate_ = data->rate;
  frames_ = data->Frames();
  data_.store(std::move(data));
  state_ = ClipLoadState::Loaded;
}

void AudioClip::Decode() {
  try {
    std::vector<std::uint8_t> fromFile;
    if (!path_.empty()) {
      std::ifstream in(path_, std::ios::binary);
      if (!in) throw tiko::IoError(path_, "Cannot open audio file");
      fromFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A reference avoids copying the compressed bytes kept in memory.
    const std::vector<std::uint8_t>& bytes = path_.empty() ? bytes_ : fromFile;
    PcmData pcm = DecodeAudio(bytes.data(), bytes.size(), PcmFormat::Compact);
    if (pcm.channels <= 0 || pcm.rate <= 0) throw tiko::InvalidData("Audio without channels or rate");
    Publish(std::make_shared<const PcmData>(std::move(pcm)));
  } catch (const std::exception& error) {
    // The message is written before the state, so a thread that polls until Failed can then read
    // it.
    error_ = error.what();
    state_ = ClipLoadState::Failed;
  }
}

void AudioClip::Load(Workers& workers) {
  if (IsStreamed()) return;
  ClipLoadState expected = state_.load();
  // A failed clip passes this test, so calling Load again retries it.
  if (expected == ClipLoadState::Loading || expected == ClipLoadState::Loaded) return;
  state_ = ClipLoadState::Loading;
  // The clip reports its own state, so nobody needs to hold the job.
  workers.Run<bool>([self = shared_from_this()](const JobBase&) {
    self->Decode();
    return true;
  });
}

void AudioClip::LoadNow() {
  if (IsStreamed() || state_ == ClipLoadState::Loaded) return;
  state_ = ClipLoadState::Loading;
  Decode();
}

void AudioClip::Unload() {
  // A clip being decoded is left alone, because the worker would publish its samples afterwards
  // anyway.
  if (IsStreamed() || state_ == ClipLoadState::Loading) return;
  data_.store(nullptr);
  state_ = ClipLoadState::NotLoaded;
}

std::int64_t AudioClip::ReadFrames(std::int64_t offset, float* out, std::int64_t frames) const {
  // The local pointer keeps the samples alive for the whole copy even if Unload runs meanwhile.
  auto data = Data();
  if (!data || offset < 0) return 0;
  // Limits the copy to what is left: with 100 frames, offset 90 and 20 wanted, count is 10; from
  // offset 120 it is 0. The frames argument must not be negative, as clamp needs its upper bound
  // at or above the lower.
  std::int64_t count = std::clamp<std::int64_t>(data->Frames() - offset, 0, frames);
  const auto first = static_cast<std::size_t>(offset * data->channels);
  const auto samples = static_cast<std::size_t>(count * data->channels);
  if (!data->IsCompact()) {
    std::memcpy(out, data->samples.data() + first, sizeof(float) * samples);
    return count;
  }
  for (std::size_t i = 0; i < samples; ++i) out[i] = data->Sample(first + i);
  return count;
}

}  // namespace engine
