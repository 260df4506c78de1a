// The game's side of app updates: the slim button on top of home, the caption every place shows,
// and the update notice card over the interface.

#include <algorithm>

#include "base/NumberFormat.h"
#include "base/Numbers.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/platform/TikoAppUpdates.h"
#include "game/shell/TikoGame.h"

namespace tiko {
namespace {

// Yields null for a missing button, a missing "Text" object or one without a text component, which
// lets SetCaption do nothing in those cases.
engine::Text* Caption(engine::Button* button) {
  if (button == nullptr) return nullptr;
  engine::Object* caption = button->Owner().Find("Text");
  return caption != nullptr ? caption->GetComponent<engine::Text>() : nullptr;
}

void SetCaption(engine::Button* button, const std::string& text) {
  if (engine::Text* caption = Caption(button)) caption->SetText(text);
}

}  // namespace

// The first matching case wins, so the order is the priority: a finished download beats progress,
// and progress beats the plain version line. A running check shows only while no update is known.
std::string TikoGame::UpdateCaption() const {
  if (appUpdates == nullptr) return "App-Updates";
  const TikoAppUpdates& u = *appUpdates;
  if (u.Checking && !u.Available) return "Neue Versionen werden gesucht …";
  if (u.State.ready) return "Update " + (u.Available ? u.Available->version : std::string()) + " · jetzt installieren";
  // The total guards the division; a download of unknown size falls through to the version line or
  // the state message.
  if (u.State.state == "downloading" && u.State.total > 0) {
    // Halves go to the even number: 3 of 8 bytes is 37.5 and shows 38, while 36.5 would show 36.
    // The clamp holds the text at 100 if more arrives than was announced.
    double percent = RoundHalfEven(static_cast<double>(u.State.downloaded) / static_cast<double>(u.State.total) * 100);
    return "Update lädt · " + std::to_string(static_cast<int>(std::clamp(percent, 0.0, 100.0))) + " %";
  }
  if (u.State.state == "waiting") return "Update wird automatisch fortgesetzt";
  if (u.Available) return "Neue Version " + u.Available->version + " verfügbar";
  return u.State.message;
}

void TikoGame::BuildHomeUpdateButton() {
  engine::RectTransform& root = *engine::RectTransform::Of(canvas->Owner());
  homeUpdateButton = ActionButton(
      "", root, [this] { ShowAppUpdate(); }, 0.12f, 0.955f, 0.76f, 0.035f, true);
  homeUpdateButton->Owner().SetName("Home app update");
  if (engine::Text* caption = Caption(homeUpdateButton)) caption->SetFontSize(22);
  // Fills the empty label and sets the first visibility, so homeUpdateButton has to be assigned
  // before this call.
  RefreshUpdateUI();
}

void TikoGame::UpdateAppNoticeVisibility() {
  if (homeUpdateButton != nullptr) {
    bool show = appUpdates != nullptr && appUpdates->Available && shellPage == "home" && !playing && !preparing;
    if (homeUpdateButton->Owner().ActiveSelf() != show) homeUpdateButton->Owner().SetActive(show);
    int w = engine::Screen::Width(), h = engine::Screen::Height();
    // Anchors are recomputed only when the screen size differs from the last one handled.
    if (w != updateLayoutWidth || h != updateLayoutHeight) {
      updateLayoutWidth = w;
      updateLayoutHeight = h;
      engine::Rect safe = engine::Screen::SafeArea();
      // Puts the top edge 0.005 below the safe area, capped at 0.99. A safe area ending at 2300 of
      // 2400 gives about 0.953; one reaching the full height gives 0.995, cut to 0.99, which is
      // the position the button was built with.
      float top = std::min((safe.y + safe.height) / static_cast<float>(std::max(h, 1)) - 0.005f, 0.99f);
      Anchor(*engine::RectTransform::Of(homeUpdateButton->Owner()), 0.12f, top - 0.035f, 0.88f, top);
    }
  }
  // Starting a song takes an open notice away, matching ShowAppUpdate, which refuses to open one
  // then.
  if ((playing || preparing) && updateNotice != nullptr) CloseAppUpdate();
}

void TikoGame::RefreshUpdateUI() {
  // Comes first because it may close the notice and null its pointers, which the checks below then
  // see.
  UpdateAppNoticeVisibility();
  std::string caption = UpdateCaption();
  SetCaption(homeUpdateButton, caption);
  if (updateSettingsStatus) updateSettingsStatus->SetText(caption);
  if (updateNotice == nullptr || appUpdates == nullptr) return;
  const TikoAppUpdates& u = *appUpdates;
  if (updateNoticeTitle != nullptr)
    updateNoticeTitle->SetText(u.Available ? "Dein nächstes Update · " + u.Available->version
                                           : "Deine App bleibt aktuell");
  if (updateNoticeStatus != nullptr) {
    // Runs on each refresh while the status text exists, not just when the card opens.
    appUpdates->AcknowledgeNotice();
    // Bytes are shown in units of 1048576 with a German decimal comma: 52428800 becomes "50,0 MB".
    std::string size =
        u.Available
            ? NumberFormat::German().Format(static_cast<double>(u.Available->bytes) / 1048576.0, "0.0") + " MB · "
            : "";
    std::string text = size + caption +
                       "\n\nDeine Songs, V und Rekorde bleiben erhalten. Android bittet dich am Ende um die "
                       "Bestätigung zur Installation.";
    if (!u.State.message.empty() && u.State.state != "idle") text += "\n" + u.State.message;
    updateNoticeStatus->SetText(text);
  }
  if (updateNoticeAction != nullptr) {
    // While busy the button is disabled and, with an update known, shows the progress caption as
    // its label.
    bool busy = u.State.state == "downloading" || u.State.state == "verifying";
    updateNoticeAction->SetInteractable(!busy);
    std::string label = "Jetzt auf Updates prüfen";
    if (u.State.ready)
      label = "Jetzt installieren";
    else if (u.Available)
      label = u.State.state == "waiting" ? "Jetzt laden · auch über mobile Daten"
              : busy                     ? caption
                                         : "Update jetzt laden";
    SetCaption(updateNoticeAction, label);
  }
}

// An open card is reused: only the first call builds it, later ones just refresh its texts.
void TikoGame::ShowAppUpdate() {
  if (appUpdates == nullptr || playing || preparing) return;
  if (updateNotice == nullptr) {
    engine::RectTransform& root = *engine::RectTransform::Of(canvas->Owner());
    updateNotice = FixedPanel("App update notice", root, {0.005f, 0.01f, 0.015f, 0.92f}, 0, 0, 1, 1);
    // Both layouts are centred: 0.24 + 0.52 + 0.24 and 0.07 + 0.86 + 0.07 each make 1.
    bool wide = IsWide(engine::Screen::Width(), engine::Screen::Height());
    engine::RectTransform* card =
        wide ? FixedPanel("Update card", *updateNotice, panelColor, 0.24f, 0.24f, 0.52f, 0.52f)
             : FixedPanel("Update card", *updateNotice, panelColor, 0.07f, 0.24f, 0.86f, 0.52f);
    FinishPanel(*card, false);
    updateNoticeTitle = Copy("", *card, 40, 0.07f, 0.79f, 0.86f, 0.13f, true, engine::TextAnchor::MiddleLeft);
    updateNoticeStatus = Copy("", *card, 27, 0.07f, 0.34f, 0.86f, 0.43f, false, engine::TextAnchor::UpperLeft);
    updateNoticeStatus->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
    // The action is chosen at press time from the current state, testing ready before Available
    // just as RefreshUpdateUI does for the label. Keep the two orders alike, or the button would
    // do something other than it says.
    updateNoticeAction = ActionButton(
        "", *card,
        [this] {
          if (appUpdates->State.ready)
            appUpdates->Install();
          else if (appUpdates->Available)
            appUpdates->Download(true);
          else
            appUpdates->CheckNow();
          RefreshUpdateUI();
        },
        0.07f, 0.17f, 0.86f, 0.12f, true);
    ActionButton(
        "Später · weiter spielen", *card, [this] { CloseAppUpdate(); }, 0.07f, 0.035f, 0.86f, 0.1f, false);
  }
  RefreshUpdateUI();
}

// The text and button pointers belong to the destroyed card, so they are cleared with it; other
// methods use null to mean that no notice is open. Calling this with none open is harmless.
void TikoGame::CloseAppUpdate() {
  if (updateNotice != nullptr) engine::Object::Destroy(&updateNotice->Owner());
  updateNotice = nullptr;
  updateNoticeTitle = nullptr;
  updateNoticeStatus = nullptr;
  updateNoticeAction = nullptr;
}

}  // namespace tiko
