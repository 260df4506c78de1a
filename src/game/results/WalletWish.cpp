// The saving goal: set from the studio, shown on the wallet and the progress page, and opened in
// the studio.

#include "base/Log.h"
#include "game/results/WalletTexts.h"
#include "game/shell/TikoGame.h"
#include "profile/BackstageItem.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

std::int32_t TabOfGroup(const std::string& group) {
  if (group == "note") return 0;
  if (group == "pad") return 1;
  if (group == "hit") return 2;
  return 3;
}

}  // namespace

void TikoGame::SaveWish(const std::string& key) {
  if (profile == nullptr) return;
  try {
    backstageMessage = profile->SetWish(key, true) ? "Sparziel gemerkt · dein Fortschritt steht im V-Tresor."
                                                   : "Dieses Ziel ist bereits gemerkt oder freigeschaltet.";
  } catch (const std::exception& error) {
    // The profile's transaction has put the previous wish back.
    backstageMessage = "Sparziel nicht gespeichert · bitte erneut versuchen.";
    LogWarning(backstageMessage + " " + error.what());
  }
  OpenBackstage();
}

void TikoGame::OpenWishPreview() {
  if (const BackstageItem* wish = profile != nullptr ? profile->Wish() : nullptr) {
    backstageSelection = wish->Key();
    backstageTab = TabOfGroup(wish->Group);
  }
  OpenBackstage();
}

std::string TikoGame::WishCaption() const {
  if (profile == nullptr) return wallet::WishCaption(nullptr, false, 0);
  const BackstageItem* wish = profile->Wish();
  return wallet::WishCaption(wish, wish != nullptr && profile->Owns(wish->Key()), profile->vBalance);
}

}  // namespace tiko
