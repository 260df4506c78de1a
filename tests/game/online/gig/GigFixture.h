#pragma once
// The real headless game against the stand-in server for daily gigs: booted at a chosen fixed step
// with the profile's clock standing at a chosen UTC moment, today's setlist served as a test
// names it, and helpers to read and tap the texts of the page shown.

#include <memory>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Json.h"
#include "core/online/ArenaRadioCatalog.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/ArenaFixture.h"

namespace tiko::test {

class GigFixture : public ArenaFixture {
 protected:
  static constexpr const char* kPlan = "ABCDEFGHIJKLMNOPQRSTUVWX";

  void BootGig(const std::string& step = "1/120",
               DateTime now = DateTime::FromParts(2026, 12, 27, 12, 0, 0, DateTimeKind::Utc)) {
    // Until a test serves a setlist the server has none: a late answer to the boot's own request
    // must not land after the test's.
    server->SetFault("/api/arena/daily", {.body = R"({"ok":false})"});
    Start({"--fixed-step", step, "--server-host", "127.0.0.1", "--server-port", std::to_string(port), "--ca-file",
           server->CaFile()});
    Frame(3);
    app->SetRenderFrameInterval(1 << 20);
    clock = std::make_shared<ManualClock>(now);
    game->profile->UseClock(clock);
    client().timeouts.action = 1;
    Await([this] { return !client().refreshing; });
    client().Daily.reset();
    game->difficulty = 0;
  }

  // The server's answer for the day's setlist from now on, fetched once.
  void ServeDaily(const std::string& day, const std::vector<std::string>& songs) {
    server->SetFault("/api/arena/daily", {.body = JsonWrite(DailySetlist{true, day, kPlan, songs})});
    Run(client().RefreshDaily());
  }

  static std::vector<std::string> Ids(const std::vector<Song>& songs) {
    std::vector<std::string> ids;
    for (const Song& song : songs) ids.push_back(song.id);
    return ids;
  }

  // The first text on the menu that equals `text`, or null.
  engine::Text* Shown(const std::string& text) const {
    for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>())
      if (t->GetText() == text) return t;
    return nullptr;
  }

  // Presses the button whose caption is `text` (then runs a frame unless told not to); false when
  // none shows it.
  bool PressText(const std::string& text, bool frame = true) {
    engine::Text* caption = Shown(text);
    if (caption == nullptr || caption->Owner().Parent() == nullptr) return false;
    auto* button = caption->Owner().Parent()->GetComponent<engine::Button>();
    if (button == nullptr || !button->Interactable()) return false;
    button->onClick.Raise();
    if (frame) Frame();
    return true;
  }

  std::shared_ptr<ManualClock> clock;
};

}  // namespace tiko::test
