// The composed rank badge (socket or medallion with the metal-tinted fist), the short rank texts
// and the progress page's two-row mode overview.

#include <string>

#include "base/Log.h"
#include "core/progression/Progression.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/results/TikoMedals.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::Object;
using engine::RectTransform;

// RankBadge stacks a socket, a medallion and a fist in one transparent panel and lets the rank
// decide which of them are active. Its helpers build children that fill their parent and ignore
// touches, so a badge can lie on a button without taking its presses. The rank texts are plain
// lookups for 1 to 4 with a default for other numbers. BuildModeOverview is separate from the
// badge: it asks the profile for one summary per mode and writes each into its own row.
template <class G>
G* StretchedGraphic(const std::string& name, RectTransform& parent) {
  RectTransform* rect = RectTransform::Of(*Object::Create(name, &parent.Owner()));
  TikoGame::Anchor(*rect, 0, 0, 1, 1);
  G* graphic = rect->Owner().AddComponent<G>();
  graphic->raycastTarget = false;
  return graphic;
}

// The panel is just a frame for its children, so its colour has alpha 0 and its image, if it has
// one, stops taking touches.
RectTransform* ClearPanel(TikoGame& game, const std::string& name, RectTransform& parent, float x, float y, float w,
                          float h) {
  RectTransform* rect = game.FixedPanel(name, parent, {0, 0, 0, 0}, x, y, w, h);
  if (auto* image = rect->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
  return rect;
}

// The fist's metal; a missing shader leaves the plain interface material and is told once.
void DressFist(engine::RawImage& fist, int rank, bool reduced) {
  // Static, so it is shared by all badges: a list of forty badges without the metal logs one
  // warning, not forty.
  static bool told = false;
  try {
    fist.SetMaterial(TikoRankStyle::Metal(rank, reduced));
  } catch (const std::exception& error) {
    if (!told) LogWarning(std::string("Rangmetall fehlt; Abzeichen ohne Glanz: ") + error.what());
    told = true;
    // Stands outside the log check on purpose: each badge that fails needs the rank's colour, not
    // just the first.
    fist.SetColor(TikoRankStyle::Accent(rank));
  }
}

}  // namespace

// Both looks are built and then switched by the rank: 0 or less shows the socket, 3 shows the
// medallion and the fist. The inset starts at 0.16 and is 0.68 wide, which centres the fist with
// an equal margin on both sides.
RectTransform* TikoGame::RankBadge(RectTransform& parent, int rank, float x, float y, float w, float h) {
  RectTransform* badge = ClearPanel(*this, "Rang " + Progression::MedalName(rank), parent, x, y, w, h);
  auto* socket = StretchedGraphic<TikoSlotMedallion>("Socket", *badge);
  socket->rank = 0;
  socket->showStarCore = false;
  socket->Owner().SetActive(rank <= 0);
  auto* medallion = StretchedGraphic<TikoRankMedallion>("Medallion", *badge);
  medallion->rank = rank;
  medallion->Owner().SetActive(rank > 0);
  RectTransform* inset = ClearPanel(*this, "Inset", *badge, 0.16f, 0.16f, 0.68f, 0.68f);
  auto* fist = StretchedGraphic<engine::RawImage>("Faust", *inset);
  auto* fit = fist->Owner().AddComponent<engine::AspectRatioFitter>();
  // The badge may get any shape from its caller, so the fitter keeps the fist square inside the
  // inset instead of stretching it.
  fit->SetAspectMode(engine::AspectMode::FitInParent);
  fit->SetAspectRatio(1);
  fist->SetTexture(engine::Resources::LoadTexture("Tiko/Rewards/GoldenFist"));
  // Without a profile the badge counts as not reduced.
  DressFist(*fist, rank, profile != nullptr && profile->reducedEffects);
  inset->Owner().SetActive(rank > 0);
  return badge;
}

std::string TikoGame::ShortRankTag(int rank) {
  switch (rank) {
    case 1:
      return "▲ BRON";
    case 2:
      return "● SILB";
    case 3:
      return "★ GOLD";
    case 4:
      return "♦ DIA";
    default:
      return "OFFEN";
  }
}

std::string TikoGame::ShortRankCode(int rank) {
  switch (rank) {
    case 1:
      return "B";
    case 2:
      return "S";
    case 3:
      return "G";
    case 4:
      return "♦";
    default:
      return "–";
  }
}

// Needs a profile. The full song comes first and arcade second.
void TikoGame::BuildModeOverview(RectTransform& list) {
  for (bool arcade : {false, true}) {
    TikoModeSummary summary = profile->ModeSummary(std::nullopt, arcade);
    RectTransform* row = Row(list, arcade ? "Arcade Fortschritt" : "Voller Song Fortschritt", 230);
    // Captures the row by reference and is called just within this pass of the loop. The four
    // calls go down the row, so their y values fall from 0.69 to 0.025.
    auto text = [&](const std::string& value, int size, float y, float h, bool strong, engine::Color colour) {
      Copy(value, *row, size, 0.055f, y, 0.89f, h, strong, engine::TextAnchor::MiddleLeft)->SetColor(colour);
    };
    text(arcade ? "ARCADE" : "VOLLER SONG", 31, 0.69f, 0.25f, true, gold);
    text(std::to_string(summary.Medals) + (summary.Medals == 1 ? " Medaille · " : " Medaillen · ") +
             std::to_string(summary.Combo) + " beste Kombo",
         26, 0.42f, 0.25f, false, TikoMenuDesign::Ivory);
    // Ranks starts at 0 with bronze, while the rank numbers in ShortRankTag start at 1, so gold is
    // rank 3 but Ranks[2].
    text("Bronze " + std::to_string(summary.Ranks[0]) + " · Silber " + std::to_string(summary.Ranks[1]) + " · Gold " +
             std::to_string(summary.Ranks[2]) + " · Diamant " + std::to_string(summary.Ranks[3]),
         23, 0.22f, 0.22f, false, muted);
    text(std::to_string(summary.Clears) +
             (summary.Clears == 1 ? " erfasster Durchlauf ohne Fehler" : " erfasste Durchläufe ohne Fehler"),
         24, 0.025f, 0.21f, false, muted);
  }
}

}  // namespace tiko
