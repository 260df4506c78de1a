/*
 * Turns a live Ogg web stream into mono samples and releases them at a set pace. On the stream's
 * thread OnBytes decodes, mixes and resamples, and Emit appends to ready_; bridge calls come in
 * through Answer, and Take removes samples from the front. lock_ guards the queue, its counters
 * and the flags. changed_ works both ways: new samples wake a waiting Take, and taken samples wake
 * a stream paused on a full queue. Under the lock ready_ holds decoded_ minus taken_ samples.
 */
#include "game/platform/desktop/DesktopRadio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/app/StopSignal.h"
#include "engine/app/Time.h"
#include "engine/audio/OggStreamDecoder.h"
#include "engine/web/WebStream.h"

namespace tiko {

// Linear resampling of one link to 22,050 Hz: output sample i lies at input position
// i × inputRate / 22,050 and is made as soon as the input sample after that position arrived.
struct DesktopRadio::Resampler {
  int inputRate = 0;
  int link = 0;             // the decoder's link these samples belong to
  std::int64_t input = 0;   // input samples seen in this link
  std::int64_t output = 0;  // output samples made in this link
  float previous = 0;

  // previous may keep its old value: the first Push after this finds input at 0, emits nothing and
  // overwrites it. Begin has to run with a positive rate before samples arrive, since at rate 0
  // the position would not advance and the loop in Push would not end.
  void Begin(int rate) {
    inputRate = rate;
    input = output = 0;
  }
  template <class F>
  void Push(float sample, F&& emit) {
    const double step = static_cast<double>(inputRate) / Rate;
    for (;;) {
      const double at = static_cast<double>(output) * step;
      const auto whole = static_cast<std::int64_t>(at);
      // input is the index of the sample passed in, previous the one before it. At 44,100 Hz step
      // is 2, so output 1 at position 2 waits for input 3; at 11,025 Hz step is 0.5, and input 1
      // yields outputs 0 and 1.
      if (whole + 1 > input) break;  // needs this input sample or a later one
      const auto part = static_cast<float>(at - static_cast<double>(whole));
      emit(previous * (1 - part) + sample * part);
      ++output;
    }
    previous = sample;
    ++input;
  }
};

DesktopRadio::DesktopRadio(std::string className, std::string url, std::string caFile)
    : SwitchedClass(std::move(className)), url_(std::move(url)), caFile_(std::move(caFile)) {}

DesktopRadio::~DesktopRadio() { Stop(); }

BridgeValue DesktopRadio::Answer(std::string_view method, std::initializer_list<BridgeValue>) {
  if (method == "start") {
    Start();
    return {};
  }
  if (method == "take") return Take();
  if (method == "error") return Error();
  if (method == "queued") {
    std::lock_guard hold(lock_);
    return static_cast<std::int32_t>(std::min<std::int64_t>(Available(), INT32_MAX));
  }
  if (method == "stop") {
    Stop();
    return {};
  }
  Unknown(method);
}

void DesktopRadio::Start() {
  Stop();
  {
    std::lock_guard hold(lock_);
    ready_.clear();
    decoded_ = taken_ = received_ = 0;
    decodeError_.clear();
    stopping_ = starved_ = false;
  }
  decoder_ = std::make_unique<engine::OggStreamDecoder>();
  resampler_ = std::make_unique<Resampler>();
  startedAt_ = lastData_ = engine::Time::RealTime();
  // The stream comes last because its callback uses decoder_ and resampler_, and the counters have
  // to be reset before bytes arrive.
  stream_ =
      std::make_unique<engine::WebStream>(engine::WebStreamOptions{url_, caFile_, 10, 10},
                                          [this](const std::uint8_t* data, std::size_t size) { OnBytes(data, size); });
}

void DesktopRadio::Stop() {
  {
    std::lock_guard hold(lock_);
    // The flag and the wake-up come before Close: OnBytes may be parked on a full queue, and
    // without them it would not return to the stream. Samples already decoded stay in ready_ until
    // the next Start.
    stopping_ = true;
  }
  changed_.notify_all();
  if (stream_) stream_->Close();
  stream_.reset();
}

std::int64_t DesktopRadio::Decoded() {
  std::lock_guard hold(lock_);
  return decoded_;
}

bool DesktopRadio::Streaming() { return stream_ && stream_->State() == engine::WebStream::End::Running; }

std::int64_t DesktopRadio::Due() const {
  double since = std::max(0.0, engine::Time::RealTime() - startedAt_);
  // Two seconds after the start at deliveryRate 1 this is 132,300 + 44,100 = 176,400 samples;
  // deliveryRate scales the elapsed part and leaves the burst whole.
  return static_cast<std::int64_t>(BurstSeconds * Rate + since * Rate * deliveryRate);
}

std::int64_t DesktopRadio::Available() { return std::max<std::int64_t>(0, std::min(decoded_, Due()) - taken_); }

std::vector<float> DesktopRadio::Take() {
  std::unique_lock hold(lock_);
  const std::int64_t due = Due();
  if (engine::Time::IsVirtual() && decoded_ < due && sentWhenWaiting && Streaming()) {
    WaitForServer(hold, due);
  } else if (engine::Time::IsVirtual() && decoded_ < due && !starved_ && Streaming()) {
    // wait_for gives up the lock while it waits, so OnBytes can add samples. After a timeout
    // starved_ keeps later takes from losing another second each, until Emit clears it.
    bool caughtUp = changed_.wait_for(hold, std::chrono::seconds(1), [&] { return decoded_ >= due || stopping_; });
    starved_ = !caughtUp;
  }
  // At most 11,025 samples, and never more than ready_ holds, so the iterators below stay in
  // range.
  auto count =
      static_cast<std::size_t>(std::min<std::int64_t>(Available(), static_cast<std::int64_t>(TakeSeconds * Rate)));
  std::vector<float> block(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(count));
  ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(count));
  taken_ += static_cast<std::int64_t>(count);
  if (count > 0) lastData_ = engine::Time::RealTime();
  hold.unlock();
  changed_.notify_all();  // room for the stream again
  return block;
}

// The stream's thread signals new samples, not the server's progress, the stream's failure or a
// stop signal: the wait looks again every few milliseconds.
void DesktopRadio::WaitForServer(std::unique_lock<std::mutex>& hold, std::int64_t due) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(ServerWaitLimitSeconds);
  auto arrived = [&] {
    if (decoded_ >= due || stopping_ || !decodeError_.empty() || !Streaming()) return true;
    std::optional<std::int64_t> sent = sentWhenWaiting();
    // received_ grows once a chunk is fully decoded, so on reaching the sent count there are no
    // further samples to wait for.
    return sent.has_value() && received_ >= *sent;
  };
  while (!arrived() && std::chrono::steady_clock::now() < until && engine::StopSignal::Received() == 0)
    changed_.wait_for(hold, std::chrono::milliseconds(2));
}

BridgeValue DesktopRadio::Error() {
  if (nullError) return {};
  if (!stream_) return std::string("Radio-Stream nicht gestartet");
  std::lock_guard hold(lock_);
  if (!decodeError_.empty()) return "Radio-Stream nicht lesbar: " + decodeError_;
  switch (stream_->State()) {
    case engine::WebStream::End::Failed:
      return "Radio-Stream abgebrochen: " + stream_->Error();
    case engine::WebStream::End::Finished:
      if (taken_ == decoded_) return std::string("Radio-Stream beendet");
      break;
    default:
      break;
  }
  // lastData_ begins at the start time, so a stream that never delivers anything is reported as
  // well.
  if (Available() == 0 && engine::Time::RealTime() - lastData_ > SilenceSeconds)
    return std::string("Radio-Stream liefert keine Daten");
  return std::string();
}

void DesktopRadio::OnBytes(const std::uint8_t* data, std::size_t size) {
  decoder_->Push(data, size);
  std::vector<float> frames(4096 * engine::OggStreamDecoder::MaxChannels);
  while (int count = decoder_->Pull(frames)) {
    const int channels = decoder_->Channels();
    if (decoder_->Links() != resampler_->link) {  // each link is resampled from its own first sample
      resampler_->Begin(decoder_->Rate());
      resampler_->link = decoder_->Links();
    }
    std::unique_lock hold(lock_);
    for (int i = 0; i < count; ++i) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += frames[static_cast<std::size_t>(i * channels + c)];
      resampler_->Push(sum / static_cast<float>(channels), [this](float sample) { Emit(sample); });
    }
    hold.unlock();
    changed_.notify_all();
    hold.lock();
    // From 661,500 queued samples on, the stream's thread pauses here until Take makes room. The
    // check follows a whole block, so the queue can pass the limit by up to one block.
    changed_.wait(hold, [&] { return stopping_ || static_cast<double>(ready_.size()) < MaxQueuedSeconds * Rate; });
    if (stopping_) return;
  }
  std::lock_guard hold(lock_);
  received_ += static_cast<std::int64_t>(size);
  if (decoder_->Failed()) decodeError_ = decoder_->Error();
  changed_.notify_all();
}

void DesktopRadio::Emit(float sample) {
  ready_.push_back(sample);
  ++decoded_;
  starved_ = false;
}

}  // namespace tiko
