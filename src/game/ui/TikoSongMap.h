#pragma once
// The song strip every page shares: a song from start to end as a row of glowing needles, from its
// stored waveform, from its chart's density, or after a run as a timing map coloured by how each
// stretch was played; with an optional practice window, section, hold and chord marks, a playhead,
// an idle breath, a left-to-right reveal, the preview's live bands, and seeking by touch.
//
// A map takes touches only while Seek is set: as the nearest handler it would otherwise swallow
// the touches of a seek panel or the drags of a list it sits in. A tap seeks once (on the press),
// drags seek at each step, and the click is consumed without seeking again. A page that acts on
// the chosen spot only once the finger is off (a map that starts a run) sets Released as well.
//
// `TikoWaveformSeek` turns the first pointer on any strip into seek fractions 0..1.

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace tiko {

struct ChartData;
struct Song;
struct TikoRun;
class RhythmSession;

class TikoSongMap : public engine::Graphic,
                    public engine::PointerDownHandler,
                    public engine::DragHandler,
                    public engine::PointerUpHandler,
                    public engine::PointerClickHandler {
 public:
  static constexpr int TimingBins = 96;

  std::vector<float> Density;
  std::vector<float> Holds;
  std::vector<float> Chords;
  std::vector<float> SectionFractions;
  std::vector<float> LiveBands;  // empty: no live spectrum
  std::vector<std::int32_t> BinStates;
  double Duration = 1;
  double Position = 0;
  double WindowStart = -1, WindowEnd = -1;
  bool ShowPlayhead = true;
  bool ShowWell = true;
  bool IsHudMode = false;
  bool AnimateIdle = true;
  bool IsTimingMap = false;
  std::function<void(double)> Seek;
  // Called when the pointer that sought is lifted, after its last seek; none by default.
  std::function<void()> Released;
  // Unscaled time of the reveal's start, negative for none; doubles, so the idle motion stays
  // smooth after hours of play.
  double spawnTime = -1;
  float animWinStart = -1, animWinEnd = -1;
  bool winInitialised = false;

  // A waveform map of the whole song; null or empty draws nothing.
  void SetWaveform(const std::vector<float>* wave, double duration, double winStart, double winEnd);
  // A chart map of the notes in start .. start + duration, in bins columns.
  void SetChart(const ChartData& data, double start, double duration, int bins);
  // A timing map of a finished or failed run, binned by the session's own notes (a practice
  // session's sliced chart has other indices than the page's chart). The run is not read.
  void SetTimingRun(const Song* song, const ChartData* data, const RhythmSession* session, const TikoRun* run,
                    double winStart, double winEnd, int bins);
  void TriggerReveal();
  void SkipReveal();

  bool Raycast(engine::Vector2 screen) const override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerClick(engine::PointerEventData& e) override;

  // ---- Drawing ----
  float SampleSmooth(float f) const;
  static void Quad(engine::VertexHelper& vh, engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d,
                   engine::Color ca, engine::Color cb, engine::Color cc, engine::Color cd);
  static void Box(engine::VertexHelper& vh, float x, float y, float w, float h, engine::Color color);
  static void VGradBox(engine::VertexHelper& vh, float x, float y, float w, float h, engine::Color bottom,
                       engine::Color top);
  static void HGradBox(engine::VertexHelper& vh, float x, float y, float w, float h, engine::Color left,
                       engine::Color right);
  static void DrawSculptedNeedle(engine::VertexHelper& vh, float cx, float cy, float hw, float up, float down,
                                 engine::Color core, engine::Color mid, engine::Color tip);
  static void DrawDiamond(engine::VertexHelper& vh, float cx, float cy, float rx, float ry, engine::Color core,
                          engine::Color edge);

  // What one rebuild works from: the rectangle's plot geometry and the moment's values.
  struct Layout {
    float x0 = 0, y0 = 0, W = 0, H = 0;
    float L = 0, P = 0, B = 0, T = 0, C = 0, U = 0, D = 0;
    int n = 0;
    float h = 0;
    double now = 0;
    float age = 99, kick = 0, p = 0;
    bool playhead = false, playheadDrawn = false, window = false;
    float a = 0, b = 1;
  };
  struct Column {
    float f = 0, x = 0, s = 0, idle = 0, glow = 0, amplitude = 0, up = 0, down = 0;
    bool inWindow = true, played = false;
    std::int32_t state = 0;
  };
  Layout Measure(engine::Rect rect, double now, float kick) const;
  Column ColumnAt(const Layout& m, int i) const;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  void Update() override;
  void OnEnable() override;

 private:
  void Restart();
  void SeekAt(const engine::PointerEventData& e) const;
  bool HasWindow() const;
  std::int32_t StateAt(float f) const;
  void DrawWell(engine::VertexHelper& vh, const Layout& m) const;
  void DrawWindowGlow(engine::VertexHelper& vh, const Layout& m) const;
  void DrawEnvelope(engine::VertexHelper& vh, const Layout& m, const std::vector<Column>& columns) const;
  void DrawNeedles(engine::VertexHelper& vh, const Layout& m, const std::vector<Column>& columns) const;
  void DrawColumnMarks(engine::VertexHelper& vh, const Layout& m, const Column& c) const;
  void DrawSections(engine::VertexHelper& vh, const Layout& m) const;
  void DrawBrackets(engine::VertexHelper& vh, const Layout& m) const;
  void DrawPlayhead(engine::VertexHelper& vh, const Layout& m) const;
  engine::Color EnvelopeColor(const Layout& m, const Column& c) const;
  void NeedleColors(const Layout& m, const Column& c, engine::Color (&out)[3]) const;

  // The columns of the current rebuild, measured once for the envelope and the needles; kept, so
  // a steady rebuild allocates nothing.
  std::vector<Column> columns_;
};

class TikoWaveformSeek : public engine::Behaviour,
                         public engine::InitializePotentialDragHandler,
                         public engine::PointerDownHandler,
                         public engine::DragHandler,
                         public engine::PointerUpHandler {
 public:
  static constexpr int NoContact = INT_MIN;
  std::function<void(float)> Seek;
  int contact = NoContact;

  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 protected:
  void OnDisable() override { contact = NoContact; }

 private:
  void Report(engine::Vector2 screen) const;
};

}  // namespace tiko
