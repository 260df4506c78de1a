// The interface builders for text, panels, rows, buttons, icons, input fields, outlines and the
// page card, in reference pixels of the 1080 × 1920 canvas. Boxes are anchor fractions of the
// parent (y upwards); the builders check nothing: a missing parent is the caller's fault.

#include <cmath>
#include <cstdint>

#include "base/Numbers.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuAudio.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/TikoProfile.h"

namespace tiko {

using engine::Color;
using engine::RectTransform;

namespace {

// The object's name is part of its behaviour: CaptionOf, NamedRect and the click handling all find
// or judge objects by name.
RectTransform* Child(const std::string& name, RectTransform& parent) {
  return RectTransform::Of(*engine::Object::Create(name, &parent.Owner()));
}

// Relies on Label naming its object "Text", so renaming it there would break the lookup. The
// result is null when the button has no such child or the child carries no text.
engine::Text* CaptionOf(engine::Object& button) {
  engine::Object* caption = button.Find("Text");
  return caption != nullptr ? caption->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void TikoGame::Anchor(RectTransform& rect, float minX, float minY, float maxX, float maxY) {
  rect.SetAnchors({minX, minY}, {maxX, maxY});
  // With both offsets at zero the edges lie exactly on the anchors, so the box follows the
  // parent's size with no fixed pixel margin.
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
}

void TikoGame::Anchor(RectTransform& rect, engine::Vector2 min, engine::Vector2 max) {
  Anchor(rect, min.x, min.y, max.x, max.y);
}

// Base for the text builders: regular font, cream, wrapped, and cut off at the bottom of its box.
// Callers such as Copy and ActionButton override the font and colour afterwards.
engine::Text* TikoGame::Label(const std::string& value, RectTransform& parent, int size) {
  RectTransform* rect = Child("Text", parent);
  auto* text = rect->Owner().AddComponent<engine::Text>();
  text->SetFont(font);
  text->SetFontSize(size);
  text->SetColor(cream);
  text->SetText(value);
  // Text takes no pointer hits, so a caption covering a whole button leaves the press to the
  // button's image.
  text->raycastTarget = false;
  text->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
  text->SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
  auto* layout = rect->Owner().AddComponent<engine::LayoutElement>();
  // A parent layout reads this height; size 36 asks for 61.2 pixels, room for one line only.
  // Longer text needs a taller box or Fixed.
  layout->preferredHeight = static_cast<float>(size) * 1.7f;
  layout->Changed();
  return text;
}

engine::Text* TikoGame::Copy(const std::string& value, RectTransform& parent, int size, float x, float y, float w,
                             float h, bool strong, engine::TextAnchor align) {
  engine::Text* text = Label(value, parent, size);
  text->SetFont(strong ? bold : font);
  text->SetColor(TikoMenuDesign::Ivory);
  text->SetAlignment(align);
  Anchor(text->GetRectTransform(), x, y, x + w, y + h);
  return text;
}

// Lets text run past the bottom of its box instead of being cut, undoing Label's truncation, and
// returns the same pointer so that it can wrap a Label or Copy call.
engine::Text* TikoGame::Fixed(engine::Text* text) {
  text->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  return text;
}

// Draws a white rounded square whose alpha comes from the distance to a central core reaching 17
// pixels from the middle; the radius of 15 then ends at the texture's edge, since 17 + 15 = 32.
std::shared_ptr<engine::Sprite> TikoGame::MakeRoundedPanel() {
  auto texture = std::make_shared<engine::Texture2D>(64, 64, engine::TextureFormat::RGBA8);
  std::vector<engine::Color32> pixels(64 * 64);
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 64; ++j) {
      float dx = std::max(std::abs(static_cast<float>(j) + 0.5f - 32) - 17, 0.0f);
      float dy = std::max(std::abs(static_cast<float>(i) + 0.5f - 32) - 17, 0.0f);
      // The clamp gives a one-pixel soft edge. Halfway up the left side, column 0 has dx 14.5 and
      // alpha 0.5, and column 1 has dx 13.5 and alpha 1; the corner pixel is about 20.5 away and
      // gets 0.
      float alpha = std::clamp(15 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      pixels[static_cast<std::size_t>(i * 64 + j)] = engine::VertexHelper::ToColor32({1, 1, 1, alpha});
    }
  }
  texture->SetPixels32(pixels);
  texture->SetWrap(engine::TextureWrap::Clamp);
  texture->SetFilter(engine::FilterMode::Bilinear);
  texture->Apply();
  // The 16-pixel borders hold the whole 15-pixel corner curve, so slicing stretches just the
  // straight parts. A larger radius would need larger borders.
  return engine::Sprite::Create(texture, engine::Rect(0, 0, 64, 64), {0.5f, 0.5f}, 100, {16, 16, 16, 16});
}

// Built on first use and then shared by every panel; the sprite is white, so each image's own
// colour sets the look.
const std::shared_ptr<engine::Sprite>& TikoGame::RoundedPanel() {
  if (!roundedPanel) roundedPanel = MakeRoundedPanel();
  return roundedPanel;
}

RectTransform* TikoGame::Panel(const std::string& name, RectTransform& parent, Color color) {
  RectTransform* rect = Child(name, parent);
  auto* image = rect->Owner().AddComponent<engine::Image>();
  image->SetColor(color);
  image->SetSprite(RoundedPanel());
  // Sliced drawing keeps the corners round at any panel size; a plain stretch would distort them.
  image->SetType(engine::ImageType::Sliced);
  return rect;
}

RectTransform* TikoGame::FixedPanel(const std::string& name, RectTransform& parent, Color color, float x, float y,
                                    float w, float h) {
  RectTransform* rect = Panel(name, parent, color);
  Anchor(*rect, x, y, x + w, y + h);
  return rect;
}

// The row sets just its height; its position and width are left to the parent, so it belongs in a
// list that lays out its children.
RectTransform* TikoGame::Row(RectTransform& parent, const std::string& name, float height) {
  RectTransform* rect = Panel(name, parent, panelColor);
  auto* layout = rect->Owner().AddComponent<engine::LayoutElement>();
  layout->preferredHeight = height;
  layout->Changed();
  DressMenuSurface(*rect, false);
  rect->Owner().AddComponent<TikoRowReveal>()->reduced = reducedEffects();
  return rect;
}

RectTransform* TikoGame::ArenaCalmRow(RectTransform& list, const std::string& name, float height) {
  RectTransform* rect = Row(list, name, height);
  // Set after Row has finished, so it replaces the panel colour Row started with.
  rect->Owner().GetComponent<engine::Image>()->SetColor({0.04f, 0.05f, 0.054f, 0.985f});
  return rect;
}

// The caption text doubles as the object's name, which MenuClick and ClickSound later read. The
// preferred height of 100 counts in a laid-out list, while ActionButton places the button by
// anchors.
engine::Button* TikoGame::Button(const std::string& value, RectTransform& parent, std::function<void()> action) {
  RectTransform* rect = Panel(value, parent, {0.11f, 0.17f, 0.19f, 1});
  auto* button = rect->Owner().AddComponent<engine::Button>();
  button->SetTargetGraphic(rect->Owner().GetComponent<engine::Image>());
  button->colors.highlightedColor = {1.2f, 1.2f, 1.2f, 1};
  button->colors.pressedColor = gold;
  auto* layout = rect->Owner().AddComponent<engine::LayoutElement>();
  layout->preferredHeight = 100;
  layout->Changed();
  engine::Text* caption = Label(value, *rect, 36);
  caption->SetAlignment(engine::TextAnchor::MiddleCenter);
  Anchor(caption->GetRectTransform(), 0, 0, 1, 1);
  // The handler keeps a reference it can test, not the bare pointer, and skips the click sound if
  // the button is gone. It also captures this, so the game object must outlive the subscription.
  engine::Ref<engine::Button> self(button);
  button->onClick.Subscribe([this, self, action = std::move(action)] {
    // The click sounds first, then the page acts (it may clear the button away).
    if (self) MenuClick(*self);
    // An empty action is allowed; the button then just makes its sound.
    if (action) action();
  });
  return button;
}

// Builds on Button, then restyles it in place. Primary means gold with ink text, otherwise the
// panel colour with cream text.
engine::Button* TikoGame::ActionButton(const std::string& text, RectTransform& parent, std::function<void()> action,
                                       float x, float y, float w, float h, bool primary) {
  engine::Button* button = Button(text, parent, std::move(action));
  RectTransform& rect = *RectTransform::Of(button->Owner());
  Anchor(rect, x, y, x + w, y + h);
  // ClickSound recognises a primary button by this exact gold, so another colour here would also
  // change its sound.
  button->Owner().GetComponent<engine::Image>()->SetColor(primary ? gold : panelColor);
  engine::Text* caption = CaptionOf(button->Owner());
  caption->SetFont(bold);
  caption->SetFontSize(32);
  caption->SetColor(primary ? ink : cream);
  // These replace the bright highlight and gold press set by Button: hovering leaves the colour
  // alone and pressing darkens it to 76 percent.
  button->colors.normalColor = {1, 1, 1, 1};
  button->colors.highlightedColor = {1, 1, 1, 1};
  button->colors.pressedColor = {0.76f, 0.76f, 0.76f, 1};
  // A button without text is left unfinished here because IconButton renames it first and then
  // calls FinishPanel itself.
  if (!text.empty()) FinishPanel(rect, primary);
  button->Owner().AddComponent<TikoMenuMotion>()->reduced = reducedEffects();
  return button;
}

engine::Button* TikoGame::IconButton(const std::string& name, const std::string& glyph, RectTransform& parent,
                                     std::function<void()> action, float x, float y, float w, float h) {
  engine::Button* button = ActionButton("", parent, std::move(action), x, y, w, h, false);
  // ActionButton was given an empty caption, so the object has no name until now. The name also
  // drives the sound: an icon named "Zurück" plays the back click.
  button->Owner().SetName(name);
  RectTransform& rect = *RectTransform::Of(button->Owner());
  FinishPanel(rect, false);
  // A margin of 0.24 on each side plus 0.52 for the glyph fills the button exactly, so the glyph
  // is centred.
  Glyph(glyph, rect, cream, 0.24f, 0.24f, 0.52f, 0.52f);
  return button;
}

TikoGlyph* TikoGame::Glyph(const std::string& symbol, RectTransform& parent, Color color, float x, float y, float w,
                           float h) {
  RectTransform* rect = Child(symbol, parent);
  auto* glyph = rect->Owner().AddComponent<TikoGlyph>();
  glyph->SetSymbol(symbol);
  glyph->SetColor(color);
  glyph->Reduced = reducedEffects();
  glyph->raycastTarget = false;
  Anchor(*rect, x, y, x + w, y + h);
  return glyph;
}

engine::InputField* TikoGame::PlainInput(RectTransform& parent, const std::string& name, const std::string& value,
                                         const std::string& hint, int limit, float x, float y, float w, float h) {
  RectTransform* panel = FixedPanel(name, parent, TikoMenuDesign::Inset, x, y, w, h);
  DressMenuSurface(*panel, false);
  engine::Text* typed = Copy("", *panel, 27, 0.035f, 0.08f, 0.93f, 0.84f, false, engine::TextAnchor::MiddleLeft);
  // Typed markup must appear as plain characters and not restyle the field.
  typed->SetRichText(false);
  // Uses the same box and alignment as the typed text, so the hint sits where the entry will
  // begin.
  engine::Text* placeholder =
      Copy(hint, *panel, 25, 0.035f, 0.08f, 0.93f, 0.84f, false, engine::TextAnchor::MiddleLeft);
  placeholder->SetColor(muted);
  auto* field = panel->Owner().AddComponent<engine::InputField>();
  field->textComponent = typed;
  field->placeholder = placeholder;
  field->characterLimit = limit;
  // The starting value goes in last, once the field has its text component and character limit.
  field->SetText(value);
  return field;
}

// Adds a new child stretched over the target on each call, so calling it twice stacks two
// outlines. It takes no pointer hits and leaves the target clickable.
void TikoGame::Outline(RectTransform& target, Color color, float width, float radius) {
  RectTransform* rect = Child("Sketch outline", target);
  Anchor(*rect, 0, 0, 1, 1);
  auto* outline = rect->Owner().AddComponent<TikoOutline>();
  outline->SetColor(color);
  outline->Width = width;
  outline->Radius = radius;
  outline->raycastTarget = false;
}

// The card is slightly wider than the content, from -0.03 to 1.03. With nav its lower edge rises
// to 0.083, leaving the strip below uncovered; without it the card reaches just past both ends.
void TikoGame::PageCard(RectTransform& content, bool nav) {
  RectTransform* card =
      nav ? FixedPanel("Page glass card", content, TikoMenuDesign::Card, -0.03f, 0.083f, 1.06f, 0.925f)
          : FixedPanel("Page glass card", content, TikoMenuDesign::Card, -0.03f, -0.006f, 1.06f, 1.012f);
  card->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  // Siblings draw in order, so being first puts the card behind the page's content even when that
  // was built earlier.
  card->Owner().SetAsFirstSibling();
  FinishPanel(*card, false);
}

// Whole seconds are cut, not rounded, and minutes never roll over into hours: 125.9 gives "2:05"
// and 3725 gives "62:05". Negative, infinite and NaN values give "0:00".
std::string TikoGame::Duration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "0:00";
  // The cap keeps a huge finite value inside the 64-bit range, where the conversion would
  // otherwise be undefined.
  auto s = static_cast<std::int64_t>(std::trunc(std::min(seconds, 9.0e15)));
  std::int64_t rest = s % 60;
  return std::to_string(s / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

RectTransform* TikoGame::NamedRect(RectTransform& body, const std::string& name) {
  engine::Object& root = body.Owner();
  // The root's own name is tested before its descendants, so body itself can be the answer. The
  // result is null when nothing matches or the match has no RectTransform.
  engine::Object* found = root.Name() == name ? &root : root.FindDeep(name);
  return found != nullptr ? found->GetComponent<RectTransform>() : nullptr;
}

// ---- Menu clicks ----

std::string TikoGame::ClickSound(engine::Button& b) const {
  engine::Text* caption = CaptionOf(b.Owner());
  const std::string text = caption != nullptr ? caption->GetText() : std::string();
  // The back test comes first, so a gold back button still sounds like back. Either the object's
  // name or the start of its caption is enough.
  if (b.Owner().Name() == "Zurück" || text.starts_with("Zurück") || text.starts_with("‹")) return "back";
  if (auto* image = b.Owner().GetComponent<engine::Image>()) {
    Color c = image->GetColor();
    float d = (c.r - gold.r) * (c.r - gold.r) + (c.g - gold.g) * (c.g - gold.g) + (c.b - gold.b) * (c.b - gold.b) +
              (c.a - gold.a) * (c.a - gold.a);
    // The squared distance covers alpha too; the limit amounts to a difference of about 0.00001,
    // enough for float rounding but not for a neighbouring shade.
    if (d < 1e-10f) return "primary";
  }
  return "tap";
}

// Level 0 or below is full, 1 is half and anything higher is silent: at volume 0.8 the gains are
// 0.72, 0.36 and 0. Without a profile there is no sound.
float TikoGame::MenuClickGain() const {
  if (profile == nullptr) return 0;
  int level = std::max(profile->menuClicks, 0);
  if (level == 0) return 0.9f * profile->volume;
  if (level == 1) return 0.45f * profile->volume;
  return 0;
}

void TikoGame::MenuClick(engine::Button& b) {
  // Clicks stay silent during a running song but sound again while it is paused.
  if (menuAudio == nullptr || (playing && !paused)) return;
  // The menu-click choice sounds its own click at the gain just chosen (the throttle would
  // swallow a second one).
  if (b.Owner().Name().starts_with("Menu clicks ")) return;
  // The gain is worked out afresh before each click, so a changed volume or click level applies to
  // the very next one.
  menuAudio->Gain = MenuClickGain();
  menuAudio->Play(ClickSound(b));
}

}  // namespace tiko
