// The Live-Arena page: an overlay over whatever the shell shows (the arena tab, the wallet, the modes
// page, the lounge) that closes back to it unchanged. It only reads the arena client and starts its
// tasks; each frame it compares what its last build showed with the client's state object, the
// pending action, the busy flag and the message, and rebuilds on any difference.

#include <algorithm>

#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/TikoArenaClient.h"
#include "game/results/ResultParts.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuStudio.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

constexpr double kRefreshSeconds = 30;
// Seconds a field still counts as edited after its last frame of input; UpdateArena extends the
// deadline, and ArenaNameEdited and RadioSearchEdited read it.
constexpr float kEditGrace = 0.35f;
constexpr engine::Color kOverlayColor{0.014f, 0.022f, 0.028f, 1};
constexpr engine::Color kQuietFace{0.066f, 0.08f, 0.085f, 1};
constexpr const char* kPendingLine = "Unbestätigte Aktion · V bleiben auf deinem Konto.";
constexpr const char* kSending = "Verbindung zur Live-Arena …";

// Accepts null because a label exists only when the current build made it.
void SetIfChanged(engine::Text* text, const std::string& value) {
  if (text != nullptr && text->GetText() != value) text->SetText(value);
}

void AnchorIfChanged(RectTransform& rect, engine::Vector2 min, engine::Vector2 max) {
  if (rect.AnchorMin() != min || rect.AnchorMax() != max) {
    rect.SetAnchors(min, max);
    // Zero offsets make the rectangle fill its anchors exactly; setting anchors alone could leave
    // old offsets in force.
    rect.SetOffsetMin({0, 0});
    rect.SetOffsetMax({0, 0});
  }
}

}  // namespace

// ---- Opening and closing ----

void TikoGame::OpenArenaTab() {
  // The order matters: OpenArena refuses while an arena is open or a song is playing, and
  // BuildArena reads shellPage to choose between tab and overlay form. CloseArena also puts the
  // saved scroller and header back before Shell builds the new page.
  CloseArena();
  if (playing || preparing) StopGameplay();
  Shell("Live-Arena", "arena", true);
  OpenArena();
}

void TikoGame::OpenArena() {
  if (ArenaOpen() || canvas == nullptr || arenaClient == nullptr) return;
  // The lounge stays open below the arena, paused until the player resumes it.
  if (lounge) PauseLiveLounge();
  // A running song blocks the arena unless it belongs to the lounge, which was paused just above.
  if ((playing && !lounge) || preparing) return;
  arenaSection = 0;
  arenaSongIndex = songIndex;
  // Saved before BuildArena, whose scroller takes over shellScroll; CloseArena restores both
  // values.
  arenaPriorScroll = shellScroll;
  arenaPriorHeader = currencyHeader;
  arenaScroll = nullptr;
  arenaOverlay = FixedPanel("Live-Arena overlay", *RectTransform::Of(canvas->Owner()), kOverlayColor, 0, 0, 1, 1);
  // When the studio supplies a layer for the overlay, the overlay's own fill turns transparent so
  // that layer can be seen.
  if (menuStudio != nullptr && menuStudio->AddStudioLayer(arenaOverlay))
    arenaOverlay->Owner().GetComponent<engine::Image>()->SetColor({0, 0, 0, 0});
  arenaFrame = FixedPanel("Arena shared page frame", *arenaOverlay, {0, 0, 0, 0}, 0, 0, 1, 1);
  results::IgnoreTouches(*arenaFrame);
  AddBackdrop(*arenaFrame, ArenaSong(), 0.1f);
  arenaBody = FixedPanel("Live-Arena content", *arenaOverlay, {0, 0, 0, 0}, 0, 0, 1, 1);
  results::IgnoreTouches(*arenaBody);
  // The frame and body get their place before the content is built into them.
  LayoutArenaBounds();
  BuildArena();
  arenaNextRefresh = engine::Time::UnscaledTime() + kRefreshSeconds;
  // The page appears at once with the state already at hand; UpdateArena rebuilds it when the
  // refresh brings a new one.
  StartRoutine(arenaClient->Refresh());
}

// Does nothing when the arena is closed, so callers need not check first. Every pointer into the
// overlay is cleared along with it, because the other methods take a non-null pointer to mean the
// widget exists.
void TikoGame::CloseArena() {
  if (!ArenaOpen()) return;
  CloseRadioPicker();
  engine::Object::Destroy(&arenaOverlay->Owner());
  arenaOverlay = arenaBody = arenaFrame = nullptr;
  arenaName = nullptr;
  arenaBalance = arenaStatus = arenaChatStatus = nullptr;
  arenaReward = nullptr;
  arenaScroll = nullptr;
  arenaShownState.reset();
  shellScroll = arenaPriorScroll.Get();
  arenaPriorScroll = nullptr;
  // The badge of the page below shows the balance again: bookings may have moved it meanwhile.
  currencyHeader = arenaPriorHeader.Get();
  arenaPriorHeader = nullptr;
  if (currencyHeader != nullptr) currencyHeader->SetText("V " + std::to_string(profile->vBalance));
}

void TikoGame::CloseArenaBack() {
  CloseArena();
  // The arena tab's own page is only the frame below the overlay: back goes on to home.
  if (shellPage == "arena") MainMenu();
}

void TikoGame::LayoutArenaBounds() {
  if (arenaFrame == nullptr || arenaBody == nullptr) return;
  // Runs each frame, so the page follows changing menu bounds; AnchorIfChanged keeps steady frames
  // free of writes. The body is inset inside the frame: x = 0.1 and width = 0.8 give 0.136 to
  // 0.864.
  Box b = CurrentMenuBounds();
  AnchorIfChanged(*arenaFrame, {b.x, b.y}, {b.x + b.width, b.y + b.height});
  AnchorIfChanged(*arenaBody, {b.x + 0.045f * b.width, b.y + 0.015f * b.height},
                  {b.x + 0.955f * b.width, b.y + 0.985f * b.height});
}

// ---- Building ----

void TikoGame::BuildArena() {
  if (!ArenaOpen()) return;
  // The scroll place is read before the old scroller goes and set again at the end; without an
  // earlier scroller it is 1.
  float position = arenaScroll != nullptr ? arenaScroll->VerticalNormalizedPosition() : 1;
  for (engine::Object* child : arenaBody->Owner().Children()) {
    // Deactivated first, so the old cards neither show nor take part in layout beside the new
    // ones, whenever Destroy takes effect.
    child->SetActive(false);
    engine::Object::Destroy(child);
  }
  arenaName = nullptr;
  arenaChatStatus = nullptr;
  arenaStatus = nullptr;
  arenaReward = nullptr;  // its plate was a child of the body
  arenaChatShownState = nullptr;
  // A wait of -1 stands for nothing shown yet, so the next UpdateArena compares the chat line
  // afresh.
  arenaChatShownWait = -1;
  bool nav = shellPage == "arena";
  PageCard(*arenaBody, nav);
  // These four values are what ArenaChanged compares against, so anything new that the page
  // displays needs a counterpart here and there. Holding the shown state also keeps it alive, so a
  // new state object cannot reuse its address and pass for the same one.
  arenaShownState = arenaClient->State;
  arenaShownPending = profile->arenaPending;
  arenaShownBusy = arenaClient->Busy;
  arenaShownMessage = arenaClient->Message;
  const ArenaState* state = arenaClient->State.get();
  BuildArenaHeader(*arenaBody, nav);
  bool report = arenaClient->Busy || profile->HasArenaPending() || !arenaClient->Message.empty();
  // Scroller replaces shellScroll, so the earlier value is kept for the case of an open radio
  // picker.
  engine::ScrollRect* current = shellScroll;
  // With something to report, the list starts at 0.218 instead of 0.095, leaving room for the
  // status line and retry button that BuildArenaFooter places there.
  RectTransform* list = Scroller(*arenaBody, report ? 0.218f : 0.095f, 0.858f);
  arenaScroll = shellScroll;
  if (radioPicker != nullptr) shellScroll = current;  // the picker above keeps the scrolling
  BuildArenaProgramme(*list, state);
  BuildArenaLastResult(*list);
  // All four headers are listed, but only the open section gets its content; arenaSection 0 leaves
  // all folded.
  for (std::int32_t n = 1; n <= 4; ++n) {
    ArenaSection(*list, n);
    if (arenaSection != n) continue;
    if (n == 1) BuildArenaWishes(*list, state);
    if (n == 2) BuildArenaTicker(*list, state);
    if (n == 3) BuildArenaIdentity(*list);
    if (n == 4) BuildArenaMission(*list, state);
  }
  BuildArenaFooter(*arenaBody, nav, report);
  // The content height has to be laid out first, as the normalized scroll position is relative to
  // it.
  engine::Canvas::UpdateAll();
  arenaScroll->SetVerticalNormalizedPosition(position);
}

void TikoGame::BuildArenaHeader(RectTransform& body, bool nav) {
  arenaBalance = ShellHeader(body, "Live-Arena");
  if (nav)
    IconButton(
        "Zurück", "back", body, [this] { CloseArenaBack(); }, 0.87f, 0.923f, 0.13f, 0.058f);
  ArenaCopy("Radio hören. Gemeinsam spielen.", body, 26, 0, 0.864f, 0.8f, 0.03f, false)->SetColor(muted);
}

void TikoGame::BuildArenaFooter(RectTransform& body, bool nav, bool report) {
  if (report) {
    arenaStatus = Copy(arenaClient->Message, body, 26, 0.035f, 0.125f, 0.93f, 0.076f, false, TextAnchor::MiddleCenter);
    arenaStatus->Owner().SetName("Arena status");
    arenaStatus->SetColor(gold);
    ArenaReadable(*arenaStatus, 26);
    // The label was created with the bare message; this puts in the sending text or adds the
    // pending line at once instead of a frame later.
    RefreshArenaStatus();
  }
  if (profile->HasArenaPending()) {
    engine::Button* retry = ActionButton(
        "Unbestätigte Aktion erneut prüfen", body, [this] { StartRoutine(arenaClient->Send(*profile)); }, 0.035f,
        0.074f, 0.93f, 0.044f, true);
    retry->Owner().SetName("Arena retry pending");
    ArenaReadable(*results::TextOf(*retry), 26);
    // Blocked while a request runs, so one action is not sent twice by tapping; the change of Busy
    // causes a rebuild that frees the button.
    retry->SetInteractable(!arenaClient->Busy);
  }
  // The tab form ends in the navigation bar; only the overlay form gets a close button.
  if (nav) return Navigation(body, "arena");
  engine::Button* close = ActionButton(
      lounge ? "Zurück zur Lounge" : "Zurück", body, [this] { CloseArena(); }, 0.035f, 0.012f, 0.93f, 0.055f, false);
  close->Owner().SetName("Close Live-Arena");
  ArenaQuietButton(*close, 28);
}

// Pressing the open section's header folds it, pressing another switches to it. The content offset
// is kept in layout units, because the normalized position BuildArena restores means a different
// place once the content height has changed.
void TikoGame::ToggleArenaSection(std::int32_t n) {
  RectTransform* content = arenaScroll != nullptr ? arenaScroll->content : nullptr;
  engine::Vector2 place = content != nullptr ? content->AnchoredPosition() : engine::Vector2{0, 0};
  arenaSection = arenaSection == n ? 0 : n;
  BuildArena();
  engine::Canvas::UpdateAll();
  // The header the player pressed stays where it was.
  content = arenaScroll != nullptr ? arenaScroll->content : nullptr;
  if (content == nullptr || arenaScroll->viewport == nullptr) return;
  // Limits the old offset to what the new content can scroll: content 1800 high in a viewport of
  // 1000 leaves 800, so an offset of 950 becomes 800. Content shorter than the viewport gives 0.
  float room = std::max(0.0f, content->GetRect().height - arenaScroll->viewport->GetRect().height);
  content->SetAnchoredPosition({content->AnchoredPosition().x, std::clamp(place.y, 0.0f, room)});
}

// ---- Each frame ----

bool TikoGame::ArenaChanged() const {
  // The state is compared by address, not content, so a new object counts as a change even when
  // its values are equal.
  return arenaClient->State.get() != arenaShownState.get() || !(profile->arenaPending == arenaShownPending) ||
         arenaClient->Busy != arenaShownBusy || arenaClient->Message != arenaShownMessage;
}

bool TikoGame::ArenaNameEdited() const {
  return arenaName != nullptr && (arenaName->IsBeingEdited() || engine::Time::UnscaledTime() < arenaEditingUntil);
}

bool TikoGame::RadioSearchEdited() const {
  return radioSearch != nullptr &&
         (radioSearch->IsBeingEdited() || engine::Time::UnscaledTime() < radioSearchEditingUntil);
}

void TikoGame::UpdateArena() {
  if (!ArenaOpen()) return;
  float now = engine::Time::UnscaledTime();
  // The deadline moves forward on each edited frame and so runs out kEditGrace after the last one.
  if (arenaName != nullptr && arenaName->IsBeingEdited()) arenaEditingUntil = now + kEditGrace;
  if (radioSearch != nullptr && radioSearch->IsBeingEdited()) radioSearchEditingUntil = now + kEditGrace;
  if (arenaChatStatus != nullptr) {
    // The countdown runs without rebuilds; the line is written only when what it reads changed.
    bool fresh = arenaClient->FreshState();
    std::int32_t wait = arenaClient->ChatWaitSeconds();
    const ArenaState* state = arenaClient->State.get();
    if (fresh != arenaChatShownFresh || wait != arenaChatShownWait || state != arenaChatShownState) {
      arenaChatShownFresh = fresh;
      arenaChatShownWait = wait;
      arenaChatShownState = state;
      SetIfChanged(arenaChatStatus, ChatReadiness());
    }
  }
  LayoutArenaBounds();
  bool editing = arenaName != nullptr && arenaName->IsBeingEdited();
  // A rebuild destroys the body's children, so it waits while the name is typed, the radio picker
  // is open or the reward plate shows. Nothing is lost by waiting: the shown values stay old, so
  // ArenaChanged remains true until a build happens.
  if (!editing && radioPicker == nullptr && arenaReward == nullptr && ArenaChanged()) BuildArena();
  // Runs even when the rebuild is held back, so the status line stays current.
  RefreshArenaStatus();
  if (engine::Time::UnscaledTime() >= arenaNextRefresh) {
    // The next time is set before the request starts, so a slow answer does not set off another
    // refresh each frame.
    arenaNextRefresh = engine::Time::UnscaledTime() + kRefreshSeconds;
    StartRoutine(arenaClient->Refresh());
  }
}

// Picks one of three texts: the sending line while busy, the message with the pending line below
// it, or the message alone. Having no status label is normal when the footer had nothing to
// report.
void TikoGame::RefreshArenaStatus() {
  if (arenaStatus == nullptr) return;
  if (arenaClient->Busy) return SetIfChanged(arenaStatus, kSending);
  const std::string& message = arenaClient->Message;
  bool pending = profile->HasArenaPending();
  const std::string& shown = arenaStatus->GetText();
  // Compared in place: a steady frame builds no text.
  bool same = pending ? shown.size() == message.size() + 1 + std::char_traits<char>::length(kPendingLine) &&
                            shown.starts_with(message) && shown.ends_with(kPendingLine)
                      : shown == message;
  // The length check above counts the message, one line break and the pending line, so prefix and
  // suffix cannot overlap in a shorter text.
  if (!same) arenaStatus->SetText(pending ? message + "\n" + kPendingLine : message);
}

// ---- Treatments ----

engine::Text* TikoGame::ArenaCopy(const std::string& text, RectTransform& parent, int size, float x, float y, float w,
                                  float h, bool strong) {
  engine::Text* label = Copy(text, parent, size, x, y, w, h, strong, TextAnchor::MiddleLeft);
  label->SetRichText(false);  // server texts stay plain
  return label;
}

engine::Text* TikoGame::ArenaNote(const std::string& text, RectTransform& parent, int size, float x, float y, float w,
                                  float h) {
  engine::Text* label = ArenaCopy(text, parent, size, x, y, w, h, false);
  label->SetColor(muted);
  ArenaReadable(*label, size);
  return label;
}

void TikoGame::ArenaReadable(engine::Text& label, int maximum) {
  label.SetFontSize(maximum);
  // The lower bound never exceeds the upper one: a maximum of 38 allows 26 to 38, a maximum of 20
  // stays at 20.
  label.SetBestFit(true, std::min(26, maximum), maximum);
  label.SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
  label.SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
}

void TikoGame::ArenaQuietButton(engine::Button& button, int size) {
  // Caption and face are each optional; a button lacking one still gets the other treatment.
  if (engine::Text* caption = results::TextOf(button)) ArenaReadable(*caption, size);
  if (auto* face = button.Owner().GetComponent<engine::Image>()) face->SetColor(kQuietFace);
}

}  // namespace tiko
