// The settings page: one scrolling list of numbered cards. Every control writes its profile field,
// applies it to the running service at once and saves through CommitSetting, which puts the old
// value back everywhere when the save fails, so what the player sees is always what is stored.

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "base/Numbers.h"
#include "core/practice/ApproachPolicy.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoPreview.h"
#include "game/platform/TikoAppUpdates.h"
#include "game/platform/TikoHaptics.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"
#include "game/ui/MeshKit.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuAudio.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoSettingsSlider.h"
#include "game/ui/TikoThemeScrollRect.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// A tap on a choice or toggle passes through two layers: StudioChoices and StudioToggle draw the
// control, SettingChoices and SettingToggle add saving and undo. They talk through keptChoice,
// which a failed save sets to the value that stays, so that the drawing layer paints that and not
// the tapped one. Sliders apply each movement but save only when their Commit is called. Cards are
// built from unit heights turned into fractions, and the handlers keep pointers to their controls,
// which are valid only until the page is cleared.
constexpr const char* kNotSaved = "Nicht gespeichert · deine bisherige Einstellung bleibt aktiv.";
// In seconds, in the order of the buttons Schnell, Standard and Ruhig; the button index is used
// directly as the index here.
constexpr std::array<float, 3> kApproaches{1.45f, 1.75f, 2.15f};

// Reads the height a row was given for the list, since the finished layout size may not exist yet
// while the page is being built. Without a layout element the result is 0, which StudioLine
// catches.
float PreferredHeight(RectTransform& rect) {
  auto* layout = rect.Owner().GetComponent<engine::LayoutElement>();
  return layout == nullptr ? 0 : layout->preferredHeight;
}

engine::Text* ButtonCaption(engine::Button& button) { return button.Owner().GetComponentInChildren<engine::Text>(); }

// Paints a plate as on (brass, ink text) or off (inset, cream text).
void PaintPlate(engine::Button& button, bool on, engine::Color ink, engine::Color cream) {
  if (auto* image = button.Owner().GetComponent<engine::Image>())
    image->SetColor(on ? TikoMenuDesign::Brass : TikoMenuDesign::Inset);
  if (engine::Text* text = ButtonCaption(button)) text->SetColor(on ? ink : cream);
}

}  // namespace

// Rounds to whole milliseconds before looking at the sign, so an offset of -0.0004 reads "0 ms"
// and not "-0 ms". 0.01 gives "+10 ms"; a minus sign comes from the number itself.
std::string TikoGame::OffsetLabel() const {
  double milliseconds = RoundHalfEven(static_cast<double>(profile->offset) * 1000, 0);
  if (milliseconds == 0) return "0 ms";
  return (milliseconds > 0 ? "+" : "") + std::to_string(static_cast<int>(milliseconds)) + " ms";
}

// Steps through 0, 0.25, 0.5, 0.75 and 1, then back to 0. The thresholds lie between the steps, so
// values in between also move on: 0.4 goes to 0.75. The test for full volume comes first because
// the last line would otherwise hold it at 1.
float TikoGame::StepVolume(float value) {
  if (value > 0.99f) return 0;
  if (value < 0.01f) return 0.25f;
  if (value < 0.3f) return 0.5f;
  if (value < 0.55f) return 0.75f;
  return 1;
}

// The new value must already be in the profile, as this only stores it. If saving throws, restore
// has to put back both the profile field and the running service, and it runs before the message
// appears. Callers use the result to decide whether the new value becomes their next fallback.
bool TikoGame::CommitSetting(const std::function<void()>& restore) {
  try {
    profile->Save();
    settingsMessage.clear();
    ShowSettingsMessage();
    return true;
  } catch (const std::exception& error) {
    LogWarning(std::string("Einstellungen nicht gespeichert: ") + error.what());
    if (restore) restore();
    settingsMessage = kNotSaved;
    ShowSettingsMessage();
    return false;
  }
}

// Finds the status line by its object name, so it can be called from any page: without a menu or
// such a line nothing happens, and settingsMessage keeps the text. Renaming the panel in
// BuildStudioSettings would silence every message.
void TikoGame::ShowSettingsMessage() {
  RectTransform* status = menu == nullptr ? nullptr : NamedRect(*menu, "Settings status");
  engine::Text* text = status == nullptr ? nullptr : status->Owner().GetComponentInChildren<engine::Text>();
  if (text == nullptr) return;
  // On the settings page the status takes the place of the introduction's last line.
  bool intro = shellPage == "settings" && settingsMessage.empty();
  text->SetText(intro ? "Ton, Bühne und Komfort – so, wie es zu dir passt." : settingsMessage);
}

// The header uses fixed units from the top edge, converted by the card's height so that it looks
// the same on every card. The title takes units 33 to 85 and the hairline 94 to 95, so content
// should start at about 100.
RectTransform* TikoGame::StudioCard(RectTransform& list, const std::string& name, const std::string& number,
                                    float height) {
  RectTransform* card = Row(list, name, height);
  DressMenuSurface(*card, false);
  float top = 1 - 85 / height, box = 52 / height;
  Copy(number, *card, 24, 0.055f, top, 0.08f, box, true, TextAnchor::MiddleLeft)->SetColor(gold);
  Copy(name, *card, 34, 0.15f, top, 0.8f, box, true, TextAnchor::MiddleLeft);
  RectTransform* hairline = FixedPanel("Settings section hairline", *card, TikoMenuDesign::Hairline, 0.055f,
                                       1 - 95 / height, 0.89f, 1 / height);
  if (auto* image = hairline->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
  return card;
}

// top and height are units measured downwards from the card's upper edge, while anchors count
// upwards from the bottom. For top 100 and height 165 in a card of 685, the lower edge is 1 -
// 265/685, about 0.61, and the height about 0.24. A line reaching past the card's height would
// stick out below it.
RectTransform* TikoGame::StudioLine(RectTransform& card, const std::string& name, float top, float height) {
  // A card without a preferred height counts as 1, which avoids a division by zero.
  float cardHeight = std::max(PreferredHeight(card), 1.0f);
  return FixedPanel(name, card, {0, 0, 0, 0}, 0.055f, 1 - (top + height) / cardHeight, 0.89f, height / cardHeight);
}

engine::Text* TikoGame::StudioLabel(RectTransform& row, const std::string& text, float width) {
  return Copy(text, row, 27, 0, 0.55f, width, 0.45f, true, TextAnchor::MiddleLeft);
}

// Draws one plate per label and reports taps by index. Exactly one plate is marked if selected is
// a valid index, otherwise none. The buttons are named by the row name and their index, such as
// "Haptics 2", and other code looks them up by that name.
std::vector<engine::Button*> TikoGame::StudioChoices(RectTransform& row, const std::string& name,
                                                     const std::vector<std::string>& labels, int selected,
                                                     const std::function<void(int)>& choose) {
  // Shared, because the click handlers are created while these lists are still being filled and
  // are needed long after this method has returned.
  auto buttons = std::make_shared<std::vector<engine::Button*>>();
  auto checks = std::make_shared<std::vector<TikoGlyph*>>();
  auto mark = [this, buttons, checks](int k) {
    for (std::size_t i = 0; i < buttons->size(); ++i) {
      PaintPlate(*(*buttons)[i], static_cast<int>(i) == k, ink, cream);
      (*checks)[i]->Owner().SetActive(static_cast<int>(i) == k);
    }
  };
  // Each plate takes an equal share of the width less a gap of 0.018: with three labels, the
  // second starts at 0.333 and is about 0.315 wide.
  float n = static_cast<float>(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    int index = static_cast<int>(i);
    engine::Button* button = ActionButton(
        labels[i], row,
        [this, choose, mark, index] {
          // Cleared before the call so that a leftover from another control cannot decide, and
          // again after it. If choose leaves it empty the tapped index is marked, otherwise the
          // index it names.
          keptChoice.reset();
          choose(index);
          mark(keptChoice.value_or(index));
          keptChoice.reset();
        },
        index / n, 0.02f, 1 / n - 0.018f, 0.48f, false);
    button->Owner().SetName(name + " " + std::to_string(index));
    engine::Text* caption = ButtonCaption(*button);
    caption->SetBestFit(true, 20, 25);
    Anchor(*RectTransform::Of(caption->Owner()), 0.105f, 0.06f, 0.97f, 0.94f);
    TikoGlyph* check = Glyph("check", *RectTransform::Of(button->Owner()), ink, 0.027f, 0.31f, 0.06f, 0.38f);
    buttons->push_back(button);
    checks->push_back(check);
  }
  mark(selected);
  return *buttons;
}

// The state lives in a shared flag that the handler flips before it calls changed. If changed
// leaves a value in keptChoice, that value wins, so the caption goes back to the old state without
// a second call.
void TikoGame::StudioToggle(RectTransform& row, const std::string& name, bool initial,
                            const std::function<void(bool)>& changed) {
  StudioLabel(row, name, 0.7f);
  // plate starts out null and is filled by the ActionButton call below. paint reads it only when
  // it runs, which is why the first paint comes at the very end.
  auto on = std::make_shared<bool>(initial);
  auto plate = std::make_shared<engine::Button*>(nullptr);
  auto paint = [this, on, plate] {
    PaintPlate(**plate, *on, ink, cream);
    ButtonCaption(**plate)->SetText(*on ? "Ein  ●" : "Aus  ○");
  };
  *plate = ActionButton(
      "", row,
      [this, on, changed, paint] {
        keptChoice.reset();
        *on = !*on;
        changed(*on);
        if (keptChoice) *on = *keptChoice != 0;
        keptChoice.reset();
        paint();
      },
      0.765f, 0.14f, 0.235f, 0.76f, false);
  (*plate)->Owner().SetName(name + " toggle");
  ButtonCaption(**plate)->SetFont(bold);
  ButtonCaption(**plate)->SetFontSize(25);
  FinishPanel(*RectTransform::Of((*plate)->Owner()), false);
  paint();
}

// changed is called for every movement and should apply the value without saving it. Storing is
// left to Commit, so a drag does not write the profile at each step.
void TikoGame::StudioSlider(RectTransform& row, const std::string& name, float initial,
                            std::function<void(float)> changed) {
  StudioLabel(row, name, 0.75f);
  engine::Text* percent = Copy("", row, 27, 0.76f, 0.55f, 0.24f, 0.45f, true, TextAnchor::MiddleRight);
  percent->SetColor(gold);
  RectTransform* area = FixedPanel(name + " slider", row, {0, 0, 0, 0}, 0, 0.03f, 1, 0.49f);
  FixedPanel("Track", *area, TikoMenuDesign::Hairline, 0.025f, 0.44f, 0.95f, 0.12f);
  // Track, fill area and handle area have the same side margins, so the end of the fill and the
  // middle of the handle describe the same value.
  RectTransform* fillArea = FixedPanel("Fill area", *area, {0, 0, 0, 0}, 0.025f, 0.44f, 0.95f, 0.12f);
  RectTransform* fill = FixedPanel("Gold fill", *fillArea, gold, 0, 0, 1, 1);
  RectTransform* handleArea = FixedPanel("Handle area", *area, {0, 0, 0, 0}, 0.025f, 0, 0.95f, 1);
  RectTransform* handle = FixedPanel("Gold handle", *handleArea, gold, 0, 0.24f, 0, 0.52f);
  // The handle has no width from its anchors, so it gets a fixed 30 units that do not depend on
  // the width of the row.
  handle->SetSizeDelta({30, handle->SizeDelta().y});
  FinishPanel(*handle, false);
  auto* slider = area->Owner().AddComponent<TikoSettingsSlider>();
  slider->fillRect = fill;
  slider->handleRect = handle;
  slider->SetTargetGraphic(handle->Owner().GetComponent<engine::Image>());
  slider->SetRange(0, 1);
  // Set without notification and before the subscription below, so opening the page neither
  // applies the value nor marks the slider as changed.
  slider->SetValueWithoutNotify(initial);
  auto show = [percent](float value) {
    // Halves go to the even neighbour: 0.125 shows 12 % and 0.375 shows 38 %.
    percent->SetText(std::to_string(static_cast<int>(RoundHalfEven(value * 100.0, 0))) + " %");
  };
  show(initial);
  // The value the gesture started from: what a failed save puts back.
  auto committed = std::make_shared<float>(initial);
  slider->onValueChanged.Subscribe([slider, changed, show](float value) {
    show(value);
    changed(value);
    // Marks a value that has been applied but not yet stored.
    slider->Dirty = true;
  });
  slider->Commit = [this, slider, changed, show, committed] {
    float reached = slider->Value();
    // A failed save applies the old value to the service, moves the handle back without
    // notification and corrects the percentage. The silent setter matters: a notifying one would
    // call changed again and mark the slider dirty.
    if (CommitSetting([&] {
          changed(*committed);
          slider->SetValueWithoutNotify(*committed);
          show(*committed);
        }))
      *committed = reached;
  };
}

// Builds the whole page from the profile as it is now, so it also serves to refresh it. The
// preview is stopped first; switching previews on in the sound card can start it again. Links to
// other pages simply open them, and coming back builds this page anew.
void TikoGame::BuildStudioSettings() {
  if (songPreview != nullptr) songPreview->Stop(false);
  RectTransform* page = Shell("Einstellungen", "settings", false);
  if (page == nullptr) return;
  RectTransform* intro = FixedPanel("Settings introduction", *page, TikoMenuDesign::Inset, 0, 0.742f, 1, 0.128f);
  DressMenuSurface(*intro, true);
  MenuKicker("DEIN SOUND · DEIN SPIELGEFÜHL", *intro, 0.05f, 0.7f, 0.9f, 0.2f);
  Copy("Richte deinen Flow ein.", *intro, 40, 0.05f, 0.34f, 0.9f, 0.3f, true, TextAnchor::MiddleLeft);
  RectTransform* status = FixedPanel("Settings status", *intro, {0, 0, 0, 0}, 0.05f, 0.08f, 0.9f, 0.2f);
  Copy("", *status, 24, 0, 0, 1, 1, false, TextAnchor::MiddleLeft)->SetColor(muted);
  // Needs the status panel just created and the page name set by Shell. It shows either the
  // introduction or an error that was kept through a rebuild.
  ShowSettingsMessage();
  RectTransform& list = *Scroller(*page, 0.105f, 0.725f);
  BuildSoundCard(list);
  BuildStageSoundCard(list);
  BuildFeelCard(list);
  BuildGraphicsCard(list);
  BuildBrandingCard(list);
  BuildSaveCard(list);
  BuildUpdateSettings(list);
  BuildStudioLinks(list);
  ActionButton(
      "Zurück zum Spielen", *page,
      [this] {
        // Gives the preview its stored settings again before going home, since it was stopped when
        // this page opened.
        if (songPreview != nullptr) songPreview->Configure(profile->previews, profile->previewVolume);
        MainMenu();
      },
      0, 0.025f, 1, 0.065f, true);
}

}  // namespace tiko

namespace tiko {

using engine::RectTransform;
using engine::TextAnchor;

// Adds saving and undo to StudioChoices. Suppose 1 is stored and 2 is tapped: apply(2) runs, and
// if the save fails apply(1) follows, keptChoice becomes 1 and held stays at 1. apply must
// therefore set the complete effect of an index and work in both directions.
void TikoGame::SettingChoices(RectTransform& row, const std::string& name, const std::vector<std::string>& labels,
                              int selected, std::function<void(int)> apply) {
  auto held = std::make_shared<int>(selected);
  StudioChoices(row, name, labels, selected, [this, held, apply](int i) {
    int before = *held;
    apply(i);
    if (CommitSetting([&] {
          apply(before);
          keptChoice = before;
        }))
      *held = i;
  });
}

// The old state of a toggle is the opposite of the new one, so nothing has to be remembered. If
// switching on cannot be saved, apply(false) runs and keptChoice 0 turns the plate back to "Aus".
void TikoGame::SettingToggle(RectTransform& row, const std::string& name, bool initial,
                             std::function<void(bool)> apply) {
  StudioToggle(row, name, initial, [this, apply](bool on) {
    apply(on);
    CommitSetting([&] {
      apply(!on);
      keptChoice = on ? 0 : 1;
    });
  });
}

// delta is in seconds, so 0.01 means 10 ms. The old offset is read before the change and goes back
// through UseOffset as well, so a failed save takes the same path as the step itself.
void TikoGame::StepOffset(double delta) {
  float before = profile->offset;
  UseOffset(static_cast<double>(profile->offset) + delta);
  CommitSetting([&] { UseOffset(before); });
}

// The rows lie at fixed units within the card's 685: 100 to 265, 293 to 433, 450 to 525 and 535 to
// 660. A further row needs a larger card height, not just a new line.
void TikoGame::BuildSoundCard(RectTransform& list) {
  RectTransform& card = *StudioCard(list, "Ton & Bluetooth-Abgleich", "01", 685);
  RectTransform& offset = *StudioLine(card, "Audio offset", 100, 165);
  StudioLabel(offset, "Audio-Abgleich", 0.7f);
  engine::Text* value = Copy(OffsetLabel(), offset, 35, 0.72f, 0.57f, 0.28f, 0.42f, true, TextAnchor::MiddleRight);
  value->SetColor(gold);
  for (auto [label, object, x, delta] :
       {std::tuple{"−10 ms", "Offset minus", 0.0f, -0.01}, std::tuple{"+10 ms", "Offset plus", 0.265f, 0.01}}) {
    ActionButton(
        label, offset,
        [this, value, step = delta] {
          StepOffset(step);
          // The label is read back from the profile after the step, so a failed save shows the
          // restored offset.
          value->SetText(OffsetLabel());
        },
        x, 0, 0.245f, 0.45f, false)
        ->Owner()
        .SetName(object);
  }
  engine::Button* guided = ActionButton(
      "Geführter Audio-Abgleich starten", offset, [this] { StartGuidedCalibration(); }, 0.53f, 0, 0.47f, 0.45f, true);
  guided->Owner().SetName("Guided audio calibration");
  ButtonCaption(*guided)->SetBestFit(true, 19, 23);
  StudioSlider(*StudioLine(card, "Music volume", 293, 140), "Musiklautstärke", profile->volume, [this](float v) {
    profile->volume = v;
    if (audioClock != nullptr) audioClock->MasterGain = v;
    // This slider and the one for applause both write the product of the two volumes, so the order
    // in which they are moved makes no difference.
    if (celebration != nullptr) celebration->Gain = v * profile->cueVolume;
  });
  SettingToggle(*StudioLine(card, "Previews", 450, 75), "Hörproben im Menü", profile->previews, [this](bool on) {
    profile->previews = on;
    if (songPreview != nullptr) songPreview->Configure(on, profile->previewVolume);
    // This also runs when a failed save undoes switching off, so the preview then plays again.
    if (on) PlaySelectedPreview();
  });
  StudioSlider(*StudioLine(card, "Preview volume", 535, 125), "Hörproben-Lautstärke", profile->previewVolume,
               [this](float v) {
                 profile->previewVolume = v;
                 if (songPreview != nullptr) songPreview->Configure(profile->previews, v);
               });
}

// The click row is built in two steps: SettingChoices applies and stores the choice, then a second
// handler on the same buttons plays the result.
void TikoGame::BuildStageSoundCard(RectTransform& list) {
  RectTransform& card = *StudioCard(list, "Bühnenklänge", "♫", 430);
  StudioSlider(*StudioLine(card, "Action sound volume", 100, 145), "Applaus & Belohnungen", profile->cueVolume,
               [this](float v) {
                 profile->cueVolume = v;
                 if (celebration != nullptr) celebration->Gain = profile->volume * v;
               });
  RectTransform& clicks = *StudioLine(card, "Menu clicks", 260, 145);
  StudioLabel(clicks, "Menü-Klicks · nie während eines Songs", 1);
  SettingChoices(clicks, "Menu clicks", {"Normal", "Leise", "Aus"}, profile->menuClicks, [this](int i) {
    profile->menuClicks = i;
    if (menuAudio != nullptr) menuAudio->Gain = MenuClickGain();
  });
  // The click at the new gain is the confirmation; the buttons make no click of their own, so the
  // click throttle cannot swallow it.
  for (int i = 0; i < 3; ++i) {
    // Relies on the names given by StudioChoices, the row name and an index from 0. The result is
    // used without a test, so a changed name or a count that does not fit the labels would fail
    // while the page is being built.
    clicks.Owner()
        .FindDeep("Menu clicks " + std::to_string(i))
        ->GetComponent<engine::Button>()
        ->onClick.Subscribe([this] {
          if (menuAudio != nullptr && menuAudio->Gain > 0) menuAudio->Play("tap");
        });
  }
}

// Collects the settings that take effect on the stage. The run rule has no running service here
// and is only stored in the profile; approach and lyrics are also passed on, if their components
// exist.
void TikoGame::BuildFeelCard(RectTransform& list) {
  RectTransform& card = *StudioCard(list, "Spielgefühl & Bühne", "02", 945);
  RectTransform& themes = *StudioLine(card, "Stage themes", 100, 180);
  StudioLabel(themes, "Dein Bühnen-Design", 1);
  engine::Button* open = ActionButton(
      "3D-Studio & Live-Vorschau öffnen  ›", themes, [this] { OpenStageSettings(); }, 0, 0.02f, 1, 0.55f, false);
  open->Owner().SetName("Open stage 3D preview");
  ButtonCaption(*open)->SetFontSize(26);
  RectTransform& approach = *StudioLine(card, "Note approach", 310, 145);
  StudioLabel(approach, "Notengeschwindigkeit", 1);
  // The stage's current value takes precedence over the profile's. Anything that equals neither
  // the first nor the last entry of kApproaches is marked as Standard, so one button is always
  // lit.
  double current = ApproachPolicy::Normalize(stage != nullptr ? stage->ApproachSeconds : profile->approach);
  int marked = current == kApproaches[0] ? 0 : current == kApproaches[2] ? 2 : 1;
  SettingChoices(approach, "Approach", {"Schnell", "Standard", "Ruhig"}, marked, [this](int i) {
    profile->approach = kApproaches[static_cast<std::size_t>(i)];
    if (stage != nullptr) stage->ApproachSeconds = profile->approach;
  });
  RectTransform& haptic = *StudioLine(card, "Haptics", 480, 145);
  StudioLabel(haptic, "Vibration / Haptik", 1);
  // Two fields share one row: button 0 means off, buttons 1 and 2 mean on with style 0 or 1. A
  // stored style 1 therefore lights button 2, and tapping it stores style 1 again.
  SettingChoices(haptic, "Haptics", {"Aus", "Dezent", "Deutlich"}, profile->haptics ? profile->hapticStyle + 1 : 0,
                 [this](int i) {
                   profile->haptics = i > 0;
                   profile->hapticStyle = std::max(0, i - 1);
                 });
  for (int i = 0; i < 3; ++i)
    haptic.Owner().FindDeep("Haptics " + std::to_string(i))->GetComponent<engine::Button>()->onClick.Subscribe([this] {
      // Reads the profile when tapped and not when built, so the sample follows the setting in
      // force at that moment.
      if (haptics != nullptr) haptics->Play(profile->haptics, profile->hapticStyle, false);
    });
  RectTransform& rule = *StudioLine(card, "Run rule", 655, 145);
  StudioLabel(rule, "Deine Spielregel", 1);
  SettingChoices(rule, "Run rule", {"K.O. · mit V-Rettung", "Freier Durchlauf"}, profile->freeRun ? 1 : 0,
                 [this](int i) { profile->freeRun = i == 1; });
  SettingToggle(*StudioLine(card, "Stage lyrics", 825, 85), "Live-Songtext auf der Bühne", profile->stageLyrics,
                [this](bool on) {
                  profile->stageLyrics = on;
                  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->Enabled = on;
                });
}

// Frame limit and quality are passed to the performance service at once if it exists. The FPS
// display is only written to the profile, and reduced effects go to the profile and the stage.
void TikoGame::BuildGraphicsCard(RectTransform& list) {
  RectTransform& card = *StudioCard(list, "Grafik & Spielhilfe", "03", 845);
  RectTransform& frames = *StudioLine(card, "Framerate", 100, 145);
  StudioLabel(frames, "Bildratenziel", 1);
  // The numbering runs against the flag: button 0 means the limit is on, button 1 that it is off.
  SettingChoices(frames, "Frame limit", {"60 FPS", "Bis 120 FPS (Auto)"}, profile->limitTo60 ? 0 : 1, [this](int i) {
    profile->limitTo60 = i == 0;
    if (performance != nullptr) performance->SetFrameLimit(profile->limitTo60);
  });
  RectTransform& quality = *StudioLine(card, "Graphics quality", 270, 145);
  StudioLabel(quality, "Grafikqualität", 1);
  // A stored quality outside 0 to 2 is clamped for the marking only, so some button is lit; the
  // profile keeps its value until the player chooses.
  SettingChoices(quality, "Quality", {"Auto", "Stabil", "Hoch"}, std::clamp(profile->graphicsQuality, 0, 2),
                 [this](int i) {
                   profile->graphicsQuality = i;
                   if (performance != nullptr) performance->SetQuality(i);
                 });
  SettingToggle(*StudioLine(card, "FPS display", 440, 80), "FPS-Anzeige", profile->showPerformance,
                [this](bool on) { profile->showPerformance = on; });
  SettingToggle(*StudioLine(card, "Reduced effects", 545, 80), "Effekte reduzieren", profile->reducedEffects,
                [this](bool on) {
                  profile->reducedEffects = on;
                  if (stage != nullptr) stage->ReducedEffects = on;
                });
  ActionButton(
      "Spielprinzip & Gesten ansehen", *StudioLine(card, "Game help", 655, 75), [this] { OpenHelp("settings"); }, 0, 0,
      1, 1, false);
  ActionButton(
      "Bildzeiten & Messbericht", *StudioLine(card, "Performance report", 750, 65), [this] { GraphicsSettings(); }, 0,
      0, 1, 1, false);
}

// Only "gosk" lights the second button, so an empty or unknown name counts as the first.
// TikoBranding is told as well as the profile, since the titles are taken from there.
void TikoGame::BuildBrandingCard(RectTransform& list) {
  RectTransform& card = *StudioCard(list, "Design & Name", "04", 280);
  RectTransform& row = *StudioLine(card, "Game branding", 100, 145);
  StudioLabel(row, "Dein Spieltitel", 1);
  SettingChoices(row, "Branding", {"OSTRABEL ZELM", "OSTRABEL GOSK"}, profile->branding == "gosk" ? 1 : 0,
                 [this](int i) {
                   profile->branding = i == 1 ? "gosk" : "zelm";
                   TikoBranding::Select(profile->branding);
                 });
}

void TikoGame::BuildSaveCard(RectTransform& list) {
  RectTransform& card = *StudioCard(list, "Spielstand & Offline-Songs", "05", 470);
  ActionButton(
      "Spielstand sichern & übertragen", *StudioLine(card, "Save transfer", 110, 90), [this] { SaveTransferScreen(); },
      0, 0, 1, 1, false);
  ActionButton(
      "Offline-Songs & Speicher verwalten", *StudioLine(card, "Manage offline songs", 225, 90),
      [this] { StorageScreen(); }, 0, 0, 1, 1, false);
  // Consent is a number: only 1 shows as on, and switching off stores 2. A value that is neither,
  // such as 0, therefore also looks switched off without being a stored refusal.
  SettingToggle(*StudioLine(card, "Play statistics", 340, 80), "Anonyme Spielmessung", profile->statsConsent == 1,
                [this](bool on) { profile->statsConsent = on ? 1 : 2; });
}

// The status text is kept in a member so that it can be changed while the page is open.
// RefreshUpdateUI comes last, when that text already exists.
void TikoGame::BuildUpdateSettings(RectTransform& list) {
  RectTransform& card = *StudioCard(list, "App & automatische Updates", "06", 465);
  SettingToggle(*StudioLine(card, "Automatic app updates", 100, 90), "Updates automatisch im WLAN laden",
                profile->autoUpdateDownload, [this](bool on) {
                  profile->autoUpdateDownload = on;
                  if (appUpdates != nullptr) appUpdates->SetAutomatic(on);
                });
  updateSettingsStatus = Copy(UpdateCaption(), *StudioLine(card, "App update status", 205, 90), 24, 0, 0, 1, 1, false,
                              TextAnchor::MiddleLeft);
  ActionButton(
      "App-Update ansehen & prüfen", *StudioLine(card, "Open app update", 315, 85),
      [this] {
        ShowAppUpdate();
        // updateNotice is tested after ShowAppUpdate, so the check starts only if a notice exists
        // by then.
        if (appUpdates != nullptr && updateNotice != nullptr) appUpdates->CheckNow();
      },
      0, 0, 1, 1, false);
  RefreshUpdateUI();
}

// The row grows from 110 to 210 units when an update is known, and the first link moves up to make
// room for the second. Whether there is an update is decided when the page is built; the address
// is read only on the tap.
void TikoGame::BuildStudioLinks(RectTransform& list) {
  bool update = HasAppUpdate();
  RectTransform& row = *Row(list, "Studio links", update ? 210 : 110);
  ActionButton(
      "Konzert & Studio · Klangquellen", row, [this] { SoundCredits(); }, 0.04f, update ? 0.55f : 0.12f, 0.92f,
      update ? 0.34f : 0.76f, false);
  if (!update) return;
  ActionButton(
      "Neue App-Version " + latestVersion + " öffnen", row, [this] { engine::App::Current()->OpenUrl(updateUrl); },
      0.04f, 0.08f, 0.92f, 0.34f, true);
}

// Flips the stored preference outside the settings page. Nothing is put back if saving fails, so
// the new value still holds for the running app. Configure comes before starting or stopping, so
// the preview already knows the new preference.
void TikoGame::TogglePreview() {
  profile->previews = !profile->previews;
  SaveSettings();
  if (songPreview != nullptr) songPreview->Configure(profile->previews, profile->previewVolume);
  if (!profile->previews && songPreview != nullptr) songPreview->Stop(false);
  if (profile->previews) PlaySelectedPreview();
  // Gives an answer at once; UpdateShell overwrites it on its next run with what the preview is
  // really doing.
  if (previewLabel != nullptr) previewLabel->SetText(profile->previews ? "Hörprobe lädt …" : "Hörprobe an");
}

// Steps the offset and then rebuilds the settings page, which reads the new label from the
// profile. An open settings page is thrown away in the process, so pointers to its controls must
// not be used afterwards.
void TikoGame::ChangeOffset(double delta) {
  StepOffset(delta);
  BuildStudioSettings();
}

// Builds a sideways strip of the designs the player's level has unlocked. shellScroll is handed
// over as the parent scroll, so the page's list must exist before this row is filled.
void TikoGame::StudioThemes(engine::RectTransform& row) {
  StudioLabel(row, "Dein Bühnen-Design", 0.75f);
  engine::RectTransform* strip = FixedPanel("Unlocked stage designs", row, {0, 0, 0, 0}, 0, 0, 1, 0.55f);
  strip->Owner().AddComponent<engine::RectClip>();
  auto* scroll = strip->Owner().AddComponent<TikoThemeScrollRect>();
  scroll->ParentScroll = shellScroll;
  scroll->horizontal = true;
  scroll->vertical = false;
  scroll->viewport = strip;
  scroll->movementType = engine::MovementType::Clamped;
  scroll->decelerationRate = 0.12f;
  std::vector<const StageTheme*> open;
  // The pointers lead into the static list of themes and are used only during this method; the
  // buttons keep copies of the ids.
  for (const StageTheme& theme : TikoStageThemes::All())
    if (theme.Level <= profile->Level()) open.push_back(&theme);
  engine::RectTransform* cards =
      engine::RectTransform::Of(*engine::Object::Create("Stage design cards", &strip->Owner()));
  cards->SetAnchors({0, 0}, {0, 1});
  cards->SetPivot({0, 0.5f});
  // Each card takes 290 units: 274 for the button and 16 as a gap. The three places that use these
  // numbers have to agree, or the strip ends too early or too late.
  cards->SetSizeDelta({290.0f * static_cast<float>(open.size()), 0});
  cards->SetAnchoredPosition({0, 0});
  scroll->content = cards;
  int current = -1;
  for (std::size_t i = 0; i < open.size(); ++i) {
    const StageTheme& theme = *open[i];
    if (theme.Id == profile->stageTheme) current = static_cast<int>(i);
    engine::Button* button = ActionButton(
        theme.Name, *cards,
        [this, id = theme.Id, cards] {
          // Read when tapped, so after several changes a failed save returns to the design chosen
          // last and not to the one from when the row was built.
          std::string before = profile->stageTheme;
          profile->stageTheme = id;
          if (stage != nullptr) stage->SetTheme(id);
          CommitSetting([&] {
            profile->stageTheme = before;
            if (stage != nullptr) stage->SetTheme(before);
          });
          // Paints after the commit and looks at the profile, so success and failure need no
          // separate handling.
          PaintStudioThemes(*cards);
        },
        0, 0, 0, 0, false);
    // PaintStudioThemes finds the button by this name; both sides must form it in the same way.
    button->Owner().SetName("Stage theme " + theme.Id);
    engine::RectTransform& rect = *engine::RectTransform::Of(button->Owner());
    rect.SetAnchors({0, 0.06f}, {0, 0.94f});
    rect.SetPivot({0, 0.5f});
    rect.SetSizeDelta({274, 0});
    rect.SetAnchoredPosition({290.0f * static_cast<float>(i), 0});
    engine::Text* caption = ButtonCaption(*button);
    caption->SetBestFit(true, 21, 24);
    Anchor(*engine::RectTransform::Of(caption->Owner()), 0.11f, 0.05f, 0.96f, 0.95f);
    Rgba tone = theme.Tone();
    Glyph("medal-dot", rect, {tone.r, tone.g, tone.b, tone.a}, 0.025f, 0.25f, 0.06f, 0.5f);
  }
  PaintStudioThemes(*cards);
  // The scroll position is a fraction of the overflow, so the sizes have to be settled before it
  // is set.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*strip);
  // Brings the chosen design into view: the third of five gives 2/4, or 0.5. A single card would
  // divide by zero, and a chosen design missing from the strip leaves current at -1; both start at
  // the left.
  float position = open.size() < 2 || current < 0 ? 0 : static_cast<float>(current) / (open.size() - 1);
  scroll->SetHorizontalNormalizedPosition(std::clamp(position, 0.0f, 1.0f));
}

// Repaints every card from profile->stageTheme, so it can be called at any time and also clears
// the previous choice.
void TikoGame::PaintStudioThemes(engine::RectTransform& cards) {
  // The edge of the chosen design takes its colour; the others share one quiet edge.
  constexpr engine::Color kQuietEdge{0.5f, 0.6f, 0.65f, 0.25f};
  for (const StageTheme& theme : TikoStageThemes::All()) {
    engine::Object* button = cards.Owner().FindDeep("Stage theme " + theme.Id);
    auto* image = button == nullptr ? nullptr : button->GetComponent<engine::Image>();
    // The loop covers all themes, including locked ones, for which the strip has no button.
    if (image == nullptr) continue;
    Rgba tone = theme.Tone();
    engine::Color toneColor{tone.r, tone.g, tone.b, tone.a};
    bool chosen = theme.Id == profile->stageTheme;
    // The chosen card mixes the theme's tone into the dark ink by 0.32 and is made fully opaque,
    // whatever alpha the tone brings.
    image->SetColor(chosen ? mesh::WithAlpha(mesh::Towards(ink, toneColor, 0.32f), 1) : panelColor);
    for (auto* edge : button->GetComponentsInChildren<TikoPanelFinish>(true)) {
      edge->judgementFrame = true;
      edge->SetColor(chosen ? toneColor : kQuietEdge);
      // Comes after the frame flag and colour have been set, so the edge is rebuilt with both new
      // values.
      edge->Rebuild();
    }
  }
}

}  // namespace tiko
