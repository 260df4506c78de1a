#pragma once
// Android's audio focus while music plays: a run, the songbook, the lounge or a preview pauses
// when another app takes the sound or a call is active, instead of playing over it. Android
// reports focus changes on its own looper thread; the only datum shared with that thread is
// `pendingLoss`, and every access to it is one sequentially consistent exchange: the listener
// and the error paths exchange a loss code in, ConsumeLoss (once a frame) exchanges 0 in. Losses
// between two frames collapse into the last one, and none is taken twice.
//
// Loss codes are Android's: -1 lost, -2 transient, -3 transient where ducking is allowed; the
// component posts -1 itself when focus cannot be had and -2 when it finds a call.
//
// A focus request that cannot be set up must not keep the game silent: it is logged once,
// counts as no loss, and Acquire answers true from then on (as on a phone without the service).

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/scene/Behaviour.h"
#include "game/platform/Bridge.h"

namespace tiko {

class TikoAudioFocus : public engine::Behaviour {
 public:
  static constexpr double ModeCheckSeconds = 0.1;

  // Marks focus as wanted and asks for it; true when granted (or when focus was never set up).
  bool Acquire();
  // Marks focus as no longer wanted and gives it back.
  void Release();
  // Once a frame: true when a loss happened since the last call, its code left in LastChange.
  // While focus is wanted it first polls the call state, at most every ModeCheckSeconds.
  bool ConsumeLoss();
  int LastChange() const { return lastChange_; }
  bool NativeReady() const { return nativeReady_; }
  bool Wanted() const { return wanted_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The focus-change listener Android calls on its looper thread.
  struct Listener : PlatformListener {
    explicit Listener(TikoAudioFocus& owner) : owner(owner) {}
    void Changed(std::int32_t code) noexcept override;
    TikoAudioFocus& owner;
  };
  void PostLoss(int code) noexcept { pendingLoss.exchange(code, std::memory_order_seq_cst); }
  bool CallActive();
  void PollCallState();

  std::atomic<int> pendingLoss{0};
  bool wanted_ = false;
  double nextModeCheck_ = 0;
  int lastChange_ = 0;
  bool nativeReady_ = false;
  std::shared_ptr<PlatformClass> manager_;
  Listener listener_{*this};
};

}  // namespace tiko
