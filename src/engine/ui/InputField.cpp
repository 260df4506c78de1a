#include "engine/ui/InputField.h"

#include <SDL.h>

#include "base/Text.h"
#include "engine/ui/Text.h"

namespace engine {

std::string InputField::Limit(std::string text) const {
  // One line only.
  std::string line;
  for (char c : text) {
    if (c != '\n' && c != '\r') line.push_back(c);
  }
  if (characterLimit <= 0 || tiko::Utf16Length(line) <= static_cast<std::size_t>(characterLimit)) return line;
  std::string kept;
  std::size_t units = 0, at = 0;
  while (at < line.size()) {
    std::size_t start = at;
    char32_t c = tiko::DecodeUtf8(line, at);
    std::size_t width = c > 0xFFFF ? 2 : 1;
    if (units + width > static_cast<std::size_t>(characterLimit)) break;
    units += width;
    kept.append(line, start, at - start);
  }
  return kept;
}

void InputField::Show() {
  if (textComponent != nullptr) textComponent->SetText(text_);
  if (placeholder != nullptr) placeholder->SetEnabled(text_.empty());
}

void InputField::SetTextWithoutNotify(std::string text) {
  text_ = Limit(std::move(text));
  Show();
}

void InputField::SetText(std::string text) {
  std::string limited = Limit(std::move(text));
  if (limited == text_) return;
  text_ = std::move(limited);
  Show();
  GuardedCall(*this, "input change", [&] { onValueChanged.Raise(text_); });
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  Show();
}

void InputField::OnDisable() {
  EndEdit(false);
  Selectable::OnDisable();
}

void InputField::ActivateInputField() {
  if (editing_ || readOnly || !IsActiveAndEnabled() || !IsInteractable()) return;
  editing_ = true;
  before_ = text_;
  SDL_StartTextInput();
}

void InputField::EndEdit(bool cancelled) {
  if (!editing_) return;
  editing_ = false;
  SDL_StopTextInput();
  if (cancelled) {
    text_ = before_;
    Show();
  }
  GuardedCall(*this, "input end", [&] { onEndEdit.Raise(text_, cancelled); });
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnSubmit() {
  if (editing_) {
    EndEdit(false);
  } else {
    ActivateInputField();
  }
}
void InputField::OnSelect() {
  Selectable::OnSelect();
  ActivateInputField();
}
void InputField::OnDeselect() {
  Selectable::OnDeselect();
  EndEdit(false);
}

void InputField::OnTextInput(const std::string& text) {
  if (!editing_) return;
  SetText(text_ + text);
}

bool InputField::OnKey(int key) {
  if (!editing_) return false;
  switch (key) {
    case SDLK_BACKSPACE: {
      if (text_.empty()) return true;
      // Remove the last code point.
      std::size_t cut = text_.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
      SetText(text_.substr(0, cut));
      return true;
    }
    case SDLK_RETURN:
    case SDLK_KP_ENTER: EndEdit(false); return true;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: EndEdit(true); return true;
    default: return false;
  }
}

}  // namespace engine
