// What the studio does with a choice: previews, tab switches, purchases and equips through the
// profile's transactions, and the soft disc sprite it shares.

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/platform/TikoHaptics.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Used twice by BackstageAction: as the notice on the page and as the start of the log line, so
// both tell the same story.
constexpr const char* kNotSaved = "Nicht gespeichert · dein V-Guthaben bleibt erhalten.";

// The order must match the first four studio tabs. Tabs 4 and 5 would be clamped to "finish", so
// the caller asks only for tabs up to 3.
const char* TabGroup(std::int32_t tab) {
  static constexpr const char* kGroups[] = {"note", "pad", "hit", "finish"};
  return kGroups[std::clamp(tab, 0, 3)];
}

}  // namespace

// Style numbers compare unsigned: a negative one counts as large.
std::string TikoGame::StyleDetail(const BackstageItem& item) {
  static constexpr const char* kHit[] = {"Sanfter Lichtsaum",        "Ringe im Anschlag",
                                         "Feine radiale Funken",     "Lichtbogen zwischen den Pads",
                                         "Fließender Lichtschimmer", "Fließender Lichtschimmer"};
  static constexpr const char* kPad[] = {"Mattes Studio-Finish",       "Dunkler Klavierlack",
                                         "Poliertes Metall",           "Leuchtende Konturen",
                                         "Facettierte Kristallfläche", "Facettierte Kristallfläche"};
  static constexpr const char* kNote[] = {"Ruhige Elfenbeinfläche",     "Dunkles Metall · feine Goldkante",
                                          "Kühle, präzise Facetten",    "Geschliffene Kanten",
                                          "Gravierte Materialstruktur", "Facetten mit Lichtreflexen"};
  if (item.Group == "finish") return "Lichtakzent für Bühne & Treffer";
  // Caps the style at the last table entry: 2 stays 2, while 7 gives 5, and -1 turns into
  // 4294967295 and also gives 5. Each table therefore needs exactly six texts.
  std::size_t at = std::min<std::uint32_t>(static_cast<std::uint32_t>(item.Style), 5);
  if (item.Group == "hit") return kHit[at];
  if (item.Group == "pad") return kPad[at];
  return kNote[at];
}

// Compares the bare Id, not the Key, because the group has already picked the profile field to
// look at. A group other than note, pad or hit is compared with the finish.
bool TikoGame::Equipped(const BackstageItem& item) const {
  if (profile == nullptr) return false;
  if (item.Group == "note") return item.Id == profile->equippedNoteSkin;
  if (item.Group == "pad") return item.Id == profile->equippedPadSkin;
  if (item.Group == "hit") return item.Id == profile->equippedHitEffect;
  return item.Id == profile->equippedFinish;
}

// Runs one profile change and turns its three outcomes into a notice: true shows the success text,
// false a refusal, an exception the not-saved text. The action must return false for a refusal and
// throw only when saving fails. The success path reads volume and haptic settings from the
// profile, so it must exist.
void TikoGame::BackstageAction(const std::function<bool()>& action, const std::string& success) {
  try {
    if (action()) {
      backstageMessage = success;
      if (celebration != nullptr) {
        celebration->Gain = profile->volume;
        celebration->Cue("confirm", 0, 1);
      }
      if (haptics != nullptr) haptics->PlayPattern(profile->haptics, profile->hapticStyle, 2);
    } else {
      // A bool cannot say why the profile refused, so this one text names all the possible
      // reasons.
      backstageMessage = "Nicht möglich · bereits frei, noch nicht gemeistert oder zu wenig V.";
    }
  } catch (const std::exception& error) {
    // The profile's transaction has put every field back: V and ownership are as before.
    backstageMessage = kNotSaved;
    LogWarning(std::string(kNotSaved) + " " + error.what());
  }
  // Reached on all three paths, after the message is set: the rebuilt page copies backstageMessage
  // into its notice line and reads ownership and equipment anew.
  BackstageScreen();
}

void TikoGame::SwitchStudioCategory(std::int32_t tab) {
  backstageTab = std::clamp(tab, 0, 5);
  // Leaving the stage tab ends a theme preview, so the stage gets the saved theme back. Without
  // this the previewed theme would still be drawn and would title the other tabs.
  if (backstageTab != 4 && !previewedStageTheme.empty()) {
    previewedStageTheme.clear();
    if (stage != nullptr && profile != nullptr) stage->SetTheme(profile->stageTheme);
  }
  if (backstageTab == 5 && profile != nullptr) roomPreview = profile->ActiveRoom();
  if (backstageTab <= 3 && profile != nullptr) {
    std::string group = TabGroup(backstageTab);
    const BackstageItem* selected = BackstageStyles::Find(backstageSelection);
    // A selection from another group would highlight no row on this tab, so the equipped item
    // takes over. Coming from the pads tab to tab 0, a pad key is replaced by the key of the
    // equipped note skin. If that id is not found, the old selection stays.
    if (selected == nullptr || selected->Group != group) {
      std::string id = group == "note"  ? profile->equippedNoteSkin
                       : group == "pad" ? profile->equippedPadSkin
                       : group == "hit" ? profile->equippedHitEffect
                                        : profile->equippedFinish;
      if (const BackstageItem* item = BackstageStyles::Get(group, id)) backstageSelection = item->Key();
    }
  }
  backstageMessage.clear();
  BackstageScreen();
}

void TikoGame::PreviewBackstage(const BackstageItem& item) {
  // BackstageScreen would open the studio from any page, so a preview is refused unless the studio
  // is already showing.
  if (!BackstageOpen() || playing || preparing || profile == nullptr) return;
  backstageSelection = item.Key();
  backstageMessage = "Vorschau · " + item.Name;
  // The rows' state words follow the selection, so the page is built again around it; the demo
  // runs on through the rebuild, without vibration.
  studioKeepDemo = studioTest;
  BackstageScreen();
  studioKeepDemo = false;
}

// Built on the first call and then shared. The reference points at the member itself, so callers
// who need the sprite for longer should copy the shared_ptr.
const std::shared_ptr<engine::Sprite>& TikoGame::StudioDisc() {
  if (!studioDisc) studioDisc = MakeStudioDisc();
  return studioDisc;
}

std::shared_ptr<engine::Sprite> TikoGame::MakeStudioDisc() {
  constexpr int kSize = 64;
  auto texture = std::make_shared<engine::Texture2D>(kSize, kSize, engine::TextureFormat::RGBA8);
  std::vector<engine::Color32> pixels(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      float dx = static_cast<float>(x) + 0.5f - 32, dy = static_cast<float>(y) + 0.5f - 32;
      // Alpha falls from 1 to 0 over the last pixel before radius 32, measured from pixel centres.
      // Near the middle (32, 32) the distance is 0.71 and alpha is clamped to 1; at (0, 32) it is
      // 31.50, giving about 0.5; at the corner (0, 0) it is 44.5, giving 0.
      float alpha = std::clamp(32 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      // The colour stays white even where alpha is 0, so bilinear filtering blends coverage alone
      // and draws no dark fringe around the disc.
      pixels[static_cast<std::size_t>(y * kSize + x)] = engine::VertexHelper::ToColor32({1, 1, 1, alpha});
    }
  }
  texture->SetPixels32(pixels);
  texture->SetWrap(engine::TextureWrap::Clamp);
  texture->SetFilter(engine::FilterMode::Bilinear);
  texture->Apply();
  return engine::Sprite::Create(texture, engine::Rect(0, 0, kSize, kSize), {0.5f, 0.5f});
}

}  // namespace tiko
