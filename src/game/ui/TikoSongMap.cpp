/*
 * Turns song data into a strip of coloured quads and turns touches on it into seek calls. The
 * setters reduce a waveform, a chart or a played session to per-bin values in public fields,
 * restart the reveal and mark the mesh dirty. Update eases the practice window and keeps the mesh
 * dirty while something still moves. OnPopulateMesh then takes a Layout from Measure, builds the
 * Columns from it, and paints from back to front. TikoWaveformSeek stands apart and shares only
 * the helpers: it follows one pointer and reports a clamped fraction.
 */
#include "game/ui/TikoSongMap.h"

#include <algorithm>
#include <cmath>

#include "core/catalog/Song.h"
#include "core/chart/ChartData.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/render/Shader.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/MeshKit.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Vector2;
using engine::VertexHelper;

// Must outlast the slowest column in ColumnAt, which starts at 0.24 s and grows for 0.32 s, so
// ends at 0.56 s. If this were shorter, Update could stop redrawing with the right end still half
// grown.
constexpr float kRevealSeconds = 0.75f;
// Seconds at which a hold counts as full length: 1.1 s stores 0.5, and 2.2 s or more stores 1.
constexpr float kHoldSpan = 2.2f;
constexpr double kChordGap = 0.045;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Used for the far side of a fade. The colour goes in unchanged and only its alpha drops to 0, so
// the blend has no dark fringe.
Color Clear(Color c) { return mesh::WithAlpha(c, 0); }

// The stage's kick pulse, read by an id taken once; 0 until the stage writes it.
float Kick() {
  static const int id = engine::PropertyId("_TikoKick");
  return Clamp01(engine::Shader::Globals().GetFloat(id));
}

// Round half to even, as the band index asks.
int RoundEven(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// ---- Setters ----

void TikoSongMap::Restart() {
  spawnTime = engine::Time::UnscaledTimeDouble();
  // Makes the next Update place the window at its target at once instead of sliding it over from
  // the previous song's window.
  winInitialised = false;
}

// The samples are copied into Density during the call and the pointer is not kept. The marks of an
// earlier chart or run are cleared first, since the drawing code picks its style from which of
// these vectors are filled.
void TikoSongMap::SetWaveform(const std::vector<float>* wave, double duration, double winStart, double winEnd) {
  Duration = std::max(0.001, duration);
  WindowStart = winStart;
  WindowEnd = winEnd;
  IsTimingMap = false;
  Holds.clear();
  Chords.clear();
  SectionFractions.clear();
  BinStates.clear();
  Density.clear();
  if (wave != nullptr && !wave->empty()) {
    float hi = 0, lo = 1;
    for (float s : *wave) hi = std::max(hi, s), lo = std::min(lo, s);
    for (float s : *wave) {
      // A wave with some contrast is stretched to 0.18..1, while a nearly flat one keeps its own
      // level, as stretching would blow up tiny differences and divide by almost zero. With lo 0.2
      // and hi 0.6, a sample of 0.4 gives 0.59, and the power below lifts that to about 0.65.
      float base = hi - lo > 0.08f ? 0.18f + 0.82f * Clamp01((s - lo) / (hi - lo)) : std::clamp(s, 0.22f, 0.95f);
      Density.push_back(std::clamp(std::pow(base, 0.82f), 0.15f, 1.0f));
    }
    // Reached only when there is something to show; an empty wave leaves Density empty, and
    // OnPopulateMesh then stops after clearing the mesh.
    Restart();
  }
  SetVerticesDirty();
}

// Counts the notes per bin and scales the counts by the fullest bin. WindowStart and WindowEnd are
// left as they are, so a caller that wants another window must set them itself.
void TikoSongMap::SetChart(const ChartData& data, double start, double duration, int bins) {
  Duration = std::max(0.001, duration);
  IsTimingMap = false;
  BinStates.clear();
  bins = std::max(bins, 1);
  Density.assign(bins, 0);
  Holds.assign(bins, 0);
  Chords.assign(bins, 0);
  // The start value lies far from any note in range, so the first note of a bin cannot pass as
  // half of a chord.
  std::vector<double> last(bins, -99);
  // Starts at 1, so a chart with no notes in range divides by 1 rather than 0.
  float highest = 1;
  if (data.notes) {
    for (const NoteData& note : *data.notes) {
      if (note.time < start || note.time >= start + Duration) continue;
      // With start 0, a duration of 120 and 60 bins, a note at 30 s lands in bin 15. The clamp
      // catches rounding at the upper end.
      int bin = std::clamp(static_cast<int>((note.time - start) / Duration * bins), 0, bins - 1);
      highest = std::max(highest, Density[bin] += 1);
      if (RhythmSession::IsHold(note.kind))
        Holds[bin] = std::max(Holds[bin], Clamp01(static_cast<float>((note.end_time - note.time) / kHoldSpan)));
      // Compares with the previous note of the same bin only; abs lets the two arrive in either
      // order.
      if (std::abs(note.time - last[bin]) < kChordGap) Chords[bin] = 1;
      last[bin] = note.time;
    }
  }
  // Keeps empty stretches visible at 0.16. If the fullest bin has 4 notes, a bin with 2 gets 0.5 *
  // 0.84 + 0.16 = 0.58.
  for (float& d : Density) d = std::clamp(d / highest * 0.84f + 0.16f, 0.16f, 1.0f);
  SectionFractions.clear();
  // A single section has no inner border to mark, and borders within 3% of either end are dropped
  // below.
  if (data.sections && data.sections->size() > 1) {
    for (const SongSection& section : *data.sections) {
      float f = static_cast<float>((section.start - start) / Duration);
      if (f > 0.03f && f < 0.97f) SectionFractions.push_back(f);
    }
  }
  Restart();
  SetVerticesDirty();
}

void TikoSongMap::SetTimingRun(const Song* song, const ChartData* data, const RhythmSession* session,
                               const TikoRun* run, double winStart, double winEnd, int bins) {
  (void)run;
  // The chart's length wins over the song's, and 1 stands in when neither is positive, so the bin
  // arithmetic always has a divisor.
  double d = data != nullptr && data->duration > 0   ? data->duration
             : song != nullptr && song->duration > 0 ? song->duration
                                                     : 1;
  if (data != nullptr && data->notes && !data->notes->empty())
    SetChart(*data, 0, d, bins);
  else
    SetWaveform(song != nullptr ? &song->waveform : nullptr, d, winStart, winEnd);
  // The timing fields must be set after the call above: both setters switch IsTimingMap off and
  // empty BinStates, and SetChart does not touch the window.
  WindowStart = winStart;
  WindowEnd = winEnd;
  IsTimingMap = true;
  ShowWell = true;
  BinStates.assign(TimingBins, 0);
  // Uses the Duration just stored by the setter. In a song of 180 s, 45 s falls in bin 24; times
  // outside the song go to the first or last bin.
  auto binOf = [this](double time) {
    return std::clamp(static_cast<int>(time / Duration * TimingBins), 0, TimingBins - 1);
  };
  if (session != nullptr && session->Count() > 0 && session->Hits() + session->Misses() > 0) {
    for (int i = 0; i < session->Count(); ++i) {
      // Each bin keeps its worst result: 0 for nothing graded here, 1 for perfect, 2 for good, 3
      // for a miss. A later good or perfect cannot lower a 3, so the order of the notes does not
      // matter.
      std::int32_t& state = BinStates[binOf(session->TimeAt(i))];
      Grade grade = session->FinalGradeAt(i);
      if (grade == Grade::PerfectPlus || grade == Grade::Perfect)
        state = std::max(state, 1);
      else if (grade == Grade::Good && state <= 1)
        state = 2;
      else if (grade == Grade::Miss)
        state = 3;
    }
  }
  // Marks the spot where the run ended even if no note in that bin was missed.
  if (session != nullptr && session->KnockedOut()) BinStates[binOf(session->FailureTime())] = 3;
  SetVerticesDirty();
}

void TikoSongMap::TriggerReveal() {
  Restart();
  SetVerticesDirty();
}

void TikoSongMap::SkipReveal() {
  // Backdates the start by more than any column's reveal takes, so the next rebuild draws the
  // needles at full height.
  spawnTime = engine::Time::UnscaledTimeDouble() - 10;
  if (HasWindow()) {
    animWinStart = static_cast<float>(WindowStart);
    animWinEnd = static_cast<float>(WindowEnd);
    winInitialised = true;
  }
  SetVerticesDirty();
}

bool TikoSongMap::HasWindow() const { return WindowStart >= 0 && WindowEnd > WindowStart; }

// ---- Frame and touch ----

void TikoSongMap::OnEnable() {
  engine::Graphic::OnEnable();
  Restart();
}

// Rebuilds go on as long as idle motion or a playhead is enabled; with both off they stop once the
// reveal time has passed.
void TikoSongMap::Update() {
  double now = engine::Time::UnscaledTimeDouble();
  bool settled = !AnimateIdle && !ShowPlayhead && now - spawnTime >= kRevealSeconds;
  // The upper limit keeps a long hitch from throwing the window across in one frame: at 0.05 s a
  // step covers about half of the remaining distance.
  float dt = std::clamp(engine::Time::UnscaledDelta(), 0.001f, 0.05f);
  if (!HasWindow()) {
    winInitialised = false;
  } else if (winInitialised && animWinEnd > animWinStart) {
    // An exponential step makes the easing speed independent of the frame rate. At 60 frames per
    // second k is about 0.21.
    float k = 1 - std::exp(-14 * dt);
    animWinStart += (static_cast<float>(WindowStart) - animWinStart) * k;
    animWinEnd += (static_cast<float>(WindowEnd) - animWinEnd) * k;
  } else {
    animWinStart = static_cast<float>(WindowStart);
    animWinEnd = static_cast<float>(WindowEnd);
    winInitialised = true;
  }
  if (!settled) SetVerticesDirty();
}

bool TikoSongMap::Raycast(engine::Vector2 screen) const { return Seek && engine::Graphic::Raycast(screen); }

void TikoSongMap::SeekAt(const engine::PointerEventData& e) const {
  if (!Seek) return;
  const engine::RectTransform& rect = GetRectTransform();
  auto local = rect.ScreenToLocal(e.position);
  engine::Rect r = rect.GetRect();
  // A drag that leaves the strip stops seeking rather than sticking to an end, unlike
  // TikoWaveformSeek, which clamps.
  if (!local || local->x < r.x || local->x > r.XMax() || local->y < r.y || local->y > r.YMax()) return;
  double fraction = std::clamp((local->x - r.x) / std::max(r.width, 1.0f), 0.0f, 1.0f);
  Seek(Duration * fraction);
}

void TikoSongMap::OnPointerDown(engine::PointerEventData& e) { SeekAt(e); }
void TikoSongMap::OnDrag(engine::PointerEventData& e) { SeekAt(e); }
void TikoSongMap::OnPointerUp(engine::PointerEventData&) {
  if (Seek && Released) Released();
}
// The press already sought; the click stops here, so no skip handler above hears it.
void TikoSongMap::OnPointerClick(engine::PointerEventData&) {}

void TikoWaveformSeek::OnInitializePotentialDrag(engine::PointerEventData& e) { e.useDragThreshold = false; }

void TikoWaveformSeek::OnPointerDown(engine::PointerEventData& e) {
  // The first pointer owns the strip until it lifts, so a second finger cannot pull the position
  // back and forth. Disabling the component also gives up the claim.
  if (contact != NoContact) return;
  contact = e.pointerId;
  Report(e.position);
}

void TikoWaveformSeek::OnDrag(engine::PointerEventData& e) {
  if (e.pointerId == contact) Report(e.position);
}

void TikoWaveformSeek::OnPointerUp(engine::PointerEventData& e) {
  if (e.pointerId != contact) return;
  // Reports the lift position too, so the last seek matches where the finger left.
  Report(e.position);
  contact = NoContact;
}

void TikoWaveformSeek::Report(engine::Vector2 screen) const {
  auto* rect = engine::RectTransform::Of(Owner());
  if (rect == nullptr || !Seek) return;
  auto local = rect->ScreenToLocal(screen);
  engine::Rect r = rect->GetRect();
  // Written as a negated test so that a NaN width is refused along with zero and negative ones.
  if (!local || !(r.width > 0)) return;
  // The height is not checked and the fraction is clamped, so a finger that slides above the strip
  // or past an end keeps seeking.
  Seek(Clamp01((local->x - r.x) / r.width));
}

// ---- Primitives ----

namespace {

using engine::Color32;

// Colours are converted to 8 bits once per corner colour, not once per vertex: the conversion is
// most of a rebuild's time otherwise.
void Quad32(VertexHelper& vh, Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color32 ca, Color32 cb, Color32 cc,
            Color32 cd) {
  int first = vh.CurrentVertCount();
  vh.AddVert({{a.x, a.y, 0}, ca, {}, {}});
  vh.AddVert({{b.x, b.y, 0}, cb, {}, {}});
  vh.AddVert({{c.x, c.y, 0}, cc, {}, {}});
  vh.AddVert({{d.x, d.y, 0}, cd, {}, {}});
  vh.AddTriangle(first, first + 1, first + 2);
  vh.AddTriangle(first, first + 2, first + 3);
}

void VGrad32(VertexHelper& vh, float x, float y, float w, float h, Color32 bottom, Color32 top) {
  Quad32(vh, {x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, bottom, top, top, bottom);
}

Color32 To32(Color c) { return VertexHelper::ToColor32(c); }

}  // namespace

void TikoSongMap::Quad(VertexHelper& vh, Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color ca, Color cb, Color cc,
                       Color cd) {
  Quad32(vh, a, b, c, d, To32(ca), To32(cb), To32(cc), To32(cd));
}

void TikoSongMap::Box(VertexHelper& vh, float x, float y, float w, float h, Color color) {
  Color32 c = To32(color);
  VGrad32(vh, x, y, w, h, c, c);
}

void TikoSongMap::VGradBox(VertexHelper& vh, float x, float y, float w, float h, Color bottom, Color top) {
  VGrad32(vh, x, y, w, h, To32(bottom), To32(top));
}

void TikoSongMap::HGradBox(VertexHelper& vh, float x, float y, float w, float h, Color left, Color right) {
  Color32 l = To32(left), r = To32(right);
  Quad32(vh, {x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, l, l, r, r);
}

// Builds a spindle from four quads: a body and a narrowing tip on each side of cy. Both bodies
// carry the core colour at cy, so the halves join without a seam.
void TikoSongMap::DrawSculptedNeedle(VertexHelper& vh, float cx, float cy, float hw, float up, float down, Color core,
                                     Color mid, Color tip) {
  // Length of the narrowing tip, taken from the upper half for both ends. With up at 10 it is 2.4,
  // so the upper body ends 7.6 above cy.
  float t = std::min(0.35f * up, 2.4f);
  float hn = std::max(0.38f * hw, 0.5f);
  // Held at cy, as is the lower edge, so a half shorter than the tip cannot turn its body inside
  // out.
  float upper = std::max(cy + up - t, cy);
  float lower = std::min(cy - down + t, cy);
  Color32 c = To32(core), m = To32(mid), e = To32(tip);
  VGrad32(vh, cx - hw, cy, 2 * hw, upper - cy, c, m);
  Quad32(vh, {cx - hw, upper}, {cx - hn, cy + up}, {cx + hn, cy + up}, {cx + hw, upper}, m, e, e, m);
  VGrad32(vh, cx - hw, lower, 2 * hw, cy - lower, m, c);
  Quad32(vh, {cx - hn, cy - down}, {cx - hw, lower}, {cx + hw, lower}, {cx + hn, cy - down}, e, m, m, e);
}

void TikoSongMap::DrawDiamond(VertexHelper& vh, float cx, float cy, float rx, float ry, Color core, Color edge) {
  int c = vh.CurrentVertCount();
  Color32 e = To32(edge);
  vh.AddVert({{cx, cy, 0}, To32(core), {}, {}});
  vh.AddVert({{cx, cy + ry, 0}, e, {}, {}});
  vh.AddVert({{cx + rx, cy, 0}, e, {}, {}});
  vh.AddVert({{cx, cy - ry, 0}, e, {}, {}});
  vh.AddVert({{cx - rx, cy, 0}, e, {}, {}});
  // The modulo closes the fan: the fourth triangle joins the last rim vertex back to the first.
  for (int i = 0; i < 4; ++i) vh.AddTriangle(c, c + 1 + i, c + 1 + (i + 1) % 4);
}

float TikoSongMap::SampleSmooth(float f) const {
  const int k = static_cast<int>(Density.size());
  if (k == 0) return 0.35f;
  if (k == 1) return Density[0];
  float x = Clamp01(f) * static_cast<float>(k - 1);
  int i = static_cast<int>(std::floor(x));
  float t = x - static_cast<float>(i);
  // Neighbours past an end repeat the end value. With 5 values, f = 0.6 gives x = 2.4, so the
  // curve runs from entry 2 to entry 3 with t = 0.4, using 1 and 4 for its slopes.
  float p0 = Density[std::max(i - 1, 0)], p1 = Density[i], p2 = Density[std::min(i + 1, k - 1)],
        p3 = Density[std::min(i + 2, k - 1)];
  // A Catmull-Rom cubic, which passes through the stored values, plus a small ripple that depends
  // only on f and so stands still between frames. The cubic can overshoot, hence the clamp below.
  float value = 0.5f * (2 * p1 + t * (p2 - p0) + t * t * (2 * p0 - 5 * p1 + 4 * p2 - p3) +
                        t * t * t * (3 * p1 - p0 - 3 * p2 + p3)) +
                0.035f * std::sin(113 * f) + 0.025f * std::cos(67 * f);
  return std::clamp(value, 0.14f, 1.0f);
}

// ---- Rebuild ----

TikoSongMap::Layout TikoSongMap::Measure(engine::Rect rect, double now, float kick) const {
  Layout m;
  m.x0 = rect.x, m.y0 = rect.y, m.W = rect.width, m.H = rect.height;
  float insetX = ShowWell ? 7 : 3, insetY = ShowWell ? 5 : 1.5f;
  float bottomExtra = IsTimingMap ? 2.5f : 0;
  // Room above the plot for what DrawColumnMarks puts there: hold and chord marks reach 5.4 above
  // T, the caps on missed stretches 3.8.
  float topExtra = IsTimingMap ? 4.5f : ShowWell && !Holds.empty() ? 5.5f : 0;
  m.L = m.x0 + insetX;
  m.P = std::max(m.W - 2 * insetX, 1.0f);
  m.B = m.y0 + insetY + bottomExtra;
  m.T = m.y0 + m.H - insetY - topExtra;
  // The centre line sits a little below the middle, so needles reach further up than down. A well
  // 60 high with no marks has 50 between B and T, which puts C 23 above B, U at 24.84 and D at
  // 20.24.
  m.C = m.B + 0.46f * (m.T - m.B);
  m.U = 0.92f * (m.T - m.C);
  m.D = 0.88f * (m.C - m.B);
  m.n = ShowWell ? (m.P > 480 ? 96 : 64) : IsHudMode ? 88 : 60;
  // Half a needle's width, so a needle fills 62% of its column's pitch unless a limit applies: P =
  // 600 with 96 columns gives about 1.94.
  m.h = std::clamp(0.31f * m.P / static_cast<float>(m.n), 0.9f, 3.6f);
  m.now = now;
  // A negative spawnTime means no reveal, and the large age shows every column fully grown.
  m.age = spawnTime < 0 ? 99 : static_cast<float>(std::max(now - spawnTime, 0.0));
  m.kick = kick;
  // A non-finite duration or position from a page draws no playhead and no window.
  bool timeValid = std::isfinite(Duration) && std::isfinite(Position);
  m.p = timeValid && Duration > 0 ? static_cast<float>(std::clamp(Position / Duration, 0.0, 1.0)) : 0;
  m.playheadDrawn = timeValid && ShowPlayhead && Duration > 0;
  // At the very start the line is drawn, but no column counts as played or glows yet.
  m.playhead = m.playheadDrawn && Position > 0.001;
  m.window = timeValid && HasWindow() && Duration > 0;
  if (m.window) {
    // Before Update has placed the animated window, the target values are used directly.
    double start = winInitialised ? animWinStart : WindowStart, end = winInitialised ? animWinEnd : WindowEnd;
    m.a = Clamp01(static_cast<float>(start / Duration));
    m.b = Clamp01(static_cast<float>(end / Duration));
    // Widens a short window around its middle so the brackets have room, for drawing only. From
    // 0.50..0.52 it becomes 0.4675..0.5525; the 0.915 limit keeps the right edge within the strip.
    if (m.b - m.a < 0.085f) {
      m.a = std::clamp((m.a + m.b) / 2 - 0.0425f, 0.0f, 0.915f);
      m.b = std::min(m.a + 0.085f, 1.0f);
    }
  }
  return m;
}

std::int32_t TikoSongMap::StateAt(float f) const {
  if (BinStates.empty()) return 0;
  int last = static_cast<int>(BinStates.size()) - 1;
  // At f = 1 the product equals the size, one past the end, so the clamp is needed for a playhead
  // at the song's end.
  return BinStates[std::clamp(static_cast<int>(f * static_cast<float>(BinStates.size())), 0, last)];
}

// Adds up one needle's height from the density, live band, idle breath, playhead glow and timing
// state, all judged at the middle of the column.
TikoSongMap::Column TikoSongMap::ColumnAt(const Layout& m, int i) const {
  Column c;
  c.f = (static_cast<float>(i) + 0.5f) / static_cast<float>(m.n);
  c.x = m.L + m.P * c.f;
  c.s = SampleSmooth(c.f);
  if (!LiveBands.empty()) {
    int k = static_cast<int>(LiveBands.size());
    int j = std::clamp(RoundEven(c.f * static_cast<float>(k - 1)), 0, k - 1);
    // A live band can raise a needle, while the stored shape stays as a floor at 78%. With s at
    // 0.5 and a band of 0.6 the result is max(0.39, 0.72) = 0.72.
    c.s = std::max(0.78f * c.s, Clamp01(0.95f * LiveBands[j] + 0.15f));
  }
  // True for every column when there is no window, so code that wants a real practice window must
  // test m.window as well.
  c.inWindow = !m.window || (m.a <= c.f && c.f <= m.b);
  c.played = m.playhead && c.f <= m.p;
  // Columns further right start later, which makes the sweep. At age 0.28 the column at f = 0.5
  // has r = 0.5 and, eased, stands at 0.875 of its height.
  float r = Clamp01((m.age - 0.24f * c.f) / 0.32f);
  float grow = 1 - (1 - r) * (1 - r) * (1 - r);
  if (AnimateIdle) {
    // In double time: a float clock makes the breath jitter after hours.
    const double now = m.now;
    float w = 0.5f + 0.5f * static_cast<float>(std::sin(3.4 * now - 10.5 * c.f));
    if (!m.window)
      c.idle = 0.035f * w;
    else if (c.inWindow)
      c.idle = 0.06f * w + 0.04f * (0.5f + 0.5f * static_cast<float>(std::cos(5.1 * now + 17 * c.f)));
  }
  float lead = 0;
  if (m.playhead) {
    // Positive behind the playhead. The glow trails over 8.5% of the song and fades more quickly
    // over the 2.5% ahead.
    float d = m.p - c.f;
    if (d >= 0 && d < 0.085f)
      c.glow = std::pow(1 - d / 0.085f, 1.6f);
    else if (d < 0 && d > -0.025f)
      c.glow = 0.65f * (1 + d / 0.025f) * (1 + d / 0.025f);
    if (IsHudMode && c.f > m.p && c.f < m.p + 0.07f) lead = (0.1f + 0.14f * m.kick) * (1 - (c.f - m.p) / 0.07f);
  }
  float weight = 1;
  if (IsTimingMap) {
    c.state = StateAt(c.f);
    weight = c.state == 1 ? 1.0f : c.state == 2 ? 0.76f : c.state == 3 ? 0.5f : 0.64f;
  }
  // The growth factor stays outside the clamp, as the 0.12 floor would otherwise show at once and
  // spoil the reveal. The pixel minimums below still leave a small stub in unrevealed columns.
  c.amplitude = std::clamp((c.s + c.idle + 0.22f * c.glow + lead) * weight, 0.12f, 1.06f) * grow;
  c.up = std::max(m.U * c.amplitude, 1.6f);
  c.down = std::max(m.D * c.amplitude, 1.4f);
  return c;
}

void TikoSongMap::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  engine::Rect rect = GetRectTransform().GetRect();
  if (Density.empty() || rect.width <= 2 || rect.height <= 2) return;
  Layout m = Measure(rect, engine::Time::UnscaledTimeDouble(), Kick());
  if (ShowWell) DrawWell(vh, m);
  if (m.window) DrawWindowGlow(vh, m);
  columns_.clear();
  // Must run before the envelope and needles, which share these columns. Measure gives at least
  // 60, so DrawEnvelope can read the first without a check.
  for (int i = 0; i < m.n; ++i) columns_.push_back(ColumnAt(m, i));
  DrawEnvelope(vh, m, columns_);
  Box(vh, m.L, m.C - 0.6f, m.P, 1.2f, {0.91f, 0.73f, 0.46f, ShowWell ? 0.24f : 0.16f});
  DrawNeedles(vh, m, columns_);
  DrawSections(vh, m);
  if (m.window) DrawBrackets(vh, m);
  if (m.playheadDrawn) DrawPlayhead(vh, m);
}

void TikoSongMap::DrawWell(VertexHelper& vh, const Layout& m) const {
  const Color edge{0.014f, 0.022f, 0.03f, 0.95f}, middle{0.032f, 0.048f, 0.062f, 0.92f};
  VGradBox(vh, m.x0, m.y0, m.W, m.H / 2, edge, middle);
  VGradBox(vh, m.x0, m.y0 + m.H / 2, m.W, m.H / 2, middle, edge);
  Box(vh, m.x0, m.y0 + m.H - 1.2f, m.W, 1.2f, {0.91f, 0.73f, 0.46f, 0.22f});
  Box(vh, m.x0, m.y0, m.W, 1.2f, {0.91f, 0.73f, 0.46f, 0.15f});
}

// Brightest along the centre line and fading towards B and T; the two boxes meet at C with the
// same colour.
void TikoSongMap::DrawWindowGlow(VertexHelper& vh, const Layout& m) const {
  float x = m.L + m.P * m.a, w = std::max(m.P * (m.b - m.a), 2.0f);
  Color strong = IsTimingMap ? Color{0.98f, 0.68f, 0.38f, 0.18f} : Color{0.95f, 0.76f, 0.42f, 0.16f};
  Color faint{0.91f, 0.73f, 0.46f, 0.02f};
  VGradBox(vh, x, m.B, w, m.C - m.B, faint, strong);
  VGradBox(vh, x, m.C, w, m.T - m.C, strong, faint);
}

Color TikoSongMap::EnvelopeColor(const Layout& m, const Column& c) const {
  const Color grey{0.45f, 0.52f, 0.55f, 0.05f};
  if (IsTimingMap) {
    if (c.state == 3) return {0.96f, 0.42f, 0.26f, 0.26f};
    if (c.state == 2) return {0.96f, 0.68f, 0.26f, 0.20f};
    if (c.state == 1) return {0.98f, 0.88f, 0.62f, m.window && c.inWindow ? 0.25f : 0.15f};
    return grey;
  }
  // Played columns win over the window, so progress stays readable inside a practice range.
  if (c.played) return {0.98f, 0.94f, 0.86f, 0.2f + 0.18f * c.glow};
  if (!m.window) return {0.91f, 0.73f, 0.46f, 0.13f};
  return c.inWindow ? Color{0.96f, 0.76f, 0.42f, 0.22f + 0.6f * c.idle} : grey;
}

// Fills the gaps between neighbouring columns with quads that fade to clear at 1.32 times the
// needle height, giving a soft halo. Each right edge is reused as the next left edge, so its
// colours are converted once.
void TikoSongMap::DrawEnvelope(VertexHelper& vh, const Layout& m, const std::vector<Column>& columns) const {
  Column previous = columns[0];
  Color previousColor = EnvelopeColor(m, previous);
  Color32 before = To32(previousColor), beforeClear = To32(Clear(previousColor));
  for (int i = 1; i < m.n; ++i) {
    const Column& c = columns[static_cast<std::size_t>(i)];
    Color color = EnvelopeColor(m, c);
    Color32 now = To32(color), nowClear = To32(Clear(color));
    Quad32(vh, {previous.x, m.C}, {previous.x, m.C + 1.32f * previous.up}, {c.x, m.C + 1.32f * c.up}, {c.x, m.C},
           before, beforeClear, nowClear, now);
    Quad32(vh, {previous.x, m.C}, {previous.x, m.C - 1.32f * previous.down}, {c.x, m.C - 1.32f * c.down}, {c.x, m.C},
           before, beforeClear, nowClear, now);
    previous = c;
    before = now, beforeClear = nowClear;
  }
}

// Writes the core, middle and tip colours in that order, as DrawSculptedNeedle takes them. The
// order of the tests is the priority: timing state, playhead glow, played, then window.
void TikoSongMap::NeedleColors(const Layout& m, const Column& c, Color (&out)[3]) const {
  // The breath peaks at 0.1 inside a window, so g reaches 0.5 at most and the needles go only
  // halfway to their brighter colours.
  float g = Clamp01(5 * c.idle), e = std::min(c.glow, 1.0f);
  auto set = [&out](Color core, Color mid, Color tip) { out[0] = core, out[1] = mid, out[2] = tip; };
  if (IsTimingMap) {
    if (c.state == 1 && m.window && c.inWindow)
      return set({1, 0.97f + 0.03f * g, 0.88f + 0.12f * g, 1}, {0.97f, 0.83f, 0.52f, 0.96f},
                 {0.82f, 0.62f, 0.34f, 0.44f});
    if (c.state == 1)
      return set({0.98f, 0.93f, 0.8f, 0.94f}, {0.9f, 0.74f, 0.45f, 0.86f}, {0.82f, 0.62f, 0.34f, 0.44f});
    if (c.state == 2) return set({1, 0.82f, 0.38f, 0.96f}, {0.92f, 0.62f, 0.22f, 0.9f}, {0.78f, 0.46f, 0.15f, 0.46f});
    if (c.state == 3) return set({1, 0.58f, 0.38f, 0.98f}, {0.9f, 0.36f, 0.22f, 0.94f}, {0.74f, 0.24f, 0.15f, 0.55f});
    return set({0.74f, 0.6f, 0.4f, 0.44f}, {0.6f, 0.48f, 0.32f, 0.34f}, {0.48f, 0.38f, 0.25f, 0.2f});
  }
  if (c.glow > 0.05f) {
    Color rim{0.96f + 0.04f * e, 0.91f + 0.03f * e, 0.82f - 0.02f * e, 0.96f + 0.04f * e};
    return set({1, 0.97f + 0.03f * e, 0.9f + 0.1f * e, 1}, rim, mesh::WithAlpha(rim, 0.48f));
  }
  if (c.played) return set({1, 0.98f, 0.93f, 0.98f}, {0.95f, 0.9f, 0.8f, 0.92f}, {0.91f, 0.84f, 0.72f, 0.45f});
  if (!m.window) return set({1, 0.9f, 0.68f, 0.95f}, {0.91f, 0.72f, 0.43f, 0.86f}, {0.82f, 0.6f, 0.32f, 0.4f});
  if (c.inWindow)
    return set(mesh::Towards({1, 0.93f, 0.76f, 0.98f}, {1, 0.98f, 0.9f, 1}, g),
               mesh::Towards({0.95f, 0.76f, 0.44f, 0.95f}, {0.98f, 0.84f, 0.55f, 0.98f}, g),
               {0.91f, 0.68f, 0.35f, 0.46f});
  // Chart maps in a well keep the needles outside the window brighter than other maps do.
  if (ShowWell && !Holds.empty())
    return set({0.92f, 0.76f, 0.48f, 0.72f}, {0.84f, 0.65f, 0.38f, 0.62f}, {0.74f, 0.54f, 0.3f, 0.32f});
  set({0.82f, 0.66f, 0.42f, 0.5f}, {0.68f, 0.54f, 0.34f, 0.38f}, {0.56f, 0.44f, 0.28f, 0.2f});
}

void TikoSongMap::DrawNeedles(VertexHelper& vh, const Layout& m, const std::vector<Column>& columns) const {
  Color colors[3];
  for (const Column& c : columns) {
    NeedleColors(m, c, colors);
    DrawSculptedNeedle(vh, c.x, m.C, m.h, c.up, c.down, colors[0], colors[1], colors[2]);
    DrawColumnMarks(vh, m, c);
  }
}

void TikoSongMap::DrawColumnMarks(VertexHelper& vh, const Layout& m, const Column& c) const {
  const float x = c.x, h = m.h;
  if (IsTimingMap) {
    if (c.state == 2) Box(vh, x - 1.05f * h, m.B - 2.2f, 2.1f * h, 2, {1, 0.84f, 0.44f, 0.92f});
    if (c.state == 3) {
      float stem = m.C + c.up + 1;
      // The stem runs from just above the needle to the cap; a needle that already reaches the cap
      // gets a stem of zero height, not a negative one.
      Box(vh, x - 0.55f, stem, 1.1f, std::max(m.T + 1.2f - stem, 0.0f), {1, 0.64f, 0.42f, 0.55f});
      Box(vh, x - 1.25f * h, m.T + 1.2f, 2.5f * h, 2.6f, {1, 0.95f, 0.86f, 0.98f});
      Box(vh, x - 1.25f * h, m.T - 0.3f, 2.5f * h, 1.5f, {1, 0.52f, 0.32f, 0.94f});
    }
    return;
  }
  if (!ShowWell || Holds.empty()) return;
  int last = static_cast<int>(Holds.size()) - 1;
  // Holds may have another bin count than the drawn columns, so the index comes from the column's
  // fraction and not its number.
  int j = std::clamp(static_cast<int>(c.f * static_cast<float>(Holds.size())), 0, last);
  if (Holds[j] > 0.01f) Box(vh, x - h, m.T + 0.8f, 2 * h, 2, {0.96f, 0.93f, 0.86f, c.inWindow ? 0.9f : 0.45f});
  if (j < static_cast<int>(Chords.size()) && Chords[j] > 0)
    Box(vh, x - h, m.T + 3.2f, 2 * h, 2.2f, {1, 0.82f, 0.46f, c.inWindow ? 0.95f : 0.5f});
}

void TikoSongMap::DrawSections(VertexHelper& vh, const Layout& m) const {
  float height = ShowWell ? 0.82f * (m.T - m.B) : 0.65f * (m.U + m.D);
  for (float f : SectionFractions) {
    // SectionFractions is public and may be filled without SetChart's filter, so lines too near
    // the ends are dropped here as well.
    if (f <= 0.02f || f >= 0.98f) continue;
    Box(vh, m.L + m.P * f - 0.6f, m.C - height / 2, 1.2f, height, {0.91f, 0.73f, 0.46f, ShowWell ? 0.28f : 0.22f});
  }
}

void TikoSongMap::DrawBrackets(VertexHelper& vh, const Layout& m) const {
  float xL = m.L + m.P * m.a, xR = m.L + m.P * m.b;
  // With a well the brackets span the plot; without one they hug the tallest needle the layout
  // allows, just outside U and D.
  float bottom = ShowWell ? m.B - (IsTimingMap ? 2.2f : 1) : m.C - 1.02f * m.D;
  float top = ShowWell ? m.T + (IsTimingMap ? 3.4f : 1) : m.C + 1.02f * m.U;
  float height = top - bottom;
  // Arm length of the corners: 8% of the window's width, so 75 wide gives 6, held between 4.5 and
  // 8.
  float k = std::clamp(0.08f * (xR - xL), 4.5f, 8.0f);
  const Color glow{0.95f, 0.76f, 0.42f, 0.24f}, bracket{1, 0.95f, 0.84f, 0.92f};
  HGradBox(vh, xL - 5, bottom, 5, height, Clear(glow), glow);
  HGradBox(vh, xR, bottom, 5, height, glow, Clear(glow));
  Box(vh, xL - 1.6f, bottom, 1.8f, height, bracket);
  Box(vh, xL - 1.6f, top - 1.6f, k, 1.6f, bracket);
  Box(vh, xL - 1.6f, bottom, k, 1.6f, bracket);
  Box(vh, xR - 0.2f, bottom, 1.8f, height, bracket);
  // The arm ends at xR + 1.6, flush with the outer side of the right post, mirroring the left
  // bracket.
  Box(vh, xR - k + 1.6f, top - 1.6f, k, 1.6f, bracket);
  Box(vh, xR - k + 1.6f, bottom, k, 1.6f, bracket);
}

void TikoSongMap::DrawPlayhead(VertexHelper& vh, const Layout& m) const {
  float px = m.L + m.P * m.p, yb = m.y0 + 0.5f, yt = m.y0 + m.H - 0.5f;
  // On a timing map, a position in a missed or failed stretch gets a red marker. Its line is split
  // around the centre to leave room for the diamond.
  if (IsTimingMap && StateAt(m.p) == 3) {
    const Color red{1, 0.54f, 0.34f, 0.38f}, line{1, 0.96f, 0.9f, 0.98f}, cap{1, 0.96f, 0.88f, 1},
        band{1, 0.52f, 0.32f, 0.96f};
    HGradBox(vh, px - 9, yb, 9, yt - yb, Clear(red), red);
    HGradBox(vh, px, yb, 9, yt - yb, red, Clear(red));
    float upper = m.C + 0.54f * m.U, lower = m.C - 0.54f * m.D;
    Box(vh, px - 1.2f, upper, 2.4f, std::max(yt - upper, 2.0f), line);
    Box(vh, px - 1.2f, yb, 2.4f, std::max(lower - yb, 2.0f), line);
    Box(vh, px - 5.8f, yt - 2.6f, 11.6f, 2.6f, cap);
    Box(vh, px - 5.8f, yb, 11.6f, 2.6f, cap);
    Box(vh, px - 5.8f, yt - 4.2f, 11.6f, 1.6f, band);
    Box(vh, px - 5.8f, yb + 2.6f, 11.6f, 1.6f, band);
    DrawDiamond(vh, px, m.C, 4.2f, 4.2f, cap, {1, 0.52f, 0.32f, 0.95f});
    return;
  }
  // The halo's alpha follows the kick, from 0.32 at rest to 0.5 on a full pulse.
  const Color warm{1, 0.88f, 0.62f, 0.32f + 0.18f * m.kick};
  HGradBox(vh, px - 7, yb, 7, yt - yb, Clear(warm), warm);
  HGradBox(vh, px, yb, 7, yt - yb, warm, Clear(warm));
  Box(vh, px - 1.1f, yb, 2.2f, yt - yb, {1, 0.99f, 0.96f, 1});
  const Color white{1, 1, 1, 1}, edge{1, 0.92f, 0.74f, 0.85f};
  DrawDiamond(vh, px, yt - 1.5f, 4.2f, 3.2f, white, edge);
  DrawDiamond(vh, px, yb + 1.5f, 4.2f, 3.2f, white, edge);
}

}  // namespace tiko
