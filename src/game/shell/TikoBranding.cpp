/*
 * Switches the title variant, keeps labels in step with it and logs start-up timings. Select
 * raises Changed, and enabled labels respond by reading Title again.
 */
#include "game/shell/TikoBranding.h"

#include <chrono>
#include <cstdio>

#include "base/Log.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"

namespace tiko {

void TikoBranding::Select(const std::string* value) {
  std::string before = Title();
  Variant = value != nullptr && *value == "gosk" ? "gosk" : "zelm";
  // Choosing the current variant again raises nothing, so labels are not refreshed needlessly.
  if (Title() != before) Changed.Raise();
}

void TikoBrandingLabel::Refresh() {
  if (label != nullptr) label->SetText(TikoBranding::Title());
}

void TikoBrandingLabel::OnEnable() {
  label = Owner().GetComponent<engine::Text>();
  Refresh();
  // The flag keeps one subscription per label, which OnDisable must end because the callback
  // captures this.
  if (!subscribed_) {
    token_ = TikoBranding::Changed.Subscribe([this] { Refresh(); });
    subscribed_ = true;
  }
}

void TikoBrandingLabel::OnDisable() {
  if (subscribed_) TikoBranding::Changed.Unsubscribe(token_);
  subscribed_ = false;
}

void TikoBootTrace::Mark(const std::string& step) {
  // Set on the first call, so elapsed time counts from the first mark, not from process start.
  static const auto started = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  char engineMs[32];
  std::snprintf(engineMs, sizeof engineMs, "%.0f", engine::Time::RealTime() * 1000.0);
  LogInfo("TIKO_BOOT " + step + " " + std::to_string(elapsed.count()) + " ms · engine " + engineMs + " ms");
}

}  // namespace tiko
