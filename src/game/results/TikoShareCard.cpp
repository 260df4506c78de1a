/*
 * Turns a run into a JSON payload of preformatted texts and follows the platform's share class
 * through a bridge until the picture can be shared. Prepare binds the button and status text, then
 * builds and sends the payload; the key that comes back ties later state reports to this card.
 * Refresh, which Update repeats on a timer, copies errors and matching reports into the shared
 * fields and sets the button from them. Share either hands over the ready picture or, after a
 * failure, sends the stored payload again.
 */
#include "game/results/TikoShareCard.h"

#include <cstdio>
#include <filesystem>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "core/catalog/CatalogRules.h"
#include "core/catalog/Song.h"
#include "core/progression/Progression.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopShare.h"
#include "game/results/ResultTexts.h"
#include "game/shell/TikoBranding.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoProfile.h"
#include "profile/TikoRun.h"

namespace tiko {
namespace {

// Clamps each channel and rounds it to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, printed as
// 80. Alpha is dropped. The buffer fits exactly seven characters and the terminator.
std::string Hex(const Rgba& c) {
  auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

std::string ValueOr(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

}  // namespace

// ---- Wire formats ----

std::string TikoShareCard::Payload::Json() const {
  JsonValue json = {{"branding", branding},
                    {"run", run},
                    {"song", song},
                    {"coverPath", coverPath},
                    {"title", title},
                    {"difficulty", difficulty},
                    {"mode", mode},
                    {"accuracy", accuracy},
                    {"score", score},
                    {"combo", combo},
                    {"rankName", rankName},
                    {"skinName", skinName},
                    {"styleColor", styleColor},
                    {"rank", rank},
                    {"plus", plus},
                    {"perfect", perfect},
                    {"good", good},
                    {"misses", misses},
                    {"practice", practice},
                    {"encore", encore}};
  return json.dump();
}

// Missing fields take the same defaults as a fresh Report, so a state without "ready" counts as
// not ready. A JSON value that is not an object gives nullopt, and Refresh then keeps the report
// it already had.
std::optional<TikoShareCard::Report> TikoShareCard::Report::Parse(const std::string& json) {
  JsonValue value = JsonParse(json);
  if (!value.is_object()) return std::nullopt;
  Report report;
  report.key = value.value("key", std::string());
  report.path = value.value("path", std::string());
  report.ready = value.value("ready", false);
  report.width = value.value("width", 0);
  report.height = value.value("height", 0);
  report.drawMs = value.value("drawMs", 0.0);
  report.pngMs = value.value("pngMs", 0.0);
  report.totalMs = value.value("totalMs", 0.0);
  return report;
}

TikoShareCard::Payload TikoShareCard::BuildPayload(const Song& song, const TikoRun& run, const std::string& difficulty,
                                                   const std::string& mode, bool training,
                                                   const std::string& coverPath) {
  Payload p;
  p.branding = TikoBranding::Title();
  p.run = run.id;
  p.song = song.id;
  p.coverPath = coverPath;
  p.title = song.title;
  p.difficulty = difficulty;
  p.mode = mode;
  p.accuracy = results::OneDecimal(run.accuracy) + " %";
  p.score = results::Grouped(run.score);
  p.combo = std::to_string(run.combo);
  // Training replaces only the name here; the rank number below still carries the run's medal.
  p.rankName = training ? "Training" : Progression::MedalName(run.medal);
  const BackstageItem* skin = BackstageStyles::Get("note", ValueOr(run.noteSkin, "classic"));
  p.skinName = skin != nullptr ? skin->Name : "";
  // The accent of the run's own look, as a profile wearing it would show it.
  TikoProfile look("");
  // All three ids are set from the run, with a default for an empty one, so what the player wears
  // now is not copied in.
  look.stageTheme = ValueOr(run.theme, "amber");
  look.equippedNoteSkin = ValueOr(run.noteSkin, "classic");
  look.equippedFinish = ValueOr(run.finish, "vinyl");
  p.styleColor = Hex(BackstageStyles::Accent(look));
  p.rank = std::clamp(run.medal, 0, 4);
  p.plus = run.perfectPlus;
  p.perfect = run.perfect;
  p.good = run.good;
  p.misses = run.misses;
  p.practice = training;
  p.encore = run.encore;
  return p;
}

// An empty result covers both a built-in cover and a cover that has not been downloaded. With data
// folder "/data" and web id "abc" the candidate is /data/covers/abc.jpg, returned only if that
// file exists.
std::string TikoShareCard::CoverPath(const Song& song, const std::string& dataFolder) {
  std::string resource = song.cover.empty() ? "Tiko/Covers/" + song.id : song.cover;
  if (engine::Resources::Exists(resource)) return "";
  // Only a web id of safe characters may name a file under the data folder.
  if (!CatalogRules::SafeWebId(song.webId) || dataFolder.empty()) return "";
  std::string cached = (std::filesystem::path(dataFolder) / "covers" / (song.webId + ".jpg")).string();
  return FileExists(cached) ? cached : "";
}

// ---- Life ----

void TikoShareCard::Start() {
  try {
    // If the lookup throws, bridge stays empty and later sends report a failure. If only
    // "initialize" throws, bridge is already set and later calls still go through it.
    bridge = Bridge::Find(PlatformClasses::Share);
    Bridge::Call<void>(*bridge, "initialize", {Bridge::CurrentActivity()});
  } catch (const std::exception& error) {
    Failed(error);
  }
}

void TikoShareCard::Update() {
  double now = engine::Time::UnscaledTimeDouble();
  if (now < nextPoll || !button) return;
  // Counts from now rather than from the missed deadline, so a long frame causes one poll and no
  // catching up: due at 10.05 but reached at 10.30, the next is due at 10.35.
  nextPoll = now + PollSeconds;
  Refresh();
}

void TikoShareCard::Failed(const std::exception& error) {
  failure = FailureText;
  // The player sees the fixed text; the log gets the kind of error instead of its message.
  LogWarning(std::string(FailureText) + " " + std::string(ErrorKind(error)));
}

// ---- Operations ----

void TikoShareCard::Warm(const Song& song) {
  if (!bridge) return;
  try {
    Bridge::Call<void>(*bridge, "warm", {song.id, CoverPath(song, dataFolder)});
  } catch (const std::exception& error) {
    Failed(error);
  }
}

void TikoShareCard::SendPayload() {
  try {
    // Thrown so that a missing bridge ends in the same catch as a failed call.
    if (!bridge) throw BridgeError("no share class");
    key = Bridge::Call<std::string>(*bridge, "prepare", {payloadJson});
  } catch (const std::exception& error) {
    Failed(error);
  }
}

void TikoShareCard::Prepare(const Song& song, const TikoRun& run, const std::string& difficulty,
                            const std::string& mode, bool training, engine::Button* target, engine::Text* message) {
  button = engine::Ref<engine::Button>(target);
  statusText = engine::Ref<engine::Text>(message);
  // Old results must go before the send: a leftover ready report would enable the button for the
  // previous picture, and clearing later would wipe an error that SendPayload has just set.
  failure.clear();
  Last.reset();
  payloadJson = BuildPayload(song, run, difficulty, mode, training, CoverPath(song, dataFolder)).Json();
  SendPayload();
  Refresh();
}

void TikoShareCard::Refresh() {
  if (bridge) {
    try {
      std::string error = Bridge::Call<std::string>(*bridge, "lastError");
      if (!error.empty()) failure = error;
      std::optional<Report> report = Report::Parse(Bridge::Call<std::string>(*bridge, "state"));
      // A report for another key belongs to a different card and must not make this one look
      // ready.
      if (report && report->key == key) Last = report;
    } catch (const std::exception& error) {
      Failed(error);
    }
  }
  bool ready = Last && Last->ready;
  if (engine::Button* shown = button.Get()) {
    // A failure also enables the button, because pressing it is then the way to retry.
    shown->SetInteractable(ready || !failure.empty());
    if (auto* caption = shown->Owner().GetComponentInChildren<engine::Text>(true))
      caption->SetText(!failure.empty() ? "Bild erneut teilen" : ready ? "Bild teilen" : "Bild lädt …");
  }
  if (engine::Text* status = statusText.Get(); status != nullptr && !failure.empty()) status->SetText(failure);
}

// One button with two jobs, chosen by whether failure is empty. A retry only sends the payload
// again; sharing takes another press once the picture is ready.
void TikoShareCard::Share() {
  try {
    if (failure.empty()) {
      if (!Last || !Last->ready) return;
      if (!bridge) throw BridgeError("no share class");
      if (!Bridge::Call<bool>(*bridge, "share", {key})) {
        std::string error = Bridge::Call<std::string>(*bridge, "lastError");
        // A refusal without a reason still tells the player something.
        failure = error.empty() ? FailureText : error;
      }
    } else {
      failure.clear();
      if (engine::Text* status = statusText.Get()) status->SetText("");
      SendPayload();
    }
  } catch (const std::exception& error) {
    Failed(error);
  }
  // Shows the outcome at once instead of waiting for the next poll.
  Refresh();
}

}  // namespace tiko
