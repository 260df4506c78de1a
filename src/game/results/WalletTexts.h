#pragma once
// The words of the wallet and the saving goal, apart from the page so they read alone: the credit
// text of a run split into its rows, and the saving goal's state.

#include <cstdint>
#include <string>
#include <vector>

namespace tiko {

struct BackstageItem;

namespace wallet {

// One row of a run's credit: "Erster Abschluss +10 V" is the label "Erster Abschluss" and the
// amount "+10 V"; a part without " +" is a label without amount.
struct ReceiptPart {
  std::string label;
  std::string amount;
};
std::vector<ReceiptPart> SplitCredit(const std::string& reason);

// How far the balance has come towards the wish: a wish that costs nothing (an old or edited
// saved key) or is owned counts as reached.
double WishFraction(const BackstageItem& wish, bool owned, std::int32_t balance);

// The goal's state under its name on the wallet, on its button, and as the progress page's line.
std::string WishLine(const BackstageItem* wish, bool owned, std::int32_t balance);
std::string WishButton(const BackstageItem* wish, bool owned, std::int32_t balance);
std::string WishCaption(const BackstageItem* wish, bool owned, std::int32_t balance);

}  // namespace wallet
}  // namespace tiko
