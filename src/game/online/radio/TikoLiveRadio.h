#pragma once
// The radio jam's one endless source: mono 22,050 Hz samples in a 24-second ring whose ring time
// (samples written ÷ 22,050) is what the player hears once the audio clock has seeked it. The
// samples come from the app's radio decoder class ("de.ostrabel.tiko.TikoRadio") or, when it is
// missing or fails, from a local two-stem mix of installed songs, crossfaded in. Every block
// written also feeds the note generator.
//
// Threads: the audio thread only calls the reader of Output, which drains the lock-free ring
// (RadioRing) and never waits; everything else runs on the main thread. `gate` is kept for the
// main thread's own snapshots of the ring (the loudness window of track recognition) and is never
// taken by the audio thread.
//
// The decoder class's contract (all static, main thread only):
//   start()            begins decoding the stream in the background; throws when missing;
//   take() → float[]   the mono 22,050 Hz samples (−1..1) decoded since the last call, empty when
//                      none are ready; blocks much shorter than 16 s;
//   error() → string   "" while decoding works, a text after a failure; a null answer (or a call
//                      that throws) counts as the failure "No decoder";
//   queued() → int     samples decoded but not yet handed out by take();
//   stop()             stops decoding.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/catalog/Song.h"
#include "core/chart/ChartData.h"
#include "core/radio/RadioOnsets.h"
#include "game/online/radio/RadioRing.h"

namespace engine {
class AudioClip;
}

namespace tiko {

class PlatformClass;

namespace RadioClasses {
inline constexpr const char* Decoder = "de.ostrabel.tiko.TikoRadio";
}

// One local fallback track: its stems (package files, or engine resource names) and, when the
// jam plays its chart, the chart.
struct RadioTrack {
  tiko::Song Song;
  std::optional<ChartData> Chart;
  std::string Bed, Drums;
  std::string Envelope;
  bool Resource = false;
};

// A recognised song whose own chart takes over: chart time t belongs at ring time
// At + t − source_start.
struct RadioChartCue {
  tiko::Song Song;
  ChartData Chart;
  double At = 0;
};

class TikoLiveRadio {
 public:
  static constexpr int Rate = 22'050;

  struct TitleCue {
    double At = 0;
    std::string Value;
    std::optional<std::string> Line;
    std::optional<std::string> Cover;
  };

  TikoLiveRadio();
  ~TikoLiveRadio();
  TikoLiveRadio(const TikoLiveRadio&) = delete;
  TikoLiveRadio& operator=(const TikoLiveRadio&) = delete;

  void StartRadio(std::vector<RadioTrack> fallback, bool forceLocal);
  void Tick(double heardTime);
  void Seek(double seconds);
  void StopRadio();
  void SetDifficulty(int difficulty);
  // The reader of Output (audio thread).
  void Read(float* data, int frames) noexcept { ring_->Read(data, frames); }

  double WrittenSeconds() const { return static_cast<double>(ring_->Written()) / Rate; }
  double ReadSeconds() const { return static_cast<double>(ring_->ReadPosition()) / Rate; }
  double Ahead() const { return std::max(0.0, static_cast<double>(ring_->Buffered()) / Rate); }
  bool Ready() const { return Ahead() >= 5.5; }
  bool Local() const { return local_; }
  const std::string& Title() const { return title_; }
  const std::string& Cover() const { return cover_; }
  const std::string& Message() const { return message_; }
  std::int32_t Underruns() const { return ring_->Underruns(); }
  std::int64_t LiveSamples() const { return liveSamples_; }
  std::int64_t DroppedSamples() const { return ring_->Dropped(); }
  bool Charted() const { return charted_; }
  const std::string& LiveLine() const { return liveLine_; }
  const std::shared_ptr<engine::AudioClip>& Output() const { return output_; }
  double MatchConfidence() const { return matchConfidence_; }
  bool Stopped() const { return stopped_; }

  RadioOnsets Detector;
  std::deque<RadioChartCue> ChartCues;

  // "m:ss" of the server's status as seconds: the digits right before and after the first colon;
  // 0 for a blank text, a colon at either end or a side without digits.
  static double ParseRemainingSeconds(const std::string& remaining);
  // How far into a song the server is: its elapsed seconds, or duration − remaining when that
  // lies inside the song, or the middle of a song longer than 10 s; 0 when nothing is usable.
  static double ElapsedOf(double elapsed, const std::string& remaining, double duration);

  // Test switch: stems decode on the calling thread (runs under a virtual clock stay identical).
  bool LoadStemsNow = false;

 private:
  static constexpr int BlendLength = 3969;  // 0.18 s equal-power crossfade
  static constexpr int MaxTakes = 12;
  static constexpr int LocalBlocksPerTick = 8;
  static constexpr double TopUpTarget = 8.0;
  static constexpr double SwitchBelow = 4.0;
  static constexpr double SilenceLimit = 8.0;

  void Write(float* data, int count);
  void BlendSource();
  void ApplyTitleCues(double heardTime);
  void TopUpLive(double now);
  void TestLiveFailure(double now);
  void SwitchToLocal();
  void MixLocal();
  bool MixLocalBlock();
  void LoadFallback();
  void AdvanceLoading();
  void InstallLoaded();
  void ReleaseLocal();
  std::string DecoderError();
  void StopDecoder();

  // Shared with Output's reader, so a voice that still holds the clip reads a live ring.
  std::shared_ptr<RadioRing> ring_;
  std::vector<float> localA_, localB_, mono_;
  std::mutex gate;
  bool local_ = false;
  std::string title_ = "Verbindung zum OSTRABEL-Radio …";
  std::string cover_;
  std::string message_ = "Radio wird gepuffert …";
  std::int64_t liveSamples_ = 0;
  bool charted_ = false;
  std::string liveLine_;
  RadioTrack loadedTrack_;
  bool hasLoadedTrack_ = false;
  std::shared_ptr<engine::AudioClip> output_;
  std::vector<RadioTrack> tracks_;
  std::shared_ptr<engine::AudioClip> bed_, drums_;
  bool loading_ = false;
  bool stopped_ = false;
  bool running_ = false;
  std::int32_t nextTrack_ = 0;
  std::int32_t localSample_ = 0;
  float localRate_ = 1;
  double startedAt_ = 0, lastPcm_ = 0;
  std::vector<float> crossfade_;
  std::int32_t blendPosition_ = BlendLength;
  std::deque<TitleCue> titles_;
  std::shared_ptr<PlatformClass> bridge_;
  double matchConfidence_ = 0;

  // The fallback track being loaded and its clips, while loading_.
  RadioTrack pending_;
  std::shared_ptr<engine::AudioClip> pendingBed_, pendingDrums_;
  double loadStartedAt_ = 0;
};

}  // namespace tiko
