#pragma once
// The booted game with the probes the progress page tests read: a named object's text, whether
// a text shows anywhere on the menu, and the width of a bar's fill.

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"

namespace tiko::test {

class PageTest : public GameTest {
 protected:
  void Boot(std::vector<std::string> extra = {}) {
    Start(std::move(extra));
    Frame(3);
  }
  std::string TextOn(const std::string& name) {
    engine::Object* object = Find(name);
    if (object == nullptr) return "<" + name + " missing>";
    auto* text = object->GetComponentInChildren<engine::Text>(true);
    return text != nullptr ? text->GetText() : "";
  }
  bool AnyText(const std::string& value) {
    for (engine::Text* text : game->menu->Owner().GetComponentsInChildren<engine::Text>(true))
      if (text->GetText() == value) return true;
    return false;
  }
  float FillWidth(const std::string& name) {
    auto* fill = engine::RectTransform::Of(*Find(name));
    return fill->AnchorMax().x - fill->AnchorMin().x;
  }
};

}  // namespace tiko::test
