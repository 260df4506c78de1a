#pragma once
// The real headless game against the demo server for the radio's pages: the status answer as a
// test names it (or the stand-in radio's programme on the game's clock), the covers the server
// sent, and helpers to read and press the texts of the page shown.

#include <memory>
#include <string>

#include "base/Files.h"
#include "base/Json.h"
#include "core/radio/RadioStatus.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "game/online/radio/StandInRadio.h"
#include "game/stage/TikoStage.h"
#include "server/RadioProgramme.h"

namespace tiko::test {

inline constexpr const char* kRadioOnlyWebId = "a1c3e5f7091b2d4f";   // "Mondgarten": no catalog song
inline constexpr const char* kLargeRadioWebId = "ac8564954e454caa";  // served at 1400 px

class RadioPagesFixture : public LibraryGame {
 protected:
  void TearDown() override {
    LibraryGame::TearDown();
    programme.reset();
  }

  // From now on "/api/status" tells this title and cover.
  void ServeStatus(const std::string& title, const std::string& cover) {
    RadioStatus status;
    status.title = title;
    if (!cover.empty()) status.cover = cover;
    server->Route("GET", "/api/status",
                  [body = JsonWrite(status)](const server::Request&) { return server::Response{.body = body}; });
  }
  // The stand-in radio's programme on the game's clock, its live edge `seconds` into song `song`.
  void AttachProgramme(int song, double seconds) {
    programme = GameClockProgramme(*server);
    ASSERT_NE(programme, nullptr);
    programme->JumpTo(song, seconds);
  }

  std::size_t Asked(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : server->Requests()) count += request.path == path;
    return count;
  }
  static std::string CoverRoute(const std::string& webId) { return "/assets/covers/" + webId + ".jpg"; }
  std::vector<std::uint8_t> ServedCover(const std::string& webId) const {
    return ReadBytes(std::string(TIKO_SERVER_CONTENT_DIR) + CoverRoute(webId), 4 << 20);
  }
  bool CoversSettled() {
    return Until([&] { return game->loadingCovers.empty(); }, 20000);
  }
  std::shared_ptr<engine::Texture> StageArtwork() const {
    return game->stage->backdropMaterial ? game->stage->backdropMaterial->MainTexture() : nullptr;
  }

  // The first text on the menu that equals `text`, or null.
  engine::Text* Shown(const std::string& text) const {
    for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>())
      if (t->GetText() == text) return t;
    return nullptr;
  }
  // Presses the button whose caption is `text`; false when none shows it.
  bool PressText(const std::string& text) {
    engine::Text* caption = Shown(text);
    if (caption == nullptr || caption->Owner().Parent() == nullptr) return false;
    auto* button = caption->Owner().Parent()->GetComponent<engine::Button>();
    if (button == nullptr || !button->Interactable()) return false;
    button->onClick.Raise();
    Frame();
    return true;
  }
  bool Press(const std::string& name) {
    engine::Object* object = Find(name);
    auto* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
    if (button == nullptr) return false;
    button->onClick.Raise();
    Frame();
    return true;
  }
  void Screen(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame(3);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
  std::string IdAt(std::int32_t index) const {
    return index >= 0 && index < static_cast<std::int32_t>(game->catalog.songs.size())
               ? game->catalog.songs[static_cast<std::size_t>(index)].id
               : "<none " + std::to_string(index) + ">";
  }

  std::unique_ptr<server::RadioProgramme> programme;
};

}  // namespace tiko::test
