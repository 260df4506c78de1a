#pragma once
// The arena fixture with the Live-Arena page: objects found on the overlay or the picker above it,
// buttons pressed by scripted taps (a row below the fold is scrolled into view first), typing into
// fields, and arena states scripted on the stand-in server.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Json.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/ArenaRunFixture.h"
#include "server/StandInServer.h"

namespace tiko::test {

class ArenaPageFixture : public ArenaRunFixture {
 protected:
  // The topmost layer: the picker when it is open, else the arena overlay.
  engine::Object* Layer() const {
    if (game->radioPicker != nullptr) return &game->radioPicker->Owner();
    return game->arenaOverlay != nullptr ? &game->arenaOverlay->Owner() : nullptr;
  }
  engine::Object* On(const std::string& name) const {
    engine::Object* layer = Layer();
    return layer != nullptr ? FindActive(*layer, name) : nullptr;
  }
  static engine::Object* FindActive(engine::Object& root, const std::string& name) {
    for (engine::Object* child : root.Children()) {
      if (!child->ActiveSelf()) continue;
      if (child->Name() == name) return child;
      if (engine::Object* found = FindActive(*child, name)) return found;
    }
    return nullptr;
  }
  // Every shown text below the object, in hierarchy order.
  static std::vector<std::string> Texts(engine::Object& root) {
    std::vector<std::string> texts;
    for (engine::Text* text : root.GetComponentsInChildren<engine::Text>()) texts.push_back(text->GetText());
    return texts;
  }
  bool Shows(const std::string& text) const {
    engine::Object* layer = Layer();
    if (layer == nullptr) return false;
    std::vector<std::string> texts = Texts(*layer);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  std::vector<std::string> TextsOf(const std::string& name) const {
    engine::Object* object = On(name);
    return object != nullptr ? Texts(*object) : std::vector<std::string>{};
  }
  static std::string Caption(engine::Object& button) {
    return button.GetComponentInChildren<engine::Text>()->GetText();
  }
  bool Reacts(const std::string& name) const {
    engine::Object* object = On(name);
    return object != nullptr && object->GetComponent<engine::Selectable>()->IsInteractable();
  }

  // Scrolls the current list until the object's centre lies inside its viewport.
  void Reveal(engine::Object& object) {
    engine::ScrollRect* scroll = game->shellScroll;
    if (scroll == nullptr || scroll->viewport == nullptr) return;
    auto inside = [&] {
      engine::Vector2 at = Centre(object);
      engine::RectTransform& view = *scroll->viewport;
      engine::Vector3 low = view.LocalToWorld({view.GetRect().x, view.GetRect().y});
      engine::Vector3 high = view.LocalToWorld({view.GetRect().XMax(), view.GetRect().YMax()});
      return at.y > low.y + 2 && at.y < high.y - 2;
    };
    for (float position = 1; !inside() && position >= -0.001f; position -= 0.05f) {
      scroll->SetVerticalNormalizedPosition(std::max(position, 0.0f));
      engine::Canvas::UpdateAll();
    }
  }
  void Press(const std::string& name) {
    engine::Object* object = On(name);
    ASSERT_NE(object, nullptr) << name;
    Reveal(*object);
    Tap(*object);
  }
  void Type(const std::string& field, const std::string& text) {
    Press(field);
    auto* input = On(field)->GetComponent<engine::InputField>();
    ASSERT_TRUE(input->IsBeingEdited()) << field;
    input->SetText("");
    input->OnTextInput(text);
  }
  void Submit(const std::string& field) {
    On(field)->GetComponent<engine::InputField>()->OnSubmit();
    Frame(2);
  }

  void OpenPage() {
    game->OpenArena();
    ASSERT_TRUE(game->ArenaOpen());
    Await([&] { return !client().refreshing; });
    Frame(2);
  }
  // The next state the server answers, fetched at once.
  void ScriptState(const ArenaState& state) {
    server->Script("/api/arena/state", server::Response{.body = JsonWrite(state)});
    Run(client().Refresh());
    Frame(2);
  }
  static ArenaState BaseState() {
    ArenaState state;
    state.ok = true;
    state.radioReportVersion = 1;
    state.competitionVersion = 1;
    return state;
  }
};

}  // namespace tiko::test
