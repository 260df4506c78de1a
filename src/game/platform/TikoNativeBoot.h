#pragma once
// The bridge to the app's boot video: it shows before and over the engine's first frames and
// displays start-up progress. None of its calls ever throws; a missing class is warned about once
// per app run and then every call does nothing.

#include <memory>

namespace tiko {

class PlatformClass;

class TikoNativeBoot {
 public:
  static PlatformClass* Bridge();
  static bool IsShowing();
  static void Progress(float value);
  static void Finish();
  // Forgets the handle and the unavailable mark (a new app run in tests).
  static void Reset();

 private:
  static inline std::shared_ptr<PlatformClass> bridge;
  static inline bool unavailable = false;
};

}  // namespace tiko
