#pragma once
// Desktop stand-in of "de.ostrabel.tiko.TikoShare", the app's Android class that draws and shares
// a result picture. Contract of the Android class (static methods, main thread):
//   initialize(activity)       once, when the game's share card is made;
//   warm(songId, coverPath)    loads a song's card assets ahead (cover path empty when none);
//   prepare(payloadJson) -> key  clears lastError and starts drawing a 1080 × 1920 card of the
//                              payload on a thread of its own into a PNG file of the app's data;
//   state() -> report JSON     {key, path, ready, width, height, drawMs, pngMs, totalMs} of the card
//                              being prepared;
//   lastError() -> text        a German text, empty when nothing failed since the last prepare;
//   share(key) -> bool         hands the ready PNG to Android's sharing; false when not shared.
// Here the card is drawn in software (cover or style colour, a frame, four count bars) on a
// painting thread of its own into <data>/share/<key>.png, as on the device, so the result page
// that asks for it is not held up; it reads as ready once painted and polled three times. A new
// prepare supersedes a card still waiting to be painted. share copies it to <data>/share/sent/.
// The game flag --share-fault takes bad-report, foreign-report, never-ready, refuse or
// undecodable.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/platform/desktop/DesktopBridges.h"

namespace tiko {

namespace PlatformClasses {
inline constexpr const char* Share = "de.ostrabel.tiko.TikoShare";
}  // namespace PlatformClasses

struct DesktopShare : DesktopBridges::Recorder {
  DesktopShare(std::string name, std::string dataFolder, std::string shareFault);
  ~DesktopShare() override;
  DesktopShare(const DesktopShare&) = delete;
  DesktopShare& operator=(const DesktopShare&) = delete;
  std::string dataFolder, fault;
  std::string key, path, lastError;
  std::int32_t prepared = 0, polls = 0;
  std::vector<std::string> sent;
  BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) override;
  // The card of a payload as RGBA rows, top first.
  static std::vector<std::uint8_t> DrawCard(const std::string& payloadJson, int width, int height);
  // Blocks until the card asked for last has been painted (or failed): for tests.
  void AwaitPainted();

 private:
  struct Order {
    std::string key, path, payloadJson;
  };
  // What the painter finished last: its key, its timings and the failure text, if any.
  struct Painted {
    std::string key, error;
    double drawMs = 0, pngMs = 0;
  };
  std::string Prepare(const std::string& payloadJson);
  std::string Report();
  std::string LastError();
  bool Share(const std::string& shareKey);
  void Paint();
  static Painted PaintOrder(const Order& order);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Order> waiting_;  // the newest card not yet taken by the painter
  bool painting_ = false, stopping_ = false;
  Painted painted_;
  std::thread painter_;
};

}  // namespace tiko
