// The result page's reveal, the light ring and pool, and the V token timing. Texts are rewritten
// only when the shown integer changes, and the ring only rebuilds for a new value.

#include "game/results/TikoRewardMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/motion/MotionLanguage.h"
#include "core/progression/Progression.h"
#include "engine/app/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/results/ResultTexts.h"
#include "game/results/TikoVSeal.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Vector2;
using results::RoundEven;

constexpr float Pi = std::numbers::pi_v<float>;
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Eases with 3p² - 2p³, flat at both ends and 0.5 at p = 0.5. It holds for p within 0..1 alone (p
// = 2 would give -4), so callers clamp first or have already ruled out other values.
float Smooth(float p) { return p * p * (3 - 2 * p); }

void SetAlpha(engine::CanvasGroup* group, float alpha) {
  if (group != nullptr) group->SetAlpha(alpha);
}
void SetText(engine::Text* text, const std::string& value) {
  if (text != nullptr && text->GetText() != value) text->SetText(value);
}

int Vert(engine::VertexHelper& vh, Vector2 p, Color c) {
  vh.AddVert({p.x, p.y, 0}, c, Vector2{0, 0});
  return vh.CurrentVertCount() - 1;
}

// A ring segment between two angles and two radii, in one colour.
void Segment(engine::VertexHelper& vh, Vector2 c, float inner, float outer, float a, float b, Color colour) {
  auto at = [&](float r, float angle) { return Vector2{c.x + r * std::cos(angle), c.y + r * std::sin(angle)}; };
  int first = Vert(vh, at(inner, a), colour);
  Vert(vh, at(outer, a), colour);
  Vert(vh, at(outer, b), colour);
  Vert(vh, at(inner, b), colour);
  vh.AddTriangle(first, first + 1, first + 2);
  vh.AddTriangle(first, first + 2, first + 3);
}

// A triangle fan whose centre carries the alpha and whose rim is transparent, so the colour fades
// outwards without a texture. The rim has 49 points for 48 triangles: the last repeats the first
// angle, which closes the fan without wrapping an index.
void Ellipse(engine::VertexHelper& vh, Vector2 c, float rx, float ry, Color colour, float alpha) {
  int centre = Vert(vh, c, {colour.r, colour.g, colour.b, alpha});
  for (int i = 0; i <= 48; ++i) {
    float a = 2 * Pi * static_cast<float>(i) / 48;
    Vert(vh, {c.x + rx * std::cos(a), c.y + ry * std::sin(a)}, {colour.r, colour.g, colour.b, 0});
  }
  for (int i = 0; i < 48; ++i) vh.AddTriangle(centre, centre + 1 + i, centre + 2 + i);
}

Color WithAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

}  // namespace

// ---- Light ring ----

void TikoRewardHalo::Reveal(float value, float impact) {
  // The tolerance is relative but not below 1e-6, so tiny float differences do not count as a
  // change. ApplyMedal calls this on each step, and a ring that has come to rest then costs no
  // mesh rebuild.
  auto same = [](float a, float b) { return std::abs(a - b) <= 1e-6f * std::max({1.0f, std::abs(a), std::abs(b)}); };
  if (same(value, reveal) && same(impact, burst)) return;
  reveal = value;
  burst = impact;
  SetVerticesDirty();
}

void TikoRewardHalo::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  engine::Rect rect = GetRectTransform().GetRect();
  Vector2 c = rect.Center();
  float r = 0.44f * std::min(rect.width, rect.height);
  Color colour = GetColor();
  float step = 2 * Pi / 96;
  for (int k = 0; k < 96; ++k) {
    float a = step * static_cast<float>(k), b = a + step;
    Segment(vh, c, r - 1.2f, r, a, b, WithAlpha(colour, 0.19f * reveal));
    // Draws 17 of every 24 steps of 3.75 degrees, which leaves four arcs of 63.75 degrees with
    // gaps of 26.25 degrees.
    if (k % 24 <= 16) Segment(vh, c, 0.92f * r - 2, 0.92f * r, a, b, WithAlpha(colour, 0.28f * reveal));
    if (burst > 0) {
      // The flash ring travels outwards from 0.8 r to 1.1 r as reveal goes from 0 to 1. With r at
      // 0.44 of the smaller side it ends at 0.484, still inside the rectangle.
      float ring = r * (0.8f + 0.3f * reveal);
      Segment(vh, c, ring - 2, ring, a, b, WithAlpha(colour, 0.24f * burst));
    }
  }
  // Twelve short rays at 15, 45, 75 degrees and so on. At full reveal every third one ends at r +
  // 12 and the others at r + 6.
  for (int i = 0; i < 12; ++i) {
    float angle = (static_cast<float>(i) + 0.5f) * 30 * Pi / 180;
    float reach = (i % 3 == 0 ? 12.0f : 6.0f) * reveal;
    Segment(vh, c, r + 3, r + reach, angle - 0.006f, angle + 0.006f, WithAlpha(colour, 0.45f * reveal));
  }
}

// ---- Light pool ----

void TikoRewardLight::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  engine::Rect rect = GetRectTransform().GetRect();
  Vector2 c = rect.Center();
  float w = rect.width, h = rect.height;
  Color colour = GetColor();
  // The tall glow reaches 0.68 h above the centre, past the rectangle's edge at 0.5 h, while the
  // flat one lies near the bottom.
  Ellipse(vh, {c.x, c.y + 0.1f * h}, 0.3f * w, 0.58f * h, colour, 0.14f * amount);
  Ellipse(vh, {c.x, c.y - 0.34f * h}, 0.24f * w, 0.09f * h, colour, 0.28f * amount);
  // A glint one unit high: both ends are transparent and the middle vertex is bright, so it reads
  // as a line that fades out sideways.
  int first = Vert(vh, {c.x - 0.2f * w, c.y - 0.35f * h}, WithAlpha(colour, 0));
  Vert(vh, {c.x, c.y - 0.35f * h + 1}, WithAlpha(colour, 0.36f * amount));
  Vert(vh, {c.x + 0.2f * w, c.y - 0.35f * h}, WithAlpha(colour, 0));
  vh.AddTriangle(first, first + 1, first + 2);
}

// ---- V transfer ----

float TikoVTransfer::Fill(float age) { return Smooth(Clamp01(age / FillSeconds)); }

// Flight progress, deliberately not clamped: negative before launch, 1 or more after landing.
// Token 0 flies from 1.05 s to 1.75 s, token 3 from 1.335 s to 2.035 s. Arrivals and Place both
// depend on these out-of-range values.
float TikoVTransfer::Token(float age, int index) {
  return (age - FillSeconds - Spacing * static_cast<float>(index)) / FlightSeconds;
}

int TikoVTransfer::Arrivals(float age, int count) {
  int arrived = 0;
  for (int i = 0; i < count; ++i) arrived += Token(age, i) >= 1 ? 1 : 0;
  return arrived;
}

// Pays out in equal steps per landed token: with 100 earned and 4 tokens the credit reads 25, 50,
// 75, 100. Multiplying before dividing makes the last step exactly the earned sum. A negative sum
// counts as 0, and max(count, 1) keeps the division defined without tokens.
int TikoVTransfer::Credit(float age, int earned, int count) {
  return RoundEven(static_cast<double>(std::max(earned, 0)) * Arrivals(age, count) / std::max(count, 1));
}

// 1.75 is FillSeconds + FlightSeconds, the landing time of token 0, and must change with them.
// Four tokens give 2.035 s.
float TikoVTransfer::Duration(int count) { return 1.75f + Spacing * static_cast<float>(std::max(count - 1, 0)); }

// Places one token for the given age without keeping state. A token outside its flight is hidden,
// and with reduced motion it stays hidden throughout, while Credit still counts by age.
void TikoVTransfer::Place(engine::RectTransform& root, engine::RectTransform& token, engine::RectTransform& source,
                          engine::RectTransform& target, int index, float age, bool reduced) {
  float p = Token(age, index);
  bool flying = p > 0 && p < 1 && !reduced;
  token.Owner().SetActive(flying);
  if (!flying) return;
  // Seal and balance may sit under different parents, so both centres go through world space into
  // the root's space. Doing this on every call keeps the path on target when the layout moves.
  Vector2 s = root.WorldToLocal(source.LocalToWorld(source.GetRect().Center()));
  Vector2 t = root.WorldToLocal(target.LocalToWorld(target.GetRect().Center()));
  float e = Smooth(p);
  // Control point of a quadratic curve, shifted sideways by 48, 57, 66 and 75 units for tokens 0
  // to 3 so that their paths fan out. The curve itself bends by half of that at its middle.
  Vector2 k{s.x + (t.x - s.x) * 0.5f - 48 - 9 * static_cast<float>(index), s.y + (t.y - s.y) * 0.5f};
  float u = 1 - e;
  Vector2 at{u * u * s.x + 2 * e * u * k.x + e * e * t.x, u * u * s.y + 2 * e * u * k.y + e * e * t.y};
  token.Owner().SetPosition(root.LocalToWorld(at));
  float scale = 1 - 0.5f * e;
  token.Owner().SetLocalScale({scale, scale, scale});
  // The tilt is zero at launch and landing and peaks at mid-flight with 28 and 9 degrees.
  float arc = std::sin(Pi * p);
  token.Owner().SetLocalEulerAngles({0, 28 * arc, 9 * arc});
  // Fades in over the first 10 % of the flight and out over the last 7 %, so the token does not
  // pop when it is switched on or off.
  if (auto* seal = token.Owner().GetComponent<TikoVSeal>())
    seal->SetColor({1, 1, 1, Smooth(Clamp01(p / 0.1f)) * Smooth(Clamp01((1 - p) / 0.07f))});
}

// ---- V credit ----

int TikoLoungeRewardMotion::TokenCount() const {
  return static_cast<int>(std::count_if(tokens.begin(), tokens.end(), [](auto* t) { return t != nullptr; }));
}

void TikoLoungeRewardMotion::Update() { Advance(engine::Time::UnscaledDelta()); }

// The amount counts up while the seal fills, and the header follows as tokens land. With 200
// before, 100 earned and 4 tokens, age 1.9 s shows "+100 V" and "V 250", since two tokens have
// landed. The numbers are written before the closing check, so the closing frame still updates
// them.
void TikoLoungeRewardMotion::Advance(float seconds) {
  age += seconds;
  if (heard) return;  // the final numbers stay as the closing frame wrote them
  float f = TikoVTransfer::Fill(age);
  if (coin != nullptr) coin->SetFill(f);
  int count = TokenCount();
  if (amount != nullptr) amount->SetText("+" + std::to_string(RoundEven(static_cast<double>(f) * earned)) + " V");
  if (header != nullptr) header->SetText("V " + std::to_string(before + TikoVTransfer::Credit(age, earned, count)));
  engine::RectTransform* source = coin != nullptr ? engine::RectTransform::Of(coin->Owner()) : nullptr;
  engine::RectTransform* target = header != nullptr ? engine::RectTransform::Of(header->Owner()) : nullptr;
  // Place is timed by the slot index, while Credit counts landings for indices 0 to count - 1. The
  // two agree as long as the filled slots come first.
  for (int i = 0; i < 4; ++i) {
    if (tokens[i] == nullptr) continue;
    if (transferRoot == nullptr || source == nullptr || target == nullptr)
      tokens[i]->Owner().SetActive(false);
    else
      TikoVTransfer::Place(*transferRoot, *tokens[i], *source, *target, i, age, reduced);
  }
  if (heard || age < TikoVTransfer::Duration(count)) return;
  heard = true;
  if (audio) audio->Cue("confirm", 1);
}

// ---- Reward motion ----

float TikoRewardMotion::Overshoot(float value) {
  float u = Clamp01(value) - 1;
  return 1 + u * u * (2.4f * u + 1.4f);
}

float TikoRewardMotion::Ease(float time, float start, float duration) {
  return MotionLanguage::Settle(Clamp01((time - start) / duration));
}

// Unlike Ease it passes the raw ratio on, below 0 before the start and above 1 after the end, and
// leaves that range to Blend.
float TikoRewardMotion::Glide(float time, float start, float duration) {
  return MotionLanguage::Blend((time - start) / duration);
}

void TikoRewardMotion::Start() {
  started_ = true;
  startedAt_ = engine::Time::RealTime();
  // An immediate page is complete before its first Update, so it plays no cue and does not call
  // Impact.
  if (immediate) {
    elapsed_ = Length;
    Apply(Length);
    Finish();
    return;
  }
  Apply(0);
}

void TikoRewardMotion::Update() {
  if (complete_ || !started_) return;
  // Time is measured from the start, not summed per frame, so a slow frame jumps ahead and does
  // not stretch the sequence.
  AdvanceTo(static_cast<float>(engine::Time::RealTime() - startedAt_));
}

void TikoRewardMotion::AdvanceTo(float t) {
  if (complete_) return;
  // elapsed_ must be set before PlayCue, which compares against it. The cue also comes before
  // Finish, so one long frame past the end still plays it.
  elapsed_ = t;
  PlayCue(1, medal != nullptr ? MedalLand : PlainCueAt, "medal");
  Apply(elapsed_);
  if (elapsed_ >= Length) Finish();
}

void TikoRewardMotion::PlayCue(int bit, float at, const char* name) {
  if (elapsed_ < at || (cues_ & bit) != 0) return;
  // The bit is set before the calls below, so a cue cannot fire twice even if a callback steps the
  // sequence again. Impact runs even when the sounds are gone.
  cues_ |= bit;
  if (TikoCelebrationAudio* sounds = audio.Get()) sounds->Cue(name, rank, practice ? 0.45f : 1.0f);
  if (Impact) Impact();
}

// Jumps to the end without PlayCue: a cue that has not sounded yet stays silent. Further taps do
// nothing once complete.
void TikoRewardMotion::Skip() {
  if (complete_) return;
  elapsed_ = Length;
  if (TikoCelebrationAudio* sounds = audio.Get()) sounds->StopRoll();
  Apply(Length);
  Finish();
}

void TikoRewardMotion::OnPointerClick(engine::PointerEventData& e) {
  (void)e;
  Skip();
}

void TikoRewardMotion::OnDisable() {
  if (TikoCelebrationAudio* sounds = audio.Get()) sounds->StopRoll();
}

void TikoRewardMotion::Finish() { complete_ = true; }

void TikoRewardMotion::Apply(float t) {
  // Reduced motion shows final values from the first step, but the clock and the cue still run to
  // Length. Counting ends at Length so the last step writes exact values, not eased ones. The
  // pieces end earlier: rows at 1.07 s, V and XP at 1.1 s, the medal at 1.18 s, its ring at 1.205
  // s. A longer piece needs a longer Length.
  bool animated = !immediate && !reduced;
  bool counting = animated && t < Length;
  float e = animated ? MotionLanguage::Settle(t / 0.62f) : 1;
  float d = animated ? Ease(t, 0.12f, 0.44f) : 1;
  float c = counting ? Glide(t, CountStart, CountLength) : 1;
  float r = counting ? Glide(t, RewardStart, RewardLength) : 1;
  SetAlpha(trophyAlpha, e);
  if (trophy != nullptr) {
    float s = 0.985f + 0.015f * e;
    trophy->Owner().SetLocalScale({s, s, 1});
  }
  for (engine::CanvasGroup* group : {xpAlpha, statsAlpha, pointsAlpha, accuracyAlpha}) SetAlpha(group, d);
  ApplyAccuracy(counting, c);
  ApplyPoints(counting, c);
  for (std::size_t j = 0; j < 4; ++j) {
    float q = counting ? Glide(t, CountStart + 0.05f * static_cast<float>(j), 0.7f) : 1;
    SetAlpha(rows[j], d);
    SetText(counts[j], std::to_string(counting ? RoundEven(q * values[j]) : values[j]));
  }
  ApplyMedal(animated, t);
  ApplyV(counting, r);
  ApplyXp(counting, r);
}

void TikoRewardMotion::ApplyAccuracy(bool counting, float c) {
  if (counting) {
    auto shown = static_cast<std::int32_t>(results::ToTenths(c * finalAccuracy));
    if (shown == shownAccuracy_) return;
    shownAccuracy_ = shown;
    SetText(accuracy, results::Tenths(shown) + " %");
    return;
  }
  // The closing text is written once, even if the last counted tenth was the same, because it is
  // formatted from the unscaled accuracy.
  if (accuracyFinal_) return;
  accuracyFinal_ = true;
  SetText(accuracy, results::OneDecimal(finalAccuracy) + " %");
}

void TikoRewardMotion::ApplyPoints(bool counting, float c) {
  // Score and gain share one factor and arrive together: 12000 after 10000 reads 6000 (+1000) at c
  // = 0.5. The final step skips the early return, so the exact gain is written.
  std::int32_t shown = score, gain = score - previousScore;
  if (counting) {
    shown = RoundEven(c * score);
    if (shown == shownScore_) return;
    gain = RoundEven(c * (score - previousScore));
  }
  shownScore_ = shown;
  std::string text = results::Grouped(shown) + " Punkte";
  if (showScoreDelta) text += " (+" + results::Grouped(gain) + ")";
  SetText(points, text + "  ·  " + std::to_string(combo) + " beste Kombo");
}

void TikoRewardMotion::ApplyMedal(bool animated, float t) {
  if (medal == nullptr) return;
  // m may lie outside 0..1; Overshoot and the clamp below handle that. The scale grows from 0.42
  // to about 1.04 and back to 1. MedalLand falls at m = 0.44, just after the medal first passes
  // full size, so cue and ring start on the impact.
  float m = (t - MedalAt) / MedalLength;
  float scale = animated ? 0.42f + 0.58f * Overshoot(m) : 1;
  medal->Owner().SetLocalScale({scale, scale, 1});
  medal->Owner().SetLocalEulerAngles({0, 0, animated ? Clamp01(m) * 12 - 12 : 0});
  SetAlpha(medalAlpha, animated ? Clamp01((t - MedalAt) / 0.08f) : 1);
  float ring = animated ? Clamp01((t - MedalLand) / RingLength) : 1;
  // The flash peaks halfway through the ring. The explicit 0 at the end matters because a float
  // sin(Pi) is not exactly zero.
  float impact = animated && ring < 1 ? std::sin(Pi * ring) : 0;
  if (medalHalo != nullptr) medalHalo->Reveal(ring, impact);
}

void TikoRewardMotion::ApplyV(bool counting, float r) {
  // The header shows the final balance from the first step; the label alone counts.
  SetText(vHeader, "V " + std::to_string(walletBalance));
  std::int32_t earned = std::max(toV - fromV, 0);
  SetText(vLabel, "+" + std::to_string(counting ? RoundEven(earned * r) : earned) + " V");
}

void TikoRewardMotion::ApplyXp(bool counting, float r) {
  if (practice || xpFill == nullptr) return;
  // The level is derived from the counted XP, so the bar starts over when the count crosses a
  // level. For a level from 1000 to 1200, 1150 XP fills 0.75 and reads "150 / 200". Interpolating
  // in double keeps large totals exact.
  std::int32_t xp = counting ? RoundEven(fromXp + (toXp - fromXp) * static_cast<double>(r)) : toXp;
  if (counting && xp == shownXp_) return;
  shownXp_ = xp;
  int level = Progression::Level(xp);
  int start = Progression::LevelStart(level);
  int next = Progression::LevelStart(level + 1);
  float fill =
      level > 999 ? 1 : Clamp01(static_cast<float>(xp - start) / static_cast<float>(std::max(next - start, 1)));
  // The bar's width is its right anchor, a fraction of the parent's width; the height anchor is
  // kept.
  xpFill->SetAnchorMax({fill, xpFill->AnchorMax().y});
  SetText(xpLabel, "+" + std::to_string(std::max(xp - fromXp, 0)) + " XP");
  bool up = level > Progression::Level(fromXp);
  SetText(levelLabel, (up ? "Levelaufstieg · " : "Level ") + std::to_string(level));
  SetText(xpDetail, level < 1000 ? std::to_string(xp - start) + " / " + std::to_string(next - start) + " XP · Level " +
                                       std::to_string(level + 1) + " als Nächstes"
                                 : "Höchstes Level erreicht");
}

}  // namespace tiko
