#pragma once
// The radio decoder class on the desktop: `start` opens the stand-in server's live stream
// (https://host:port/radio/live.ogg) on a thread of its own and decodes it there: each link's
// channels averaged, linearly resampled to 22,050 Hz (no delay), at most 30 s queued before the
// stream waits. `take` hands out at most 0.5 s of the samples that are due; `queued` counts the
// due samples not yet taken; `error` is "" while all is fine and a text after a refusal, a
// non-200 answer, a TLS or decode failure and, once everything before it was taken, the stream's
// end or 3 s without data; `stop` closes the stream and joins its thread.
//
// Due: the server's 6-s burst plus 22,050 samples per second of real time since `start`. Under a
// virtual clock `take` waits up to 1 s of wall time for the decoder to catch up with what is due,
// and the 3 s are virtual too, so fixed-step runs come out the same every time. A test whose
// server runs in-process tells instead what the server has sent (`sentWhenWaiting`): `take` then
// waits for that to arrive, however busy the machine, and the virtual clock never outruns the
// connection or the stream's bytes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "game/platform/Bridge.h"

namespace engine {
class OggStreamDecoder;
class WebStream;
}  // namespace engine

namespace tiko {

class DesktopRadio : public SwitchedClass {
 public:
  static constexpr int Rate = 22'050;
  static constexpr double BurstSeconds = 6.0;
  static constexpr double MaxQueuedSeconds = 30.0;
  static constexpr double TakeSeconds = 0.5;
  static constexpr double SilenceSeconds = 3.0;

  DesktopRadio(std::string className, std::string url, std::string caFile);
  ~DesktopRadio() override;

  // Test switches: `error` answers null; the share of real time whose samples become due; the
  // bytes the server has sent once it sends nothing more until its clock moves (none while it
  // still sends, or before it took the stream).
  bool nullError = false;
  double deliveryRate = 1.0;
  std::function<std::optional<std::int64_t>()> sentWhenWaiting;
  // A wait for the server's bytes ends here: only a hung stream takes this long.
  static constexpr double ServerWaitLimitSeconds = 60.0;

  // Samples decoded so far (all links), and the stream's thread is running.
  std::int64_t Decoded();
  bool Streaming();

 protected:
  BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;

 private:
  struct Resampler;
  void Start();
  void Stop();
  std::vector<float> Take();
  BridgeValue Error();
  std::int64_t Due() const;
  std::int64_t Available();                                  // under the lock
  void OnBytes(const std::uint8_t* data, std::size_t size);  // the stream's thread
  void Emit(float sample);                                   // the stream's thread, under the lock
  void WaitForServer(std::unique_lock<std::mutex>& hold, std::int64_t due);

  std::string url_, caFile_;
  std::unique_ptr<engine::WebStream> stream_;
  std::unique_ptr<engine::OggStreamDecoder> decoder_;  // the stream's thread only
  std::unique_ptr<Resampler> resampler_;               // the stream's thread only
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<float> ready_;
  std::int64_t decoded_ = 0, taken_ = 0;
  std::int64_t received_ = 0;  // bytes of the stream decoded
  std::string decodeError_;
  bool stopping_ = false;
  bool starved_ = false;  // the last wait for the decoder timed out: no more waits until data comes
  double startedAt_ = 0, lastData_ = 0;
};

}  // namespace tiko
