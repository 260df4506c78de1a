#pragma once
// The game's side of result sharing: the app's share class draws and shares the picture; this card
// sends it the result payload, polls it (every 0.05 s while a share button is bound) until the
// picture is ready, drives the button's caption and the status line, and hands the ready picture
// over or retries after a failure.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace tiko {

class PlatformClass;
class TikoProfile;
struct Song;
struct TikoRun;

class TikoShareCard : public engine::Behaviour {
 public:
  static constexpr const char* FailureText = "Teilen ist gerade nicht verfügbar. Bitte erneut versuchen.";
  static constexpr double PollSeconds = 0.05;

  // The result payload the share class draws, a wire format: keys in this order.
  struct Payload {
    std::string branding, run, song, coverPath, title, difficulty, mode, accuracy, score, combo, rankName, skinName,
        styleColor;
    std::int32_t rank = 0, plus = 0, perfect = 0, good = 0, misses = 0;
    bool practice = false, encore = false;
    std::string Json() const;
  };
  // What the share class reports of the card being prepared.
  struct Report {
    std::string key, path;
    bool ready = false;
    std::int32_t width = 0, height = 0;
    double drawMs = 0, pngMs = 0, totalMs = 0;
    static std::optional<Report> Parse(const std::string& json);
  };

  std::string key, failure, payloadJson;
  double nextPoll = 0;
  engine::Ref<engine::Button> button;
  engine::Ref<engine::Text> statusText;
  std::optional<Report> Last;
  std::shared_ptr<PlatformClass> bridge;
  // The app's data folder (cached covers); set by the game at boot.
  std::string dataFolder;

  static Payload BuildPayload(const Song& song, const TikoRun& run, const std::string& difficulty,
                              const std::string& mode, bool training, const std::string& coverPath);
  // The cached download of a song's cover when the app has no built-in one; empty otherwise.
  static std::string CoverPath(const Song& song, const std::string& dataFolder);

  void Warm(const Song& song);
  void Prepare(const Song& song, const TikoRun& run, const std::string& difficulty, const std::string& mode,
               bool training, engine::Button* target, engine::Text* message);
  void Refresh();
  void Share();
  void Failed(const std::exception& error);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override { bridge.reset(); }

 private:
  void SendPayload();
};

}  // namespace tiko
