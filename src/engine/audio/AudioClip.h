#pragma once
// Audio clips: decoded PCM (interleaved) or a stream filled by a reader on the audio thread.
// Decoding runs on a worker; callers poll the load state against their own deadlines. A clip
// decoded from Ogg Vorbis or MP3 keeps 16-bit samples, half the memory of float (stems of a song
// are tens of MB each); PCM handed in as float stays float.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Workers;

enum class ClipLoadState { NotLoaded, Loading, Loaded, Failed };

// Raw storage for decoded samples. Large buffers (a three-minute stem is 50 MB and more) are
// asked of the kernel in huge pages, so a decode writes into them with a few dozen page faults
// instead of thousands.
void* AllocatePcm(std::size_t bytes);
void FreePcm(void* memory, std::size_t bytes) noexcept;

// The samples' allocator: growing a buffer leaves the new samples unset, since a decoder writes
// every one of them anyway (zero-filling 50 MB first costs as much again in memory traffic).
template <class T>
struct PcmAllocator {
  using value_type = T;
  PcmAllocator() = default;
  template <class U>
  PcmAllocator(const PcmAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocatePcm(count * sizeof(T))); }
  void deallocate(T* memory, std::size_t count) noexcept { FreePcm(memory, count * sizeof(T)); }
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;  // default-initialised: left unset
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const PcmAllocator&, const PcmAllocator&) noexcept { return true; }
};

using PcmSamples = std::vector<float, PcmAllocator<float>>;
using CompactSamples = std::vector<std::int16_t, PcmAllocator<std::int16_t>>;

// How a decoder stores what it decodes: float, or 16-bit with room for the overshoot a lossy
// codec makes past full scale (±2), so no sample clips. The 16-bit step, 1/16384, lies some
// 95 dB below full scale, far under the codecs' own noise.
enum class PcmFormat { Float, Compact };

struct PcmData {
  static constexpr float CompactUnit = 16384.0f;  // a compact sample's value for 1.0

  int channels = 0;
  int rate = 0;
  PcmSamples samples;      // interleaved, float
  CompactSamples compact;  // interleaved, 16-bit; used instead of samples when they are empty

  bool IsCompact() const noexcept { return samples.empty() && !compact.empty(); }
  std::size_t SampleCount() const noexcept { return IsCompact() ? compact.size() : samples.size(); }
  // A 16-bit sample's value (the unit is a power of two, so the product is exact).
  static constexpr float FromCompact(std::int16_t sample) noexcept {
    return static_cast<float>(sample) * (1.0f / CompactUnit);
  }
  float Sample(std::size_t index) const noexcept { return IsCompact() ? FromCompact(compact[index]) : samples[index]; }
  std::int64_t Frames() const noexcept {
    return channels > 0 ? static_cast<std::int64_t>(SampleCount()) / channels : 0;
  }
  static std::int16_t ToCompact(float sample) noexcept;
};

// Fills `frames` frames (interleaved) on the audio thread. It must not allocate, block for long
// or throw: the mixer calls it inside its render step.
using StreamReader = std::function<void(float* out, int frames)>;

class AudioClip : public std::enable_shared_from_this<AudioClip> {
 public:
  // A clip whose data is already here (loaded at once).
  static std::shared_ptr<AudioClip> FromPcm(std::string name, PcmData pcm);
  // A compressed clip (Ogg Vorbis or MP3, told apart by their first bytes), decoded on Load.
  static std::shared_ptr<AudioClip> FromBytes(std::string name, std::vector<std::uint8_t> bytes);
  // A compressed clip in a file, read and decoded on Load.
  static std::shared_ptr<AudioClip> FromFile(std::string name, std::string path);
  // A stream: the reader is pulled by the voice that plays it; `frames` is its nominal length.
  static std::shared_ptr<AudioClip> Streamed(std::string name, int channels, int rate, std::int64_t frames,
                                             StreamReader reader);

  const std::string& Name() const noexcept { return name_; }
  ClipLoadState LoadState() const noexcept { return state_.load(); }
  const std::string& LoadError() const noexcept { return error_; }
  bool IsStreamed() const noexcept { return static_cast<bool>(reader_); }

  // Starts decoding on a worker (no-op when loading or loaded); callers poll LoadState.
  void Load(Workers& workers);
  // Decodes on the calling thread (tests, tools).
  void LoadNow();
  // Drops the sample data; a voice playing it goes silent.
  void Unload();

  int Channels() const noexcept { return channels_.load(); }
  int Rate() const noexcept { return rate_.load(); }
  std::int64_t Frames() const noexcept { return frames_.load(); }
  double Length() const noexcept { return Rate() > 0 ? static_cast<double>(Frames()) / Rate() : 0.0; }
  // The decoded data, or null while not loaded. Safe from any thread.
  std::shared_ptr<const PcmData> Data() const { return data_.load(); }
  // Copies frames starting at `offset` into out (interleaved); returns the frames copied.
  std::int64_t ReadFrames(std::int64_t offset, float* out, std::int64_t frames) const;
  const StreamReader& Reader() const noexcept { return reader_; }

 private:
  AudioClip() = default;
  void Decode();
  void Publish(std::shared_ptr<const PcmData> data);

  std::string name_;
  std::string path_;
  std::vector<std::uint8_t> bytes_;
  StreamReader reader_;
  std::atomic<ClipLoadState> state_{ClipLoadState::NotLoaded};
  std::string error_;
  std::atomic<int> channels_{0};
  std::atomic<int> rate_{0};
  std::atomic<std::int64_t> frames_{0};
  std::atomic<std::shared_ptr<const PcmData>> data_;
};

// Decoders (raise tiko::InvalidData on data they cannot read).
PcmData DecodeOggVorbis(const std::uint8_t* bytes, std::size_t size, PcmFormat format = PcmFormat::Float);
PcmData DecodeMp3(const std::uint8_t* bytes, std::size_t size, PcmFormat format = PcmFormat::Float);
PcmData DecodeAudio(const std::uint8_t* bytes, std::size_t size, PcmFormat format = PcmFormat::Float);

}  // namespace engine
