#pragma once
// A single-line text entry: the typed text shown in a text graphic, a placeholder while it is
// empty, an optional character limit (counted in UTF-16 units, so what fits here fits wherever
// the text is stored), read-only mode. Selecting it (a tap) starts editing: SDL text input (the
// soft keyboard on a phone) feeds it; every edit raises onValueChanged; Enter or losing the
// selection ends the edit, Escape (the back key) cancels it: the text from before the edit comes
// back without a change event. onEndEdit reports the text and whether the edit was cancelled.

#include <string>

#include "base/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

class InputField : public Selectable, public PointerClickHandler, public SubmitHandler, public TextInputHandler {
 public:
  tiko::Event<const std::string&> onValueChanged;
  tiko::Event<const std::string&, bool> onEndEdit;  // text, cancelled
  Text* textComponent = nullptr;
  Graphic* placeholder = nullptr;
  int characterLimit = 0;  // 0: no limit
  bool readOnly = false;
  // The caret shown at the end of the text while editing, blinking this many times a second.
  Color caretColor{0.96f, 0.93f, 0.86f, 1};
  float caretWidth = 3;
  float caretBlinkRate = 0.85f;

  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  bool IsFocused() const { return editing_; }
  bool IsBeingEdited() const { return editing_; }
  void ActivateInputField();
  void DeactivateInputField() { EndEdit(false); }

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit() override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnTextInput(const std::string& text) override;
  bool OnKey(int key) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void PlaceCaret();
  std::string Limit(const std::string& text) const;
  void Show();
  void EndEdit(bool cancelled);
  std::string text_;
  std::string before_;
  bool editing_ = false;
  float editStarted_ = 0;
  Ref<Object> caret_;
};

}  // namespace engine
