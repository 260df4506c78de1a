#pragma once
// What the wallet and studio tests share: the booted game with its boot screen gone, the saved
// profile file's bytes, saves made to fail, and named texts and buttons of the page.

#include <stdexcept>
#include <string>

#include "base/Files.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

class StudioGameTest : public GameTest {
 protected:
  // The boot screen fades away within half a second; screenshots and taps wait for it.
  void Boot() {
    Start();
    Frame(90);
  }
  std::string ProfileBytes() { return ReadText(game->profile->PathName(), 1 << 24); }
  void FailSaves() {
    game->profile->ObserveSaves([](AtomicWriteStep step) {
      if (step == AtomicWriteStep::NextWritten) throw std::runtime_error("Datenträger voll");
    });
  }
  std::string TextOf(const std::string& name) {
    engine::Object* object = Find(name);
    if (object == nullptr) return "<" + name + " missing>";
    auto* text = object->GetComponentInChildren<engine::Text>(true);
    return text != nullptr ? text->GetText() : "";
  }
  engine::Button* ButtonOf(const std::string& name) {
    engine::Object* object = Find(name);
    return object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
  }
  // Presses a list button as its click would, wherever the list is scrolled (an inert one does
  // nothing).
  void Press(const std::string& name) {
    engine::Button* button = ButtonOf(name);
    ASSERT_NE(button, nullptr) << name;
    if (button->Interactable()) button->onClick.Raise();
    Frame(2);
  }
  void ConfirmSpend(std::int32_t cost) {
    ASSERT_NE(game->spendModal, nullptr);
    Tap(*FindBelow(game->spendModal->Owner(), "Confirm spend " + std::to_string(cost) + " V"));
  }
};

}  // namespace tiko::test
