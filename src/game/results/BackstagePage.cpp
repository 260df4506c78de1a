// The backstage studio page: its frame, the tabs, the notice line and the lists of the style and
// encore tabs, and the way in and out.

#include "engine/assets/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoListeningRooms.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// The index is the tab number used throughout the studio: 0 to 2 are plain style lists, 3 is
// Encore, 4 the stages and 5 the rooms. Moving a caption means changing those number checks too.
// The captions also become part of the tab buttons' object names.
constexpr const char* kTabCaptions[] = {"Kacheln", "Pads", "Glow & Licht", "Encore", "Bühnen", "Laden"};

// Drops the source's alpha, so theme tones are drawn opaque.
engine::Color ToColor(const Rgba& c) { return {c.r, c.g, c.b, 1}; }

// Callers use the result without a check, so the button passed in must have a Text among its
// children.
engine::Text* CaptionOf(engine::Button& button) { return button.Owner().GetComponentInChildren<engine::Text>(true); }

// The window is titled by the stage theme on the stage tab and while a theme previewed from
// elsewhere is on the stage (the room tab shows a room instead).
bool TitlesTheme(std::int32_t tab, const std::string& previewed) {
  // A theme can be previewed from the boss rows of the Encore tab, which keeps tab 3 open. With a
  // preview running, tab 3 gives true and tab 5 false; without one, only tab 4 gives true.
  return tab == 4 || (tab != 5 && !previewed.empty());
}

}  // namespace

// ---- Way in and out ----

void TikoGame::OpenBackstage() {
  if (playing || preparing) return;
  // The origin is recorded only on the way in. If the studio is already showing, shellPage is
  // "backstage", and storing that would lose the page CloseBackstage has to return to.
  if (!BackstageOpen()) backstageOrigin = shellPage;
  BackstageScreen();
}

void TikoGame::OpenStageSettings() {
  // The tab is set before opening, because BackstageScreen builds its list from backstageTab.
  backstageTab = 4;
  OpenBackstage();
}

bool TikoGame::BackstageOpen() const { return shellPage == "backstage"; }

bool TikoGame::BackstageFromResult() const {
  // The studio can be reached from the result directly or by way of the wallet. In the second case
  // the wallet's own origin decides.
  return backstageOrigin == "result" || (backstageOrigin == "wallet" && WalletFromResult());
}

// The studio opened from the wallet goes back to the wallet, whose own origin still holds.
void TikoGame::CloseBackstage() {
  // The demo, the theme preview and the mask are ended before ApplyBackstage and before any other
  // page is built, so none of them carries over into the page that follows.
  studioTest = false;
  previewedStageTheme.clear();
  RestoreStudioMask();
  ApplyBackstage();
  // Must come before the result check: with the chain result, wallet, studio, BackstageFromResult
  // is true as well, and the wallet would be skipped on the way back.
  if (backstageOrigin == "wallet") return WalletScreen();
  if (BackstageFromResult()) {
    if (stage != nullptr) stage->SetVisible(false);
    return ResultScreen();
  }
  if (backstageOrigin == "progress") return ProgressScreen();
  if (backstageOrigin == "collection") return Collection();
  // Origins not named above, including the main menu itself, end here.
  MainMenu();
}

// ---- The page ----

void TikoGame::BackstageScreen() {
  if (playing || preparing) return;
  // With a result waiting behind the studio, StopGameplay is not called; only the demo and its
  // mask are ended. studioTest may be set again further down.
  if (BackstageFromResult()) {
    RestoreStudioMask();
    studioTest = false;
  } else {
    StopGameplay();
  }
  // The second argument is the page name that BackstageOpen compares with shellPage, so the two
  // strings must stay the same.
  RectTransform* body = Shell("Dein 3D-Studio", "backstage", false);
  // The builders below use the profile without checking it again, so this test has to stay ahead
  // of them.
  if (body == nullptr || profile == nullptr) return;
  BuildSkinsNavigation(*body);
  // The style rows append their keys while the list is built. Without clearing first, each rebuild
  // would add the same keys again.
  studioChoices.clear();
  MenuKicker("DEIN STIL · DEINE BÜHNE", *body, 0, 0.86f, 0.51f, 0.035f);
  // This button leaves the studio without going through CloseBackstage, so it restores the mask
  // and stops the demo itself.
  engine::Button* progress = ActionButton(
      "Level · Tour · Trophäen  ›", *body,
      [this] {
        RestoreStudioMask();
        studioTest = false;
        ProgressScreen();
      },
      0.54f, 0.86f, 0.46f, 0.035f, false);
  CaptionOf(*progress)->SetFontSize(21);
  BuildStudioWindow(*body);
  // The wish button and the feedback button must both be set up before RefreshStudioWish, which
  // hides the one and resizes the other. The handler reads backstageSelection when tapped, not
  // when built, so it saves whatever is selected then.
  studioWish = ActionButton(
      "Als Sparziel merken", *body, [this] { SaveWish(backstageSelection); }, 0.62f, 0.449f, 0.38f, 0.05f, false);
  studioWish->Owner().SetName("Studio saving goal");
  CaptionOf(*studioWish)->SetFontSize(23);
  BuildStudioFeedback(*body);
  RefreshStudioWish();
  BuildStudioTabs(*body);
  // Copies the message as it stands now, so callers set backstageMessage before they rebuild the
  // page.
  studioNotice = Copy(backstageMessage, *body, 23, 0, 0.35f, 1, 0.03f, false, TextAnchor::MiddleLeft);
  studioNotice->Owner().SetName("Studio notice");
  studioNotice->SetColor(gold);
  studioNotice->SetBestFit(true, 20, 23);
  BuildStudioList(*Scroller(*body, 0.095f, 0.342f));
  if (stage != nullptr) {
    if (const Song* song = SelectedSong()) stage->SetArtwork(SongArtwork(*song), song->accent);
    stage->SetVisible(true);
    stage->EndPresentation();
    // The stage is dressed from the profile plus the current selection, which lets it show an item
    // the player does not own. A previewed theme is set after this, so that it has the last word.
    stage->SetCosmetics(*profile, backstageSelection, false);
    if (!previewedStageTheme.empty()) stage->SetTheme(previewedStageTheme);
  }
  studioHapticPreview = false;
  // PreviewBackstage raises studioKeepDemo around its rebuild. If a session exists, the running
  // demo is simply marked active again, which matters because the result path above has just
  // cleared studioTest. All other rebuilds start a fresh demo.
  if (studioKeepDemo && studioSession)
    studioTest = true;
  else
    StartStudioTest();
  HideStageFromMainCamera();
  // The room picture renders itself: no demo behind it.
  if (backstageTab == 5) studioTest = false;
}

void TikoGame::BuildSkinsNavigation(RectTransform& body) { Navigation(body, "backstage"); }

// The window shows the stage seen through the studio's own camera, over the selected song's faint
// cover.
void TikoGame::BuildStudioWindow(RectTransform& body) {
  RectTransform* window = FixedPanel("Live 3D studio window", body, TikoMenuDesign::Inset, 0, 0.514f, 1, 0.336f);
  DressMenuSurface(*window, true);
  // Called before studioTexture is tested below, so the live picture can use what the camera draws
  // into.
  EnsureStudioCamera();
  // The cover is created before the live picture, and the title after both, because later children
  // are drawn on top of earlier ones.
  if (const Song* song = SelectedSong(); song != nullptr && backstageTab != 5) {
    // A plain picture: the whole cover is faint, with no opaque mount behind it.
    RectTransform* faint = RectTransform::Of(*engine::Object::Create("Preview cover", &window->Owner()));
    Anchor(*faint, 0.008f, 0.01f, 0.992f, 0.99f);
    auto* cover = faint->Owner().AddComponent<engine::RawImage>();
    BindSongArtwork(*cover, *song);
    cover->SetColor({1, 1, 1, 0.14f});
    cover->raycastTarget = false;
  }
  if (backstageTab != 5 && studioTexture) {
    RectTransform* live = RectTransform::Of(*engine::Object::Create("Actual TikoStage preview", &window->Owner()));
    Anchor(*live, 0.008f, 0.01f, 0.992f, 0.99f);
    auto* fitter = live->Owner().AddComponent<engine::AspectRatioFitter>();
    fitter->SetAspectMode(engine::AspectMode::FitInParent);
    // Fits the 4:3 picture inside the window without stretching it; the faint cover fills the
    // space left at the sides.
    fitter->SetAspectRatio(4.0f / 3);
    auto* picture = live->Owner().AddComponent<engine::RawImage>();
    picture->SetTexture(studioTexture);
    // The stage is drawn over a transparent clear, so its colours are already multiplied by their
    // coverage: the cover shows through where the stage leaves room, and glows add light to it.
    if (auto shader = engine::Resources::LoadShader("Tiko/UIPremultiplied"))
      picture->SetMaterial(std::make_shared<engine::Material>(shader));
    picture->raycastTarget = false;
  }
  // Runs before the title is made, because it may replace an unknown roomPreview with the active
  // room, and the title reads roomPreview.
  if (backstageTab == 5) BuildRoomStudioPreview(*window);
  studioTitle = Copy(StudioTitleText(), *window, 28, 0.03f, 0.88f, 0.94f, 0.1f, true, TextAnchor::MiddleLeft);
  studioTitle->Owner().SetName("Studio window title");
  studioTitle->SetBestFit(true, 24, 28);
  // Uses the same test as StudioTitleText, so a title naming a theme takes that theme's tone and
  // other titles are gold. An empty preview id stands for the saved theme.
  studioTitle->SetColor(
      TitlesTheme(backstageTab, previewedStageTheme)
          ? ToColor(
                TikoStageThemes::Find(previewedStageTheme.empty() ? profile->stageTheme : previewedStageTheme).Tone())
          : gold);
}

// Theme first, then room, then the selected item. If the selection matches no known item, the
// title falls back to "Encore & VIP"; an unknown room leaves only the suffix.
std::string TikoGame::StudioTitleText() const {
  if (TitlesTheme(backstageTab, previewedStageTheme)) {
    const std::string& id = previewedStageTheme.empty() ? profile->stageTheme : previewedStageTheme;
    return TikoStageThemes::Find(id).Name + " · Live-Vorschau";
  }
  if (backstageTab == 5) {
    const ListeningRoom* room = TikoListeningRooms::Find(roomPreview);
    return (room != nullptr ? room->Name : std::string()) + " · Hörraum-Vorschau";
  }
  const BackstageItem* item = BackstageStyles::Find(backstageSelection);
  return (item != nullptr ? item->Name : std::string("Encore & VIP")) + " · Live-Vorschau";
}

void TikoGame::BuildStudioTabs(RectTransform& body) {
  // Six tabs in steps of 0.1675, each 0.162 wide: the last starts at 0.8375 and ends at 0.9995, so
  // the row just fills the page. A seventh tab would need new numbers. The handler captures the
  // tab by value because the loop variable changes.
  for (std::int32_t tab = 0; tab < 6; ++tab) {
    engine::Button* button = ActionButton(
        kTabCaptions[tab], body, [this, tab] { SwitchStudioCategory(tab); }, static_cast<float>(tab) * 0.1675f, 0.386f,
        0.162f, 0.052f, tab == backstageTab);
    button->Owner().SetName(std::string("Studio tab ") + kTabCaptions[tab]);
    engine::Text* caption = CaptionOf(*button);
    caption->SetFontSize(21);
    caption->SetBestFit(true, 15, 21);
  }
}

// The effect test button gives way to the room hint on the "Laden" tab.
void TikoGame::BuildStudioFeedback(RectTransform& body) {
  // Cleared first because the room tab makes no such button. RefreshStudioWish tests this pointer
  // and would otherwise resize a button from an earlier page.
  studioFeedback = nullptr;
  if (backstageTab == 5) {
    engine::Text* hint = Copy("Raum antippen für die Vorschau · der aktive Raum steht auf deiner Startseite", body, 22,
                              0, 0.449f, 1, 0.05f, false, TextAnchor::MiddleCenter);
    hint->Owner().SetName("Studio room hint");
    hint->SetColor(muted);
    hint->SetBestFit(true, 17, 22);
    return;
  }
  // Starts at full width; RefreshStudioWish narrows it when the savings button needs the
  // right-hand side.
  studioFeedback = ActionButton(
      "▶ Effekt & Vibration testen", body, [this] { PlayStudioFeedback(); }, 0, 0.449f, 1, 0.05f, true);
  studioFeedback->Owner().SetName("Studio effect test");
  CaptionOf(*studioFeedback)->SetFontSize(26);
}

void TikoGame::RefreshStudioWish() {
  if (studioWish == nullptr || profile == nullptr) return;
  const BackstageItem* item = BackstageStyles::Find(backstageSelection);
  // A savings goal makes sense only for an item with a price that is not yet owned, and only on
  // the four tabs that list such items. A free or owned item hides the button.
  bool show = backstageTab <= 3 && item != nullptr && item->Cost > 0 && !profile->Owns(item->Key());
  studioWish->Owner().SetActive(show);
  // Anchor takes left, bottom, right and top edges, while ActionButton takes x, y, width and
  // height. The top edge 0.499 is therefore 0.449 + 0.05. With the wish button showing, the right
  // edge moves to 0.6, just left of the wish button at 0.62.
  if (studioFeedback != nullptr)
    Anchor(*RectTransform::Of(studioFeedback->Owner()), 0, 0.449f, show ? 0.6f : 1, 0.499f);
  CaptionOf(*studioWish)
      ->SetText(item != nullptr && profile->vWish == item->Key() ? "✓ Dein Sparziel" : "Als Sparziel merken");
}

// ---- Lists ----

void TikoGame::BuildStudioList(RectTransform& list) {
  // Covers tabs 0 to 2 only; the finish group is listed further down, under the Encore rows.
  static constexpr const char* kGroups[] = {"note", "pad", "hit"};
  if (backstageTab <= 2) return BuildStyleRows(list, kGroups[backstageTab]);
  // Tab 3 stacks three parts: the song's Encore rows, the finishes, and the stage list, whose
  // heading is written here and whose rows follow from the shared call below.
  if (backstageTab == 3) {
    BuildEncoreRows(list);
    ProgressHeading(list, "LICHT & KACHEL-FINISH", "Farbakzente für Bühne, Treffer und Share-Card");
    BuildStyleRows(list, "finish");
    ProgressHeading(list, "BÜHNEN-WELTEN", "Mit deinem Level freigespielt");
  }
  if (backstageTab == 3 || backstageTab == 4) BuildStageRewards(list);
  if (backstageTab == 5) BuildRoomShop(list);
}

void TikoGame::BuildStyleRows(RectTransform& list, const std::string& group) {
  for (const BackstageItem& item : BackstageStyles::All())
    if (item.Group == group) BuildStyleRow(list, item);
}

void TikoGame::BuildStyleRow(RectTransform& list, const BackstageItem& item) {
  // Previewed, equipped and owned are separate facts and can hold together. The status word puts
  // the preview first, while the button's caption ignores it: an equipped item being previewed
  // reads "● Vorschau" on the left and "✓ Ausgerüstet" on the button.
  bool previewed = item.Key() == backstageSelection, equipped = Equipped(item), owned = profile->Owns(item.Key());
  RectTransform* row = Row(list, "Shop " + item.Key(), 230);
  DressMenuSurface(*row, previewed);
  auto* rowButton = row->Owner().AddComponent<engine::Button>();
  rowButton->transition = engine::Transition::None;
  // The handler keeps the key and looks the item up at the tap. Tapping the row only previews;
  // buying and equipping belong to the button inside it.
  rowButton->onClick.Subscribe([this, key = item.Key()] {
    if (const BackstageItem* shown = BackstageStyles::Find(key)) PreviewBackstage(*shown);
  });
  StylePortrait(*row, &item, 0.025f, 0.1f, 0.185f, 0.8f);
  Copy(item.Name, *row, 28, 0.24f, 0.66f, 0.72f, 0.24f, true, TextAnchor::MiddleLeft)->SetBestFit(true, 22, 28);
  std::string status = previewed ? "● Vorschau" : equipped ? "✓ Ausgerüstet" : owned ? "Freigeschaltet" : "Gesperrt";
  Copy(StyleDetail(item), *row, 23, 0.24f, 0.42f, 0.72f, 0.2f, false, TextAnchor::MiddleLeft)->SetColor(muted);
  engine::Text* word = Copy(status, *row, 23, 0.24f, 0.08f, 0.3f, 0.27f, false, TextAnchor::MiddleLeft);
  word->Owner().SetName("Status " + item.Key());
  word->SetColor(previewed || equipped ? gold : muted);
  studioChoices.push_back(item.Key());
  std::string caption = equipped ? "✓ Ausgerüstet"
                        : owned  ? "Auswählen"
                                 : "Öffnen · " + std::to_string(item.Cost) + " V";
  // The last argument highlights the button unless the item is equipped. An unowned item costing
  // 200 V with 150 V available keeps its caption and price but cannot be tapped.
  engine::Button* action = ActionButton(
      caption, *row,
      [this, key = item.Key()] {
        if (const BackstageItem* chosen = BackstageStyles::Find(key)) StyleRowAction(*chosen);
      },
      0.55f, 0.08f, 0.41f, 0.27f, !equipped);
  action->Owner().SetName("Buy equip " + item.Key());
  CaptionOf(*action)->SetFontSize(23);
  // The confirmation checks the available V, so the button does too.
  action->SetInteractable(!equipped && (owned || profile->ArenaAvailableV() >= item.Cost));
}

void TikoGame::StyleRowAction(const BackstageItem& item) {
  // Set before anything else, so the page shows this item after the rebuild whether the action
  // succeeds or is refused.
  backstageSelection = item.Key();
  std::string key = item.Key();
  // Equipping something already owned costs nothing and happens at once. Buying goes through
  // ConfirmV first, and the purchase runs only from its callback. The key is captured by value
  // because the item reference need not outlive this call.
  if (profile->Owns(key))
    return BackstageAction([this, key] { return profile->EquipCosmetic(key, true); }, "Stil ist aktiv.");
  ConfirmV("Skin freischalten", item.Name + " dauerhaft für dein Studio freischalten?", item.Cost, [this, key] {
    BackstageAction([this, key] { return profile->BuyCosmetic(key, true); }, "Freigeschaltet · jetzt auswählen.");
  });
}

void TikoGame::BuildEncoreRows(RectTransform& list) {
  const Song* selected = SelectedSong();
  if (selected == nullptr) return;
  // A copy, because the handlers below run long after this method has returned; they stay tied to
  // the song whose title the rows show.
  const Song song = *selected;
  RectTransform* row = Row(list, "Encore master", 245);
  Copy(song.title, *row, 30, 0.04f, 0.74f, 0.92f, 0.2f, true, TextAnchor::MiddleLeft);
  Copy("ENCORE-MASTER · goldene Kacheln", *row, 23, 0.04f, 0.55f, 0.92f, 0.17f, false, TextAnchor::MiddleLeft)
      ->SetColor(gold);
  Copy("1,25× Punkte · +25 % XP · eigener Rekord", *row, 23, 0.04f, 0.37f, 0.92f, 0.17f, false, TextAnchor::MiddleLeft)
      ->SetColor(gold);
  bool open = profile->EncoreOpen(song.id), mastered = profile->Mastered(song.id);
  // Three states: playable, ready to buy after mastering, or still locked. Open is tested first,
  // so an Encore that is already unlocked offers play even if the mastery check fails.
  std::string caption = open       ? "Encore-Master spielen"
                        : mastered ? "Encore freischalten · 75 V"
                                   : "Erst Gold oder Diamant erspielen";
  engine::Button* button = ActionButton(
      caption, *row,
      [this, open, song] {
        if (open) {
          // The request flag is raised before the start is asked for, so that the start can see
          // it.
          encoreRequested = true;
          return RequestSelectedStart(false, false);
        }
        // The 75 stands both in the caption and in this confirmation, while BuyEncore is given
        // only the song id. The two numbers must be changed together.
        ConfirmV("Encore-Master öffnen", song.title + " · eigener Master-Modus und Rekord", 75, [this, id = song.id] {
          BackstageAction([this, id] { return profile->BuyEncore(id, true); }, "Encore-Master freigeschaltet.");
        });
      },
      0.04f, 0.04f, 0.92f, 0.25f, true);
  button->Owner().SetName("Encore master button");
  CaptionOf(*button)->SetFontSize(25);
  // Only the unlock and mastery count here, not the V balance, which the confirmation checks.
  button->SetInteractable(open || mastered);
  BuildVipRow(list, song, "full", "Voller Song");
  BuildVipRow(list, song, "normal", "Normal");
  BuildVipRow(list, song, "hard", "Schwer");
}

// step is the key handed to BuyVip and used in object names; name is the German wording the player
// sees.
void TikoGame::BuildVipRow(RectTransform& list, const Song& song, const std::string& step, const std::string& name) {
  // "full" has its own check. Of the other steps "normal" asks for difficulty 1 and anything else
  // for 2, so "hard" becomes CanPlay(id, 2).
  bool open = step == "full" ? profile->CanPlayFull(song.id) : profile->CanPlay(song.id, step == "normal" ? 1 : 2);
  RectTransform* row = Row(list, "VIP " + step, 110);
  std::string caption = open ? name + " · bereits frei" : "VIP · " + name + " öffnen · 40 V";
  engine::Button* button = ActionButton(
      caption, *row,
      [this, song, step, name] {
        // As with the Encore, the 40 is written in the caption and here, and BuyVip receives no
        // price.
        ConfirmV(
            "VIP-Freischaltung", song.title + " · " + name + " sofort öffnen?", 40, [this, id = song.id, step, name] {
              BackstageAction([this, id, step] { return profile->BuyVip(id, step, true); }, name + " freigeschaltet.");
            });
      },
      0, 0, 1, 1, !open);
  button->Owner().SetName("VIP " + step + " button");
  CaptionOf(*button)->SetFontSize(25);
  button->SetInteractable(!open);
}

}  // namespace tiko
