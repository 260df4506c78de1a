// The concert poster: the result drawn with interface graphics (cover in gold grooves, the 3D
// trophy seal, accuracy, score, combo and the four judgement bars), shown when the exported share
// picture is not available.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "core/catalog/Song.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/results/ResultParts.h"
#include "game/results/ResultTexts.h"
#include "game/results/TikoAwardStudios.h"
#include "game/results/TikoMedals.h"
#include "game/results/TikoShareCard.h"
#include "game/results/TikoVinylFrame.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;
using results::IgnoreTouches;

// Lays a finished run out as a poster over the whole canvas. BuildConcertPoster creates the
// overlay, a frame inside the menu bounds and the card, then adds backdrop, cover, grooves, seal,
// texts and plates from back to front. Positions are fractions of the parent: panels take x, y,
// width and height, while Anchor takes two corners. Look values come from the run first and fall
// back to the profile, so the poster shows the style that was played. A missing song is allowed
// and costs just the artwork. The overlay is kept in concertPosterOverlay, the share button hands
// over to shareCard and the back button to CloseConcertPoster.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Calls can be nested to form a chain, such as the run's value, then the profile's, then a fixed
// default.
std::string OrElse(const std::string& value, const std::string& fallback) { return value.empty() ? fallback : value; }

// Carries the alpha over unchanged.
engine::Color ToColor(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

// ---- Vinyl grooves ----

void TikoVinylFrame::OnPopulateMesh(engine::VertexHelper& vh) {
  // Without this, the vertices of a previous build would stay and the rings would pile up.
  vh.Clear();
  engine::Rect r = GetRectTransform().GetRect();
  // Uses the shorter side, so the rings stay round and inside a rectangle that is not square. A
  // 200 by 300 area gives a radius of 98.
  float radius = 0.49f * std::min(r.width, r.height);
  engine::Vector2 c = r.Center();
  engine::Color color = GetColor();
  // Step 0 lies to the right of the centre, and step equal to Steps is a full turn, which lands on
  // the same point and closes the ring.
  auto at = [&](float rad, int step) {
    float a = 2 * std::numbers::pi_v<float> * static_cast<float>(step) / Steps;
    return engine::Vector3{c.x + rad * std::cos(a), c.y + rad * std::sin(a), 0};
  };
  for (int i = 0; i < Rings; ++i) {
    // Rings are 1.2 units wide and start 3.2 apart, leaving a gap of 2. From a radius of 98 the
    // first runs from 98 to 96.8 and the second from 94.8 to 93.6. Rings must stay low enough for
    // the smallest rectangle, or the inner radius drops below zero.
    float outer = radius - 3.2f * static_cast<float>(i), inner = outer - 1.2f;
    for (int j = 0; j < Steps; ++j) {
      // Read before the four corners are added, so the triangle indices below point at this
      // segment's own vertices; segments share none.
      int first = vh.CurrentVertCount();
      vh.AddVert(at(outer, j), color, {0, 0});
      vh.AddVert(at(outer, j + 1), color, {0, 0});
      vh.AddVert(at(inner, j + 1), color, {0, 0});
      vh.AddVert(at(inner, j), color, {0, 0});
      // Two triangles split the segment along the diagonal from its first outer corner to its
      // second inner one.
      vh.AddTriangle(first, first + 1, first + 2);
      vh.AddTriangle(first, first + 2, first + 3);
    }
  }
}

// ---- Poster ----

std::string TikoGame::PosterSealText(bool training, int rank) {
  // Training wins over any rank. Ranks 1 to 4 map to entries 0 to 3, so rank 3 gives
  // "GOLD-SIEGEL"; other values, 0 included, fall back to "AUFTRITT" and never index the array.
  if (training) return "TRAINING";
  static const char* names[] = {"BRONZE-SIEGEL", "SILBER-SIEGEL", "GOLD-SIEGEL", "DIAMANT-SIEGEL"};
  return rank >= 1 && rank <= 4 ? names[rank - 1] : "AUFTRITT";
}

void TikoGame::PosterAwardStage(RectTransform& card, int rank, engine::Color accent) {
  RectTransform* stageRect =
      FixedPanel("Poster 3D award stage", card, {0.012f, 0.02f, 0.026f, 0.82f}, 0.52f, 0.625f, 0.4f, 0.255f);
  FinishPanel(*stageRect, false);
  RectTransform* seal = RectTransform::Of(*engine::Object::Create("Poster 3D Faust", &stageRect->Owner()));
  Anchor(*seal, 0.14f, 0.14f, 0.86f, 0.92f);
  // The anchored area is rarely square, so the fitter keeps the seal at 1:1 inside it and the
  // trophy is not stretched.
  auto* fitter = seal->Owner().AddComponent<engine::AspectRatioFitter>();
  fitter->SetAspectMode(engine::AspectMode::FitInParent);
  fitter->SetAspectRatio(1);
  seal->Owner().AddComponent<TikoTrophySeal>()->Configure(rank, profile->reducedEffects);
  engine::Text* text =
      Copy(PosterSealText(practice, rank), *stageRect, 17, 0.04f, 0.03f, 0.92f, 0.14f, true, TextAnchor::MiddleCenter);
  text->SetColor(accent);
  text->raycastTarget = false;
}

RectTransform* TikoGame::PosterScorePlate(RectTransform& card, const TikoRun& run) {
  RectTransform* plate =
      FixedPanel("Poster hero score plate", card, {0.012f, 0.019f, 0.025f, 0.94f}, 0.06f, 0.315f, 0.88f, 0.162f);
  FinishPanel(*plate, false);
  Copy(results::OneDecimal(run.accuracy) + " %", *plate, 58, 0.04f, 0.38f, 0.44f, 0.54f, true, TextAnchor::MiddleCenter)
      ->SetColor(cream);
  // Depends on misses alone: a run with some weaker hits but no miss still gets the flawless
  // caption.
  Copy(run.misses > 0 ? "GENAUIGKEIT" : "FEHLERFREI · VOLLER FLOW", *plate, 16, 0.04f, 0.1f, 0.44f, 0.24f, true,
       TextAnchor::MiddleCenter)
      ->SetColor(gold);
  IgnoreTouches(*FixedPanel("Score divider", *plate, {0.91f, 0.73f, 0.46f, 0.25f}, 0.498f, 0.14f, 0.003f, 0.72f));
  Copy(results::Grouped(run.score) + " PKT.", *plate, 34, 0.52f, 0.52f, 0.44f, 0.36f, true, TextAnchor::MiddleCenter)
      ->SetColor(gold);
  // A run that never raised its multiplier still shows 1× and not 0×. The wording changes above 4,
  // so 4 reads "4× FLOW" and 5 reads "5× OVERDRIVE".
  int multiplier = std::max(1, run.peakMultiplier);
  Copy(std::to_string(run.combo) + "× KOMBO  ·  " + std::to_string(multiplier) + "× " +
           (multiplier > 4 ? "OVERDRIVE" : "FLOW"),
       *plate, 18, 0.52f, 0.14f, 0.44f, 0.3f, true, TextAnchor::MiddleCenter)
      ->SetColor(cream);
  return plate;
}

void TikoGame::PosterBreakdown(RectTransform& card, const TikoRun& run, engine::Color accent) {
  RectTransform* breakdown =
      FixedPanel("Poster breakdown", card, {0.014f, 0.022f, 0.028f, 0.92f}, 0.06f, 0.165f, 0.88f, 0.13f);
  FinishPanel(*breakdown, false);
  const std::int32_t counts[] = {run.perfectPlus, run.perfect, run.good, run.misses};
  static const char* labels[] = {"PERFECT +", "PERFECT", "GUT", "VERPASST"};
  // The floor of 1 avoids a division by zero when a run has no judged notes. Counts of 50, 30, 15
  // and 5 add up to 100 and fill the bars to 0.5, 0.3, 0.15 and 0.05.
  std::int32_t sum = std::max(1, counts[0] + counts[1] + counts[2] + counts[3]);
  for (int i = 0; i < 4; ++i) {
    RectTransform* column = FixedPanel("Poster col " + std::to_string(i), *breakdown, {0, 0, 0, 0},
                                       0.25f * static_cast<float>(i), 0, 0.25f, 1);
    IgnoreTouches(*column);
    // The last column counts misses, and there a zero is the achievement, so it turns gold.
    Copy(std::to_string(counts[i]), *column, 30, 0, 0.46f, 1, 0.44f, true, TextAnchor::MiddleCenter)
        ->SetColor(i == 3 && counts[i] == 0 ? gold : cream);
    Copy(labels[i], *column, 15, 0, 0.18f, 1, 0.26f, true, TextAnchor::MiddleCenter)->SetColor(i == 0 ? gold : muted);
    RectTransform* bar =
        FixedPanel("Poster bar " + std::to_string(i), *column, {0.18f, 0.22f, 0.24f, 1}, 0.14f, 0.09f, 0.72f, 0.045f);
    float f = std::clamp(static_cast<float>(counts[i]) / static_cast<float>(sum), 0.0f, 1.0f);
    // The fill is a child of the bar, so f is directly its share of the bar's width.
    FixedPanel("Poster fill " + std::to_string(i), *bar, i < 3 ? accent : muted, 0, 0, f, 1);
  }
}

void TikoGame::BuildConcertPoster(const Song* song, const TikoRun& run) {
  // Practice runs are shown without a medal whatever the run holds; the seal, its caption and the
  // accent all use this rank.
  int rank = practice ? 0 : run.medal;
  engine::Color accent = TikoRankStyle::Accent(rank);
  // A scratch profile: the accent lookup expects a profile, and filling this one lets the run's
  // style be used without changing what the player has equipped.
  TikoProfile look("");
  look.stageTheme = OrElse(run.theme, profile->stageTheme);
  look.equippedNoteSkin = OrElse(run.noteSkin, profile->equippedNoteSkin);
  look.equippedFinish = OrElse(run.finish, profile->equippedFinish);
  engine::Color style = ToColor(BackstageStyles::Accent(look));

  RectTransform* overlay = FixedPanel("Concert poster studio overlay", *RectTransform::Of(canvas->Owner()),
                                      {0.006f, 0.01f, 0.015f, 0.96f}, 0, 0, 1, 1);
  concertPosterOverlay = overlay;
  RectTransform* frame = FixedPanel("Poster safe frame", *overlay, {0, 0, 0, 0}, 0, 0, 1, 1);
  IgnoreTouches(*frame);
  Box bounds = CurrentMenuBounds();
  // The bounds come as position plus size, so they are turned into the two corners Anchor expects.
  Anchor(*frame, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height);
  RectTransform* card =
      FixedPanel("OSTRABEL Tour Poster Card", *frame, {0.018f, 0.028f, 0.036f, 0.99f}, 0.025f, 0.135f, 0.95f, 0.795f);
  FinishPanel(*card, true);
  card->Owner().AddComponent<TikoSheetReveal>()->reduced = profile->reducedEffects;

  if (song != nullptr) {
    RectTransform* backdrop = RectTransform::Of(*engine::Object::Create("Poster backdrop", &card->Owner()));
    Anchor(*backdrop, 0.01f, 0.01f, 0.99f, 0.99f);
    auto* art = backdrop->Owner().AddComponent<engine::RawImage>();
    BindSongArtwork(*art, *song);
    // Very low alpha keeps the artwork a faint texture behind the text.
    art->SetColor({1, 1, 1, 0.11f});
    art->raycastTarget = false;
  }
  RectTransform* inner = RectTransform::Of(*engine::Object::Create("Poster inner gold frame", &card->Owner()));
  Anchor(*inner, 0.028f, 0.022f, 0.972f, 0.978f);
  auto* finish = inner->Owner().AddComponent<TikoPanelFinish>();
  finish->judgementFrame = true;
  finish->SetColor(style);
  finish->raycastTarget = false;
  Copy(TikoBranding::Title() + "  ·  OFFIZIELLES KONZERT-POSTER", *card, 19, 0.06f, 0.922f, 0.88f, 0.04f, true,
       TextAnchor::MiddleCenter)
      ->SetColor(gold);
  IgnoreTouches(*FixedPanel("Poster top rule", *card, {0.91f, 0.73f, 0.46f, 0.35f}, 0.08f, 0.912f, 0.84f, 0.002f));
  if (song != nullptr) CoverArt(*card, *song, 0.08f, 0.625f, 0.4f, 0.255f)->Owner().SetName("Poster cover art");
  RectTransform* grooves = RectTransform::Of(*engine::Object::Create("Poster vinyl gold grooves", &card->Owner()));
  // Reaches slightly past the cover on each side, 0.072 to 0.488 against 0.08 to 0.48 in width, so
  // the outer rings frame it.
  Anchor(*grooves, 0.072f, 0.618f, 0.488f, 0.887f);
  auto* vinyl = grooves->Owner().AddComponent<TikoVinylFrame>();
  vinyl->SetColor(gold);
  vinyl->raycastTarget = false;
  PosterAwardStage(*card, rank, accent);

  engine::Text* title = Copy(song != nullptr ? song->title : run.title, *card, 40, 0.06f, 0.535f, 0.88f, 0.072f, true,
                             TextAnchor::MiddleCenter);
  title->SetColor(TikoMenuDesign::Ivory);
  title->SetBestFit(true, 26, 40);
  std::string subtitle = gigResult ? GigSongsSubtitle() : "";
  // The clamp keeps an unexpected difficulty inside the name table, which needs at least four
  // entries.
  std::string line = Upper(difficultyNames[static_cast<std::size_t>(std::clamp(run.difficulty, 0, 3))]) + "  ·  " +
                     Upper(ModeName()) + (run.encore ? "  ·  ENCORE-MASTER" : "") +
                     (subtitle.empty() ? "" : "\n" + subtitle);
  // A gig adds a second line with its songs in the same box, so the starting size drops from 20 to
  // 16 and best fit may shrink it to 12.
  engine::Text* setlist =
      Copy(line, *card, subtitle.empty() ? 20 : 16, 0.06f, 0.482f, 0.88f, 0.052f, true, TextAnchor::MiddleCenter);
  setlist->Owner().SetName("Poster gig setlist");
  setlist->SetColor(gold);
  setlist->SetBestFit(true, 12, subtitle.empty() ? 20 : 16);
  PosterScorePlate(*card, run);
  PosterBreakdown(*card, run, accent);

  // The lookup may return null for an unknown skin id; the style line then shows an empty name.
  const BackstageItem* skin =
      BackstageStyles::Get("note", OrElse(run.noteSkin, OrElse(profile->equippedNoteSkin, "classic")));
  const StageTheme& theme = TikoStageThemes::Find(OrElse(run.theme, OrElse(profile->stageTheme, "amber")));
  std::string alias = profile->arenaAlias.empty() ? "OSTRABEL STAGE" : Upper(profile->arenaAlias);
  Copy("SPIELER: " + alias + "   ·   STIL: " + Upper(skin != nullptr ? skin->Name : "") +
           "   ·   BÜHNE: " + Upper(theme.Name),
       *card, 16, 0.05f, 0.098f, 0.9f, 0.045f, true, TextAnchor::MiddleCenter)
      ->SetColor(gold);
  engine::Button* confirm = ActionButton(
      "Jetzt als Bild teilen", *card,
      [this] {
        // Checked at the tap and not when the poster is built, so a share card that appears or
        // goes away in between is handled.
        if (shareCard != nullptr) shareCard->Share();
      },
      0.06f, 0.032f, 0.88f, 0.058f, true);
  confirm->Owner().SetName("Confirm poster share");
  results::TextOf(*confirm)->SetFontSize(25);
  // Sits on the frame and not on the card: it ends at 0.114 of the height, below the card's lower
  // edge at 0.135.
  engine::Button* back = ActionButton(
      "Zurück zum Ergebnis", *frame, [this] { CloseConcertPoster(); }, 0.06f, 0.052f, 0.88f, 0.062f, false);
  back->Owner().SetName("Close concert poster");
  results::TextOf(*back)->SetFontSize(25);
}

}  // namespace tiko
