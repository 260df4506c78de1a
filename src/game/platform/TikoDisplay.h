#pragma once
// The display rate bridge: which refresh rate the device supports under a cap, and the request of
// a frame rate for the game's window. Neither ever fails: a refusal is a warning and a safe value.

namespace tiko {

class TikoDisplay {
 public:
  static double SupportedRate(int cap);
  static void Request(int target);
};

}  // namespace tiko
