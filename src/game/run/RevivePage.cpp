// The revive page over a blurred still of the stage: where the miss was, the run as a record with
// its ring filled to the share played, and the five ways on. Both failure-road pages are laid out
// on a 1080 × 2400 sketch grid that always spans the whole canvas, whatever a part hangs under.

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "core/progression/CurrencyRules.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/run/TikoRecordView.h"
#include "game/run/TikoReviveReveal.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::Vector2;

// Colours both the coin's outer disc and the V on its face.
constexpr engine::Color kCoinRim{0.235f, 0.157f, 0.055f, 1};
constexpr engine::Color kCoinFace{0.941f, 0.769f, 0.431f, 1};
// Used for red, green and blue alike, so the still is tinted with a neutral grey.
constexpr float kBlurGrey = 0.34f;

// The new rectangle has no layout yet; the caller sets its anchors or stretches it.
engine::RectTransform* NewRect(const std::string& name, engine::RectTransform& parent) {
  return engine::RectTransform::Of(*engine::Object::Create(name, &parent.Owner()));
}

// A CanvasGroup lets the heading, percent and controls each be faded as one unit by the reveal.
engine::CanvasGroup* StretchedGroup(const std::string& name, engine::RectTransform& parent) {
  engine::RectTransform* rect = NewRect(name, parent);
  rect->Stretch();
  return rect->Owner().AddComponent<engine::CanvasGroup>();
}

// Puts the camera's own target back however its render ends.
struct TargetRestore {
  // Held by reference, so the camera must outlive this guard.
  engine::Camera& camera;
  // Keeps the previous target alive while the camera draws elsewhere. It may be null, which is
  // restored just the same.
  std::shared_ptr<engine::RenderTexture> saved;
  // Runs when the scope ends, also if Render throws, so the camera is not left drawing into the
  // temporary texture.
  ~TargetRestore() { camera.targetTexture = saved; }
};

// Overflow in both directions keeps text from being clipped by a rectangle that is too small or
// not yet laid out. Captions ignore touches, so a tap on a label reaches the button beneath it.
engine::Text* AddText(engine::RectTransform& rect, const std::string& value, const std::shared_ptr<engine::Font>& font,
                      int size, engine::Color color, engine::TextAnchor align) {
  auto* text = rect.Owner().AddComponent<engine::Text>();
  text->SetFont(font);
  text->SetFontSize(size);
  text->SetColor(color);
  text->SetText(value);
  text->SetAlignment(align);
  text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  text->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  text->raycastTarget = false;
  return text;
}

// Leaves position and size to the caller, which can first measure the text and then place it.
engine::Text* CentredText(engine::RectTransform& parent, const std::string& name, const std::string& value,
                          const std::shared_ptr<engine::Font>& font, int size, engine::Color color) {
  return AddText(*NewRect(name, parent), value, font, size, color, engine::TextAnchor::MiddleCenter);
}

// A rectangle of a fixed size centred on its parent's centre, moved right by x.
void CentreAt(engine::RectTransform& rect, float x, Vector2 size) {
  // With both anchors on one point, the size delta is the real size and does not follow the
  // parent's.
  rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition({x, 0});
}

}  // namespace

// Sketch sizes are rounded to whole font units, not truncated.
std::int32_t TikoGame::SketchFont(float px) { return static_cast<std::int32_t>(std::nearbyint(px * PxToUnits)); }

// Places sketch coordinates inside a parent that covers min to max of the canvas, both given as
// fractions. Sketch y runs down and anchors run up, hence 1 - y and the swap of y0 and y1: on a
// full-canvas parent, 120 to 168 becomes 0.93 to 0.95 in height. With min.x 0.1 and max.x 0.9, x
// 540 maps to (0.5 - 0.1) / 0.8 = 0.5. The parent's span must not be zero.
void TikoGame::SketchRect(engine::RectTransform& rect, Vector2 min, Vector2 max, float x0, float y0, float x1,
                          float y1) {
  Vector2 span = max - min;
  rect.SetAnchors({(x0 / SketchW - min.x) / span.x, (1 - y1 / SketchH - min.y) / span.y},
                  {(x1 / SketchW - min.x) / span.x, (1 - y0 / SketchH - min.y) / span.y});
  // Zero offsets leave the rectangle to the anchors alone, so it scales with the parent.
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
}

engine::RectTransform* TikoGame::SketchPanel(const std::string& name, engine::RectTransform& parent, Vector2 min,
                                             Vector2 max, float x0, float y0, float x1, float y1) {
  engine::RectTransform* rect = NewRect(name, parent);
  SketchRect(*rect, min, max, x0, y0, x1, y1);
  return rect;
}

// The object's name contains the initial text and is not renamed here if the text is changed
// later.
engine::Text* TikoGame::SketchText(const std::string& text, engine::RectTransform& parent, Vector2 min, Vector2 max,
                                   float px, bool strong, engine::Color color, float x0, float y0, float x1, float y1,
                                   engine::TextAnchor align) {
  return AddText(*SketchPanel("Text · " + text, parent, min, max, x0, y0, x1, y1), text, strong ? bold : font,
                 SketchFont(px), color, align);
}

// Places a square record by its centre and half size. It is anchored to a point and given a fixed
// side, because anchors on both axes would stretch the disc on canvases of another shape.
TikoRecordView* TikoGame::SketchRecord(const std::string& name, engine::RectTransform& parent, Vector2 min, Vector2 max,
                                       float cx, float cy, float half) {
  TikoRecordView* view = TikoRecordView::Create(parent, name, bold);
  engine::RectTransform& rect = *view->Rect;
  Vector2 span = max - min;
  Vector2 point{(cx / SketchW - min.x) / span.x, (1 - cy / SketchH - min.y) / span.y};
  rect.SetAnchors(point, point);
  engine::Rect whole = engine::RectTransform::Of(canvas->Owner())->GetRect();
  // Takes the smaller of the two scales so that the record fits both ways. On a canvas of 1080 ×
  // 1920 units a half size of 372 gives 744 across but 595.2 down, so the side is 595.2. It is
  // measured once, at creation.
  float side = std::min(2 * half / SketchW * whole.width, 2 * half / SketchH * whole.height);
  rect.SetSizeDelta({side, side});
  rect.SetAnchoredPosition({0, 0});
  return view;
}

// Builds on ActionButton for the tap behaviour but lays out its own title, icon and subtitle. The
// temporary full-size placement is replaced by SketchRect straight away.
engine::Button* TikoGame::SketchButton(engine::RectTransform& parent, Vector2 min, Vector2 max, float x0, float y0,
                                       float x1, float y1, const std::string& title, const std::string& sub,
                                       float titlePx, const std::string& icon, std::function<void()> action,
                                       bool primary) {
  engine::Button* button = ActionButton("", parent, std::move(action), 0, 0, 1, 1, primary);
  engine::RectTransform& rect = *engine::RectTransform::Of(button->Owner());
  SketchRect(rect, min, max, x0, y0, x1, y1);
  // The name is the visible title; a caller that needs another name sets it on the returned
  // button.
  button->Owner().SetName(title);
  FinishPanel(rect, primary);
  // ActionButton's own caption is blanked so that it cannot show behind the title made below.
  if (engine::Object* caption = button->Owner().Find("Text"))
    if (auto* own = caption->GetComponent<engine::Text>()) own->SetText("");
  // An empty title returns a bare button and ignores sub and icon. CoinLabel relies on this to
  // fill the space itself.
  if (title.empty()) return button;
  engine::RectTransform* row = NewRect("Label row", rect);
  // With a subtitle the row begins at 0.22 of the height, which lifts the title to make room
  // below.
  Anchor(*row, 0, sub.empty() ? 0 : 0.22f, 1, 0.98f);
  engine::Text* caption =
      CentredText(*row, "Title", title, bold, SketchFont(titlePx), primary ? ink : engine::Color(SketchCream));
  engine::RectTransform& captionRect = caption->GetRectTransform();
  captionRect.Stretch();
  float s = icon.empty() ? 0 : titlePx * 0.672f;
  if (!icon.empty()) {
    float width = caption->PreferredWidth();
    // Title and icon are centred as a pair with a gap of 9.6. For a text 200 wide and an icon of
    // 29.568, the text centre moves to 19.584 and the icon centre to -104.8, so the pair reaches
    // from -119.584 to 119.584.
    captionRect.SetAnchoredPosition({(s + 9.6f) / 2, 0});
    engine::RectTransform* mark = nullptr;
    // The play mark comes from Glyph; other names are handed to TikoMiniIcon as its kind.
    if (icon == "play") {
      mark = &Glyph("play", *row, SketchGold, 0, 0, 1, 1)->GetRectTransform();
    } else {
      mark = NewRect("Icon · " + icon, *row);
      auto* mini = mark->Owner().AddComponent<TikoMiniIcon>();
      mini->Kind = icon;
      mini->SetColor(icon == "loop" ? SketchGold : SketchCream);
      mini->raycastTarget = false;
    }
    CentreAt(*mark, -(width + 9.6f) / 2, {s, s});
  }
  if (!sub.empty()) {
    engine::Text* subtitle = CentredText(rect, "Subtitle", sub, font, 23, primary ? ink : engine::Color(SketchGold));
    engine::RectTransform& subRect = subtitle->GetRectTransform();
    Anchor(subRect, 0, 0.18f, 1, 0.52f);
    // Half the icon's width to the right, so the subtitle roughly follows the shifted title.
    // Without an icon the shift is zero.
    subRect.SetAnchoredPosition({s / 2, 0});
  }
  return button;
}

// Writes text, coin and price as one centred line on a button made without a title. The parts are
// measured first because their widths depend on the font and on the digits of the cost.
void TikoGame::CoinLabel(engine::Button& button, const std::string& before, std::int32_t cost) {
  engine::RectTransform& rect = *engine::RectTransform::Of(button.Owner());
  if (engine::Object* caption = button.Owner().Find("Text"))
    if (auto* own = caption->GetComponent<engine::Text>()) own->SetText("");
  engine::Text* title = CentredText(rect, "Title", before + " · ", bold, 46, ink);
  engine::Text* price = CentredText(rect, "Cost", std::to_string(cost), bold, 46, ink);
  float w1 = title->PreferredWidth() + 4, w2 = price->PreferredWidth() + 4;
  // The left edge of the whole line: half of text, coin (41.6), gap (11.2) and price. With w1 300
  // and w2 60 the line is 412.8 wide and starts at -206.4; the centres are then -56.4 for the
  // text, 114.4 for the coin and 176.4 for the price, which ends at 206.4.
  float c = -(w1 + 41.6f + 11.2f + w2) / 2;
  CentreAt(title->GetRectTransform(), c + w1 / 2, {w1, 80});
  CentreAt(price->GetRectTransform(), c + w1 + 52.8f + w2 / 2, {w2, 80});
  engine::RectTransform* coin = NewRect("Coin", rect);
  CentreAt(*coin, c + w1 + 20.8f, {41.6f, 41.6f});
  auto* rim = coin->Owner().AddComponent<TikoGlowDisc>();
  rim->Rim = 0.86f;
  rim->SetColor(kCoinRim);
  rim->raycastTarget = false;
  engine::RectTransform* faceRect = NewRect("Coin face", *coin);
  faceRect->Stretch();
  // An inset of 8 % of the coin's 41.6 on each side leaves the darker disc visible as a ring.
  faceRect->SetOffsetMin({3.328f, 3.328f});
  faceRect->SetOffsetMax({-3.328f, -3.328f});
  auto* face = faceRect->Owner().AddComponent<TikoGlowDisc>();
  face->Rim = 0.86f;
  face->SetColor(kCoinFace);
  face->raycastTarget = false;
  engine::Text* v = CentredText(*coin, "Coin V", "V", bold, 26, kCoinRim);
  engine::RectTransform& vRect = v->GetRectTransform();
  vRect.Stretch();
  // Raised by one unit from the exact centre of the coin.
  vRect.SetAnchoredPosition({0, 1});
}

Vector2 TikoGame::ContentMin() const {
  Vector2 m0 = menu->AnchorMin(), m1 = menu->AnchorMax();
  return {m0.x + (m1.x - m0.x) * 0.045f, m0.y + (m1.y - m0.y) * 0.015f};
}

// The opposite corner: a menu spanning 0 to 1 gives 0.955 and 0.985.
Vector2 TikoGame::ContentMax() const {
  Vector2 m0 = menu->AnchorMin(), m1 = menu->AnchorMax();
  return {m0.x + (m1.x - m0.x) * 0.955f, m0.y + (m1.y - m0.y) * 0.985f};
}

// Blurs by shrinking instead of using a blur shader: the stage is drawn at a third of the screen,
// then halved twice. A screen of 1080 × 2400 goes through 360 × 800 and 180 × 400 to 90 × 200, and
// enlarging that with bilinear filtering gives the softness. Without a main camera there is no
// picture and the result is null.
std::shared_ptr<engine::Texture> TikoGame::CaptureStageBlur() {
  engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) return nullptr;
  // The floor of 96 keeps the quarter size at 24 or more, so no texture gets a zero side on a tiny
  // screen.
  int w = std::max(96, engine::Screen::Width() / 3), h = std::max(96, engine::Screen::Height() / 3);
  auto full = std::make_shared<engine::RenderTexture>(w, h, 24);
  {
    // The inner scope gives the camera its target back as soon as the stage is drawn, before the
    // copies are made.
    TargetRestore restore{*camera, camera->targetTexture};
    camera->targetTexture = full;
    camera->Render();
  }
  engine::RenderTexture half(w / 2, h / 2, 0);
  engine::Graphics::Blit(*full, &half);
  // The last texture is reused while its size fits and is overwritten with the new still. A
  // changed screen size releases it and makes a new one.
  if (!stageBlur || stageBlur->Width() != w / 4 || stageBlur->Height() != h / 4) {
    if (stageBlur) stageBlur->Release();
    stageBlur = std::make_shared<engine::RenderTexture>(w / 4, h / 4, 0);
    stageBlur->SetName("Failure stage blur");
    stageBlur->SetWrap(engine::TextureWrap::Clamp);
    stageBlur->SetFilter(engine::FilterMode::Bilinear);
  }
  engine::Graphics::Blit(half, stageBlur.get());
  return stageBlur;
}

// Built on first use and then shared by later calls, since the ramp never changes.
std::shared_ptr<engine::Texture2D> TikoGame::RevivePageFade() {
  static std::shared_ptr<engine::Texture2D> fade = [] {
    auto texture = std::make_shared<engine::Texture2D>(1, 64, engine::TextureFormat::A8);
    std::vector<std::uint8_t> alpha(64);
    for (int i = 0; i < 64; ++i) {
      // x falls from 1 in the first row to 0 in the last, and 1 - x² turns that into an opacity
      // that climbs quickly and flattens out: row 0 gives 0, row 32 gives 193 and row 63 gives
      // 255.
      float x = 1 - static_cast<float>(i) / 63;
      alpha[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::nearbyint((1 - x * x) * 255));
    }
    texture->SetPixelData(alpha);
    texture->SetWrap(engine::TextureWrap::Clamp);
    texture->SetFilter(engine::FilterMode::Bilinear);
    texture->Apply();
    return texture;
  }();
  return fade;
}

// Looks up the song by the chart that was played and uses the selection only when the catalogue
// has no match. The pointer leads into the catalogue's list or comes from SelectedSong, and may be
// null, so callers test it.
const Song* TikoGame::FailedSong() const {
  std::string id = chart ? std::string(TextOf(chart->song_id)) : std::string();
  for (const Song& song : catalog.songs)
    if (song.id == id) return &song;
  return SelectedSong();
}

// Needs a session, because the time and place of the miss come from it. The page's earlier content
// is hidden, not destroyed, and the menu's own image is cleared so that the stage behind the new
// root can be seen.
void TikoGame::BuildReviveStage(engine::RectTransform& body, bool soft) {
  for (engine::Object* child : body.Owner().Children()) child->SetActive(false);
  if (engine::Object* backdrop = menu->Owner().Find("Menu stage backdrop")) backdrop->SetActive(false);
  if (auto* image = menu->Owner().GetComponent<engine::Image>()) image->SetColor({0, 0, 0, 0});
  const Song* song = FailedSong();
  double t = session->FailureTime();
  float progress = RunProgress(t);
  // The animated entrance needs both a soft opening and full effects; with reduced effects Begin
  // is told not to reveal.
  bool reveal = soft && !reducedEffects();
  Vector2 m0 = menu->AnchorMin(), m1 = menu->AnchorMax(), span = m1 - m0;
  engine::RectTransform* root = NewRect("Revive stage", *menu);
  root->Owner().SetAsFirstSibling();
  // Stretches the root past the menu to the edges of the whole canvas by undoing the menu's
  // anchors. For a menu from 0.1 to 0.9 the anchors are -0.125 and 1.125, which land on 0 and 1 of
  // the canvas.
  Anchor(*root, -m0.x / span.x, -m0.y / span.y, (1 - m0.x) / span.x, (1 - m0.y) / span.y);
  reviveRoot = root;
  // The root covers the canvas, so the sketch grid maps onto it one to one.
  Vector2 min{0, 0}, max{1, 1};
  // The parts in drawing order; the controls are filled first so that the page always offers its
  // ways on, even when the still or the record cannot be made.
  engine::RectTransform* blurRect = NewRect("Revive stage blur", *root);
  blurRect->Stretch();
  auto* blur = blurRect->Owner().AddComponent<engine::RawImage>();
  // A soft opening starts with the still fully transparent.
  blur->SetColor({kBlurGrey, kBlurGrey, kBlurGrey, soft ? 0.0f : 1.0f});
  auto* fade =
      SketchPanel("Revive top fade", *root, min, max, 0, 0, 1080, 420)->Owner().AddComponent<engine::RawImage>();
  fade->SetTexture(RevivePageFade());
  fade->SetColor({SketchPage.r, SketchPage.g, SketchPage.b, 0.82f});
  fade->raycastTarget = false;
  engine::CanvasGroup* heading = StretchedGroup("Revive heading", *root);
  // An empty slot holds the record's place in the drawing order: the record is made later but
  // still lies beneath the percent and the controls.
  engine::RectTransform* recordSlot = NewRect("Revive record slot", *root);
  recordSlot->Stretch();
  engine::CanvasGroup* percent = StretchedGroup("Revive percent", *root);
  engine::CanvasGroup* controls = StretchedGroup("Revive controls", *root);
  reviveHeading = heading;
  revivePercent = percent;
  reviveControls = controls;
  BuildReviveControls(*engine::RectTransform::Of(controls->Owner()));
  // A failure here costs the picture and leaves a warning in the log, but the page goes on.
  try {
    blur->SetTexture(CaptureStageBlur());
  } catch (const std::exception& error) {
    LogWarning(std::string("Standbild der Bühne fehlt: ") + error.what());
  }
  // Lanes count from 0 inside and from 1 on screen. Without a failed note, lane 1 is shown.
  int lane = session->FailureIndex() >= 0 ? session->LaneAt(session->FailureIndex()) + 1 : 1;
  engine::RectTransform& headingRect = *engine::RectTransform::Of(heading->Owner());
  SketchText("VERPASST BEI " + Duration(t) + "  ·  SPUR " + std::to_string(lane), headingRect, min, max, 38, true,
             SketchGold, 0, 120, 1080, 168, engine::TextAnchor::MiddleCenter);
  SketchText("Deine Bühne wartet", headingRect, min, max, 88, true, SketchCream, 0, 176, 1080, 288,
             engine::TextAnchor::MiddleCenter);
  // Cleared first, so a record that cannot be made leaves null here and not a pointer from an
  // earlier page.
  reviveRecord = nullptr;
  try {
    TikoRecordView* record = SketchRecord("Revive record", *recordSlot, min, max, 540, 760, 372);
    if (song != nullptr) BindSongArtwork(*record->Cover, *song);
    record->Setup(nullptr, progress, ReachTracked() ? static_cast<float>(runReachBefore) : 0, Duration(t));
    // Hidden before the reveal begins, or the finished record could flash up for a moment.
    if (reveal) {
      record->SetAlpha(0);
      record->SetShown(0);
    }
    reviveRecord = record;
  } catch (const std::exception& error) {
    LogWarning(std::string("Schallplatte fehlt: ") + error.what());
  }
  engine::RectTransform& percentRect = *engine::RectTransform::Of(percent->Owner());
  reviveHeadline = SketchText(std::to_string(static_cast<int>(std::nearbyint(progress * 100))) + " %", percentRect, min,
                              max, 124, true, SketchCream, 0, 1222, 1080, 1376, engine::TextAnchor::MiddleCenter);
  reviveSub = SketchText(ReviveSubLine(t, progress), percentRect, min, max, 38, false, SketchMuted, 0, 1366, 1080, 1414,
                         engine::TextAnchor::MiddleCenter);
  // The star at the start is the agreed sign from ReviveSubLine for a new best; changing it there
  // without changing it here would lose the gold, bold style.
  if (reviveSub->GetText().starts_with("★")) {
    reviveSub->SetFont(bold);
    reviveSub->SetColor(SketchGold);
  }
  // Comes last because it takes over the finished parts. The record handed over may be null if it
  // could not be made.
  root->Owner().AddComponent<TikoReviveReveal>()->Begin(blur, reviveRecord.Get(), heading, percent, controls, progress,
                                                        reveal);
}

// Reports a new best when ReachLine starts with a star; otherwise it gives the title and the time
// left. That time stops at zero if the miss lies past the chart's stated duration.
std::string TikoGame::ReviveSubLine(double t, float progress) const {
  std::string reach = ReachLine(t);
  if (reach.starts_with("★")) return "★ Neue Bestmarke · vorher " + std::to_string(ReachBeforePercent()) + " %";
  const Song* song = FailedSong();
  double duration = chart ? chart->duration : 0;
  std::string line = (song != nullptr ? song->title : std::string()) + " · noch " +
                     Duration(std::max(0.0, duration - t)) + " bis zum Ziel";
  // An empty reach line adds no best mark. Otherwise the mark is never shown below the share just
  // played: 60 before and 62 now reads 62.
  if (!reach.empty())
    line += " · Bestmarke " +
            std::to_string(std::max(ReachBeforePercent(), static_cast<std::int32_t>(std::nearbyint(progress * 100)))) +
            " %";
  return line;
}

// Price, voucher, balance and error are read while building, so the buttons show the state of that
// moment.
void TikoGame::BuildReviveControls(engine::RectTransform& controls) {
  Vector2 min{0, 0}, max{1, 1};
  std::int32_t cost = CurrencyRules::ReviveCost(revivesUsed);
  bool voucher = LoungeReviveReady();
  // A voucher makes the revive available whatever the balance is.
  bool affordable = voucher || profile->ArenaAvailableV() >= cost;
  // Without a voucher the title stays empty, and CoinLabel then writes the price onto the bare
  // button.
  engine::Button* revive = SketchButton(
      controls, min, max, 90, 1450, 990, 1610, voucher ? "Gratis weiterspielen" : "", "", 58, "",
      [this] { ReviveRun(); }, true);
  revive->Owner().SetName("Revive with V");
  if (!voucher) CoinLabel(*revive, "Weiterspielen", cost);
  // Also blocked while a revive is under way, so a second tap cannot start another from this
  // button.
  revive->SetInteractable(affordable && !reviveBusy);
  // An error outranks the other hints, even when the player can pay.
  std::string hint = !reviveError.empty() ? reviveError
                     : affordable         ? "Spult kurz zurück · deine Kombo bleibt"
                                          : "Nicht genug V · Üben bleibt kostenlos";
  SketchText(hint, controls, min, max, 34, false, SketchGold, 0, 1630, 1080, 1676, engine::TextAnchor::MiddleCenter);
  // Becomes the highlighted choice when the revive cannot be paid for, pointing the player to a
  // free way on.
  SketchButton(
      controls, min, max, 90, 1712, 530, 1882, "Gratis weiter", "60 s Live-Lounge", 44, "play",
      [this] { OpenLiveLounge(true); }, !affordable)
      ->Owner()
      .SetName("Revive Live-Lounge");
  SketchButton(
      controls, min, max, 550, 1712, 990, 1882, "Stelle üben", "kostenlos · 30 s", 44, "loop",
      [this] { PracticeFailure(); }, false)
      ->Owner()
      .SetName("Diese Stelle kostenlos üben");
  SketchButton(
      controls, min, max, 90, 1942, 530, 2072, "Neu starten", "", 42, "restart", [this] { RestartFailedRun(); }, false);
  SketchButton(
      controls, min, max, 550, 1942, 990, 2072, "Auftritt beenden", "", 42, "stop", [this] { EndFailedRun(); }, false);
  SketchText("Üben unterbricht den Song nicht.", controls, min, max, 31, false, SketchMuted, 0, 2116, 1080, 2158,
             engine::TextAnchor::MiddleCenter);
}

}  // namespace tiko
