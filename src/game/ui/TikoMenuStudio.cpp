/*
 * Keeps a picture behind the menu and restyles the canvas around it. Attach builds the picture and
 * must come first, since LateUpdate does nothing without the menu and the picture. Each late
 * update then matches the picture and the HUD to the menu's alpha, and now and then walks the
 * object tree to recolour images and texts and enlarge some texts. Growth is ruled by a shared
 * budget that has to be set before each pass. Choose swaps the picture when the screen shape
 * changes, on the main picture and the overlay layers alike.
 */
#include "game/ui/TikoMenuStudio.h"

#include <algorithm>
#include <cmath>

#include "base/Numbers.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/LateOrder.h"
#include "game/ui/MeshKit.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"

namespace tiko {

using engine::Color;

// ---- Surface light ----

void TikoMenuSurfaceLight::Fill(engine::VertexHelper& vh, engine::Rect r, bool focal) {
  if (r.width < 8 || r.height < 8) return;
  // The bands stop short of both sides by 16 % of the shorter side, at most 14 units: a 300 by 40
  // surface gives 6.4.
  float c = std::min(std::min(r.width, r.height) * 0.16f, 14.0f);
  float left = r.x + c, right = r.XMax() - c;
  auto band = [&](float low, float high, Color below, Color above) {
    mesh::Quad(vh, {{left, low}, {right, low}, {right, high}, {left, high}}, {below, below, above, above});
  };
  float middle = r.y + r.height / 2, top = r.YMax();
  // The upper half brightens towards the top and the lower half darkens towards the bottom; two
  // lines one unit high then mark the edges.
  band(middle, top - 2, {0, 0, 0, 0}, {0.93f, 0.85f, 0.66f, focal ? 0.065f : 0.027f});
  band(r.y + 2, middle, {0, 0, 0, 0.14f}, {0, 0, 0, 0});
  Color line{0.96f, 0.87f, 0.66f, focal ? 0.27f : 0.12f};
  band(top - 3, top - 2, line, line);
  Color shade{0, 0, 0, 0.24f};
  band(r.y + 1, r.y + 2, shade, shade);
}

void TikoMenuSurfaceLight::OnPopulateMesh(engine::VertexHelper& vh) { Fill(vh, GetRectTransform().GetRect(), focal); }

// ---- Studio ----

bool TikoMenuStudio::IsCoolDark(Color c) { return c.b >= c.r - 0.003f && std::max({c.r, c.g, c.b}) < 0.2f; }

// Blue may be at most 0.003 below red, so a text that WarmCopy has changed no longer matches and
// isn't warmed again on the next pass.
bool TikoMenuStudio::IsCoolGrey(Color c) {
  float spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
  float l = TikoMenuDesign::Luminance(c);
  return c.b >= c.r - 0.003f && spread < 0.13f && l > 0.34f && l < 0.86f;
}

const char* TikoMenuStudio::PicturePath(float width, float height) {
  // Choose repeats this 0.62 test for its own flag; the two must change together, or the flag and
  // the loaded picture disagree.
  return width >= 0.62f * height ? "Tiko/MenuStudio/studio-wide" : "Tiko/MenuStudio/studio-tall";
}

namespace {

engine::RawImage* StretchedPicture(const char* name, engine::Object& parent) {
  engine::Object* object = engine::Object::Create(name, &parent);
  engine::RectTransform::Of(*object)->Stretch();
  auto* image = object->AddComponent<engine::RawImage>();
  // The picture covers its whole parent, so it must not catch pointer input.
  image->raycastTarget = false;
  object->AddComponent<engine::AspectRatioFitter>()->SetAspectMode(engine::AspectMode::EnvelopeParent);
  return image;
}

// Walks depth first, inactive objects included, and leaves out components that are being
// destroyed.
template <class T>
void Collect(engine::Object& object, std::vector<T*>& into) {
  for (const auto& component : object.Components()) {
    if (auto* found = dynamic_cast<T*>(component.get()); found && !component->IsDestroying()) into.push_back(found);
  }
  for (engine::Object* child : object.Children()) Collect(*child, into);
}

}  // namespace

TikoMenuStudio* TikoMenuStudio::Attach(engine::Canvas& canvas, engine::RectTransform& menu) {
  engine::Object& canvasObject = canvas.Owner();
  auto* studio = canvasObject.AddComponent<TikoMenuStudio>();
  studio->SetLateOrder(LateOrder::MenuStudio);
  studio->menu_ = &menu;
  studio->studio_ = StretchedPicture("Menu studio", canvasObject);
  // Taking the menu's sibling index puts the picture just behind the menu.
  studio->studio_->Owner().SetSiblingIndex(menu.Owner().SiblingIndex());
  studio->Choose(static_cast<float>(engine::Graphics::ScreenWidth()),
                 static_cast<float>(engine::Graphics::ScreenHeight()));
  return studio;
}

void TikoMenuStudio::Show(engine::RawImage& image, const std::shared_ptr<engine::Texture2D>& texture) {
  image.SetTexture(texture);
  // Without a texture the image is made fully transparent, since it would otherwise be a plain
  // white area. The ratio 0.43 then only stands in for a missing size.
  image.SetColor(texture ? Color::White() : Color::Clear());
  float ratio = texture && texture->Height() > 0
                    ? static_cast<float>(texture->Width()) / static_cast<float>(texture->Height())
                    : 0.43f;
  if (auto* fitter = image.Owner().GetComponent<engine::AspectRatioFitter>()) {
    fitter->SetAspectMode(engine::AspectMode::EnvelopeParent);
    fitter->SetAspectRatio(ratio);
  }
}

void TikoMenuStudio::Choose(float width, float height) {
  if (studio_ == nullptr) return;
  bool wide = width >= 0.62f * height;
  // Reloads only when the shape crosses the limit or the last load failed.
  if (haveTexture_ && wide == wide_) return;
  texture_ = engine::Resources::LoadTexture(PicturePath(width, height));
  wide_ = wide;
  haveTexture_ = texture_ != nullptr;
  Show(*studio_, texture_);
  // Layers die with their overlays, so dead handles must go before the loop dereferences them.
  std::erase_if(layers_, [](const engine::Ref<engine::RawImage>& layer) { return !layer; });
  for (auto& layer : layers_) Show(*layer, texture_);
}

bool TikoMenuStudio::AddStudioLayer(engine::RectTransform* overlay) {
  if (!haveTexture_ || overlay == nullptr) return false;
  engine::RawImage* layer = StretchedPicture("Overlay studio", overlay->Owner());
  layer->Owner().SetAsFirstSibling();
  Show(*layer, texture_);
  // Remembered so that a later Choose can change this layer's picture too.
  layers_.emplace_back(layer);
  return true;
}

// Only texts that wrap and truncate can grow. The map entry is set before the size changes, so
// repeated passes don't multiply 1.22 again.
void TikoMenuStudio::Grow(engine::Text& text) {
  if (text.HorizontalOverflow() != engine::HorizontalWrapMode::Wrap ||
      text.VerticalOverflow() != engine::VerticalWrapMode::Truncate) {
    return;
  }
  engine::Ref<engine::Text>& seen = grown_[&text];
  if (seen) return;
  seen = &text;
  --growBudget_;
  auto grownSize = [](int size) { return static_cast<int>(RoundHalfEven(static_cast<double>(size * 1.22f))); };
  if (text.BestFit()) {
    engine::TextSettings settings = text.Settings();
    text.SetBestFit(true, settings.minSize, grownSize(settings.maxSize));
  } else {
    // The old size becomes the lower limit: a size 20 text may now fit anywhere from 20 to 24 and
    // falls back to 20 where room is short.
    text.SetBestFit(true, text.FontSize(), grownSize(text.FontSize()));
  }
}

void TikoMenuStudio::Pass(engine::Object& root) {
  images_.clear();
  texts_.clear();
  Collect(root, images_);
  Collect(root, texts_);
  for (engine::Image* image : images_) {
    Color c = image->GetColor();
    // WarmGlass leaves red above blue even for pure black (0.004 against 0), so the panel fails
    // IsCoolDark next time and keeps its colour.
    if (c.a > 0.02f && IsCoolDark(c)) image->SetColor(TikoMenuDesign::WarmGlass(c));
  }
  for (engine::Text* text : texts_) {
    Color c = text->GetColor();
    if (IsCoolGrey(c)) text->SetColor(TikoMenuDesign::WarmCopy(c));
    if (growBudget_ > 0) Grow(*text);
  }
}

void TikoMenuStudio::HudStep() {
  if (Hud == nullptr || !Hud->Owner().ActiveInHierarchy()) {
    hudWarm_ = false;
    return;
  }
  // The HUD is restyled when it appears or when its number of direct children changes, not on a
  // timer.
  if (!hudWarm_ || Hud->Owner().ChildCount() != hudChildren_) {
    hudWarm_ = true;
    hudChildren_ = Hud->Owner().ChildCount();
    // HUD texts are recoloured but must keep their size; LateUpdate sets the budget anew before a
    // whole pass.
    growBudget_ = 0;
    Pass(Hud->Owner());
  }
  if (hudFade_ == nullptr) hudFade_ = Hud->Owner().GetOrAddComponent<engine::CanvasGroup>();
  bool menuActive = menu_->Owner().ActiveInHierarchy();
  float menuAlpha = fade_ != nullptr ? fade_->Alpha() : 1;
  // The two cross-fade: a menu at 0.3 leaves the HUD at 0.7, and a closed menu gives it full
  // alpha.
  float alpha = menuActive ? 1 - menuAlpha : 1;
  if (hudFade_->Alpha() != alpha) hudFade_->SetAlpha(alpha);
}

void TikoMenuStudio::WholePass() {
  engine::Object& canvas = Owner();
  Pass(menu_->Owner());
  for (engine::Object* child : canvas.Children()) {
    if (!child->ActiveSelf() || child == &menu_->Owner() || child == &studio_->Owner()) continue;
    // The HUD has its own pass without growth; handled here, its texts would be enlarged.
    if (Hud != nullptr && child == &Hud->Owner()) continue;
    Pass(*child);
  }
  // Only entries of destroyed texts are dropped, since forgetting a live one would let it grow a
  // second time.
  if (grown_.size() > 4000) std::erase_if(grown_, [](const auto& entry) { return !entry.second; });
}

void TikoMenuStudio::LateUpdate() {
  if (menu_ == nullptr || studio_ == nullptr) return;
  if (fade_ == nullptr) fade_ = menu_->Owner().GetComponent<engine::CanvasGroup>();
  bool active = menu_->Owner().ActiveInHierarchy();
  if (studio_->Owner().ActiveSelf() != active) studio_->Owner().SetActive(active);
  // Must run before the return below, so that the HUD gets its full alpha back when the menu
  // closes.
  HudStep();
  if (!active) return;
  float alpha = !haveTexture_ ? 0.0f : fade_ != nullptr ? fade_->Alpha() : 1.0f;
  Color colour{1, 1, 1, alpha};
  if (studio_->GetColor() != colour) studio_->SetColor(colour);
  float now = engine::Time::UnscaledTime();
  int children = Owner().ChildCount();
  // A new page or a changed number of canvas children triggers a pass at once; otherwise one runs
  // every 0.25 s and catches changes deeper in the tree.
  if (seenShell_ == TikoRowReveal::ShellBuiltAt && children == seenChildren_ && now < nextPass_) return;
  seenShell_ = TikoRowReveal::ShellBuiltAt;
  seenChildren_ = children;
  nextPass_ = now + 0.25f;
  // An unset AllowGrowth counts as permission.
  growBudget_ = !AllowGrowth || AllowGrowth() ? kUnlimited : 0;
  WholePass();
}

}  // namespace tiko
