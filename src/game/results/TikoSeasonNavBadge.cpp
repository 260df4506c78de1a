/*
 * Builds the badge as one vertex-coloured mesh and keeps it in step with the season points. The
 * label companion polls a callback, turns a changed value into ring progress and pill visibility,
 * and asks the badge to rebuild. The mesh is then drawn back to front: ring track, filled arc,
 * pill. Pill and label share the rectangle from PillRect, so the text follows the pill when the
 * button is resized.
 */
#include "game/results/TikoSeasonNavBadge.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/Numbers.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/shell/LateOrder.h"
#include "profile/SeasonRules.h"

namespace tiko {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;

namespace {

// The badge is drawn for a button 149 units high; everything scales with the real height.
constexpr float DesignHeight = 149;
// On the 149-unit design the centre lies 99.1 up, which leaves 49.9 above it for the ring's outer
// radius of 46.
constexpr float CentreHeight = 0.665f;

Vector2 Centre(Rect r) { return {r.x + 0.5f * r.width, r.y + CentreHeight * r.height}; }

// Adds the two points of one step and, after the first, the two triangles joining the previous pair.
void BandStep(engine::VertexHelper& vh, Vector2 in, Vector2 out, engine::Color colour, bool joined) {
  // The triangles reach back to the two vertices before this pair, so nothing else may be added to
  // the mesh between the steps of one band.
  int at = vh.CurrentVertCount();
  vh.AddVert(Vector3{in.x, in.y, 0}, colour, {});
  vh.AddVert(Vector3{out.x, out.y, 0}, colour, {});
  if (!joined) return;
  vh.AddTriangle(at - 2, at - 1, at + 1);
  vh.AddTriangle(at - 2, at + 1, at);
}

}  // namespace

// Sits to the upper right of the ring's centre. On the design height its top lies 70 above the
// centre, about 20 beyond the button's own edge.
Rect TikoSeasonNavBadge::PillRect() const {
  Rect r = GetRectTransform().GetRect();
  float s = r.height / DesignHeight;
  Vector2 c = Centre(r);
  return {c.x + 12 * s, c.y + 26 * s, 80 * s, 44 * s};
}

void TikoSeasonNavBadge::RoundedOutline(Rect rect, float radius, Vector2 (&points)[44]) {
  float r = std::max(0.0f, std::min(radius, 0.5f * std::min(rect.width, rect.height)));
  const Vector2 corners[4] = {{rect.XMax() - r, rect.YMax() - r},
                              {rect.x + r, rect.YMax() - r},
                              {rect.x + r, rect.y + r},
                              {rect.XMax() - r, rect.y + r}};
  for (int corner = 0; corner < 4; ++corner)
    for (int i = 0; i <= 10; ++i) {
      // Points run counterclockwise from the right side, and the straight edges are the gaps
      // between two corners. Every call uses the same order, so point i of two outlines can be
      // paired.
      float degrees = 90.0f * static_cast<float>(corner) + 9.0f * static_cast<float>(i);
      float a = degrees * std::numbers::pi_v<float> / 180;
      points[corner * 11 + i] = {corners[corner].x + r * std::cos(a), corners[corner].y + r * std::sin(a)};
    }
}

// from and to are fractions of a turn, starting at the top and running clockwise: 0.25 is the
// right-hand side. Steps follow the length, so 0.37 takes 36. An empty range still gives two
// steps, but without area.
void TikoSeasonNavBadge::ArcBand(engine::VertexHelper& vh, Vector2 c, float inner, float outer, float from, float to,
                                 engine::Color colour) {
  int n = std::max(2, static_cast<int>(std::ceil(96 * (to - from))));
  for (int i = 0; i <= n; ++i) {
    float turn = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
    float a = std::numbers::pi_v<float> / 2 - 2 * std::numbers::pi_v<float> * turn;
    Vector2 direction{std::cos(a), std::sin(a)};
    BandStep(vh, {c.x + inner * direction.x, c.y + inner * direction.y},
             {c.x + outer * direction.x, c.y + outer * direction.y}, colour, i > 0);
  }
}

void TikoSeasonNavBadge::Pill(engine::VertexHelper& vh, float s) const {
  Rect pill = PillRect();
  Vector2 outline[44];
  RoundedOutline(pill, 20 * s, outline);
  int centre = vh.CurrentVertCount();
  vh.AddVert(Vector3{pill.Center().x, pill.Center().y, 0}, PillFill, {});
  for (const Vector2& p : outline) vh.AddVert(Vector3{p.x, p.y, 0}, PillFill, {});
  for (int i = 0; i < 44; ++i) vh.AddTriangle(centre, centre + 1 + i, centre + 1 + (i + 1) % 44);
  // Insetting by 2 and reducing the radius from 20 to 18 keeps the corner centres in place, so the
  // border is equally wide all round. The loop runs to 44 to return to point 0 and close it.
  float width = 2 * s;
  Vector2 inset[44];
  RoundedOutline({pill.x + width, pill.y + width, pill.width - 2 * width, pill.height - 2 * width},
                 std::max(0.0f, 20 * s - width), inset);
  for (int i = 0; i <= 44; ++i) BandStep(vh, inset[i % 44], outline[i % 44], Gold, i > 0);
}

void TikoSeasonNavBadge::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  Rect r = GetRectTransform().GetRect();
  if (r.height <= 0) return;
  float p = std::clamp(Progress, 0.0f, 1.0f);
  float s = r.height / DesignHeight;
  Vector2 c = Centre(r);
  // The track covers just the part the gold arc leaves free, so the two do not overlap.
  ArcBand(vh, c, 39 * s, 46 * s, p, 1, Track);
  if (p > 0) ArcBand(vh, c, 39 * s, 46 * s, 0, p, Gold);
  if (ShowPill) Pill(vh, s);
}

void TikoSeasonNavLabelFit::Awake() { SetLateOrder(LateOrder::SeasonBadge); }

void TikoSeasonNavLabelFit::Apply() {
  auto* badge = Owner().GetComponent<TikoSeasonNavBadge>();
  // Returns before shownPoints is stored, so a value met while something is missing is still
  // applied later.
  if (badge == nullptr || Label == nullptr || !Points) return;
  std::int32_t points = Points();
  if (points == shownPoints) return;
  shownPoints = points;
  std::int32_t tier = SeasonRules::Tier(points);
  // The ring shows the points within the current hundred: 250 gives 0.5 and 300 starts again at 0.
  // From the last tier on it stays full.
  badge->Progress = tier >= SeasonRules::Tiers ? 1.0f : static_cast<float>(points % 100) / 100.0f;
  badge->ShowPill = tier > 0;
  badge->Redraw();
  Label->SetText("S" + std::to_string(tier));
  Label->Owner().SetActive(tier > 0);
}

// nextCheck starts at 0, so the first frame polls at once. The fit is checked every frame, because
// the button can change size between polls.
void TikoSeasonNavLabelFit::LateUpdate() {
  float now = engine::Time::UnscaledTime();
  if (now >= nextCheck) {
    nextCheck = now + PollSeconds;
    Apply();
  }
  if (auto* badge = Owner().GetComponent<TikoSeasonNavBadge>()) FitLabel(*badge);
}

void TikoSeasonNavLabelFit::FitLabel(TikoSeasonNavBadge& badge) {
  Rect pill = badge.PillRect();
  if (Label == nullptr || pill == last) return;
  last = pill;
  Rect own = badge.GetRectTransform().GetRect();
  engine::RectTransform& label = Label->GetRectTransform();
  label.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  label.SetPivot({0.5f, 0.5f});
  // With both anchors at the parent's centre, the position is the offset between the two centres
  // and the size delta is the full size. This presumes that the label's parent is the badge's
  // rectangle.
  label.SetAnchoredPosition({pill.Center().x - own.Center().x, pill.Center().y - own.Center().y});
  label.SetSizeDelta({pill.width, pill.height});
  // The largest font size is 28 on the design height and scales with it: 298 units give 56. The
  // floor of 10 keeps it from falling below the minimum on small buttons.
  auto largest = static_cast<int>(RoundHalfEven(own.height * 28 / DesignHeight));
  Label->SetBestFit(true, 10, std::max(10, largest));
}

}  // namespace tiko
