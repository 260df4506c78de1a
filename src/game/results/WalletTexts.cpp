/*
 * Turns a run's credit text into label and amount rows, and words a saving goal from its item,
 * ownership and the balance. The three wish texts deal with a missing wish and a reached one
 * first, and compare cost with balance after that. Nothing is remembered between calls, so the
 * caller passes the current balance each time.
 */
#include "game/results/WalletTexts.h"

#include <algorithm>

#include "profile/BackstageItem.h"

namespace tiko::wallet {
namespace {

constexpr std::string_view kPartSeparator = " · ";

// Searches from the right, so a label may contain " +" itself: "A +B +10 V" gives "A +B" and "+10
// V".
ReceiptPart ReadPart(const std::string& part) {
  std::size_t plus = part.rfind(" +");
  if (plus == std::string::npos) return {part, ""};
  return {part.substr(0, plus), part.substr(plus + 1)};
}

// Still to earn, in whole V; 64-bit so an edited balance cannot overflow the difference.
std::int64_t Missing(const BackstageItem& wish, std::int32_t balance) {
  return static_cast<std::int64_t>(wish.Cost) - balance;
}

bool Reached(const BackstageItem& wish, bool owned) { return owned || wish.Cost <= 0; }

}  // namespace

std::vector<ReceiptPart> SplitCredit(const std::string& reason) {
  std::vector<ReceiptPart> parts;
  std::size_t from = 0;
  // With <= a trailing separator gets one last pass, which finds an empty part, skips it and
  // breaks.
  while (from <= reason.size()) {
    std::size_t at = reason.find(kPartSeparator, from);
    std::size_t end = at == std::string::npos ? reason.size() : at;
    if (end > from) parts.push_back(ReadPart(reason.substr(from, end - from)));
    if (at == std::string::npos) break;
    from = at + kPartSeparator.size();
  }
  return parts;
}

double WishFraction(const BackstageItem& wish, bool owned, std::int32_t balance) {
  if (Reached(wish, owned)) return 1;
  // Reached has already taken out costs of zero or less, so the division is defined; a negative
  // balance gives 0.
  return std::clamp(static_cast<double>(balance) / static_cast<double>(wish.Cost), 0.0, 1.0);
}

std::string WishLine(const BackstageItem* wish, bool owned, std::int32_t balance) {
  if (wish == nullptr) return "Kacheln, Pads und Licht in 3D entdecken";
  if (Reached(*wish, owned)) return "Bereit für deinen nächsten Song";
  if (Missing(*wish, balance) > 0) return "Noch " + std::to_string(Missing(*wish, balance)) + " V bis zu deinem Wunsch";
  return "Dein neuer Stil wartet";
}

std::string WishButton(const BackstageItem* wish, bool owned, std::int32_t balance) {
  if (wish == nullptr) return "Wunschstil in 3D aussuchen  ›";
  if (Reached(*wish, owned)) return "Stil in 3D ansehen  ›";
  if (Missing(*wish, balance) > 0) return "Mein Sparziel in 3D ansehen  ›";
  return "Jetzt im Studio freischalten  ›";
}

std::string WishCaption(const BackstageItem* wish, bool owned, std::int32_t balance) {
  if (wish == nullptr) return "Dein nächster Bühnen-Stil  ›";
  if (Reached(*wish, owned)) return "✓ Wunsch erfüllt · " + wish->Name;
  if (Missing(*wish, balance) <= 0) return "Jetzt freischaltbar · " + wish->Name;
  return "Noch " + std::to_string(Missing(*wish, balance)) + " V · " + wish->Name;
}

}  // namespace tiko::wallet
