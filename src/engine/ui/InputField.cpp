/*
 * Keeps a single line of text and shows it through a text graphic, a placeholder and a blinking
 * caret object. Typed text and Backspace go through SetText, which limits the result, shows it and
 * then raises the change event. ActivateInputField opens an edit and saves the text for a later
 * cancel; EndEdit closes it from Enter, Escape, deselection or disabling. The flag editing_ gates
 * both ends, so SDL text input is started and stopped once per edit. Update keeps the caret in
 * step with the text layout.
 */
#include "engine/ui/InputField.h"

#include <SDL.h>

#include <cmath>

#include "base/Text.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/text/Font.h"

namespace engine {

std::string InputField::Limit(const std::string& text) const {
  // One line only.
  std::string line;
  for (char c : text) {
    if (c != '\n' && c != '\r') line.push_back(c);
  }
  // Line breaks are gone by now even when there is no limit.
  if (characterLimit <= 0 || tiko::Utf16Length(line) <= static_cast<std::size_t>(characterLimit)) return line;
  std::string kept;
  std::size_t units = 0, at = 0;
  while (at < line.size()) {
    std::size_t start = at;
    char32_t c = tiko::DecodeUtf8(line, at);
    // Code points above 0xFFFF take two UTF-16 units. With a limit of 3, "ab" followed by an emoji
    // keeps just "ab", since 2 + 2 exceeds 3; a code point is never cut in half.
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

void InputField::SetTextWithoutNotify(const std::string& text) {
  text_ = Limit(text);
  Show();
}

void InputField::SetText(const std::string& text) {
  std::string limited = Limit(text);
  // Compared after limiting, so typing into a full field raises no change event.
  if (limited == text_) return;
  text_ = std::move(limited);
  Show();
  // Raised after the text is stored and shown, so handlers that read the field see the new value.
  GuardedCall(*this, "input change", [&] { onValueChanged.Raise(text_); });
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  Show();
}

void InputField::OnDisable() {
  // Disabling in mid-edit keeps the typed text and reports it as a normal end.
  EndEdit(false);
  Selectable::OnDisable();
}

void InputField::ActivateInputField() {
  // A tap can arrive as both a selection and a click; the editing_ check keeps the second call
  // from overwriting before_.
  if (editing_ || readOnly || !IsActiveAndEnabled() || !IsInteractable()) return;
  editing_ = true;
  before_ = text_;
  editStarted_ = Time::UnscaledTime();
  SDL_StartTextInput();
  PlaceCaret();
}

void InputField::Update() {
  Selectable::Update();
  // Runs while a caret exists even after the edit, so that a destroyed one is let go.
  if (editing_ || caret_) PlaceCaret();
}

// A thin bar after the last character (or at the start of an empty line), on while editing.
void InputField::PlaceCaret() {
  if (textComponent == nullptr) return;
  // A caret on its way out (its text's children or the scene torn down) counts as gone, and hiding
  // a caret that is gone needs none: an edit that ends during a teardown creates nothing.
  if (caret_ && caret_->IsDestroying()) caret_.Reset();
  if (!caret_ && !editing_) return;
  if (!caret_) {
    Object* bar = Object::Create("Caret", &textComponent->Owner());
    auto* image = bar->AddComponent<Image>();
    image->raycastTarget = false;
    caret_ = bar;
  }
  Object& bar = *caret_;
  // The default rate of 0.85 gives a period of about 1.18 s, with the bar shown for the first
  // half. Time counts from the start of the edit, so the caret appears at once; a rate of 0 or
  // less keeps it on.
  float period = caretBlinkRate > 0 ? 1.0f / caretBlinkRate : 0;
  bool on = editing_ && (period <= 0 || std::fmod(Time::UnscaledTime() - editStarted_, period) < period * 0.5f);
  if (bar.ActiveSelf() != on) bar.SetActive(on);
  if (!on) return;
  bar.GetComponent<Image>()->SetColor(caretColor);
  const TextLayoutResult& layout = textComponent->Layout();
  Rect box = RectTransform::Of(textComponent->Owner())->GetRect();
  const auto& font = textComponent->GetFont();
  float size = static_cast<float>(layout.fontSize > 0 ? layout.fontSize : textComponent->FontSize());
  float ascent = font ? font->Ascent(size) : size, descent = font ? font->Descent(size) : 0;
  // Centres the bar when there is no line to follow: ascent 16 and descent 4 put the baseline 6
  // below the centre, so the bar reaches 10 up and 10 down.
  float x = box.x, baseline = box.Center().y - (ascent - descent) * 0.5f;
  if (!layout.lines.empty()) {
    x = layout.lines.back().x + layout.lines.back().width;
    baseline = layout.lines.back().baseline;
  } else if (text_.empty()) {
    TextAnchor a = textComponent->Alignment();
    // The anchor's remainder by 3 is its column: 0 left, 1 centre, 2 right, each a half width
    // further along.
    int column = static_cast<int>(a) % 3;
    x = box.x + box.width * 0.5f * static_cast<float>(column);
  }
  RectTransform* rect = RectTransform::Of(bar);
  rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  // With the pivot in the lower left corner, the position set below is the bar's bottom left: the
  // baseline less the descent.
  rect->SetPivot({0, 0});
  rect->SetSizeDelta({caretWidth, ascent + descent});
  // Anchored to the text's centre; the box's rect is relative to its pivot.
  Vector2 centre = box.Center();
  rect->SetAnchoredPosition({x - centre.x, baseline - descent - centre.y});
}

void InputField::EndEdit(bool cancelled) {
  if (!editing_) return;
  // Cleared first, so that PlaceCaret hides the bar and an EndEdit called from a handler returns
  // at once.
  editing_ = false;
  SDL_StopTextInput();
  PlaceCaret();
  if (cancelled) {
    // Assigned directly, because SetText would raise onValueChanged.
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
      // Continuation bytes have the form 10xxxxxx, so for a two-byte "é" the cut moves back to the
      // lead byte and both go. A character built from several code points loses one per key press.
      SetText(text_.substr(0, cut));
      return true;
    }
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      EndEdit(false);
      return true;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      EndEdit(true);
      return true;
    default:
      return false;
  }
}

}  // namespace engine
