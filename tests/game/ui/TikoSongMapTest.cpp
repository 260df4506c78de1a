// The song map: its setters' data (waveform, chart, timing run), its mesh by layer, one needle by
// hand, its touches, and that a steady rebuild allocates nothing and a plain map stops rebuilding.

#include <gtest/gtest.h>

#include <cmath>

#include "base/Json.h"
#include "core/catalog/Catalog.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "game/Allocations.h"
#include "game/KitTestApp.h"
#include "game/ui/TikoSongMap.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Vector2;
using engine::VertexHelper;
using test::KitTest;

// Leaves id unset, since Chart() numbers the notes. The default end of 0 goes with taps; a hold
// passes its end in seconds, as in Note(1, 0, "hold", 2.1).
NoteData Note(double time, int lane, const char* kind = "tap", double end = 0) {
  NoteData note;
  note.time = time;
  note.lane = lane;
  note.kind = kind;
  note.end_time = end;
  return note;
}

// Ids run from 1 in the order given and overwrite whatever the notes carried; nothing is sorted,
// so callers list notes by time. The default 96 s makes one bin last one second when a map has 96
// bins, so a note at 10.2 s falls in bin 10.
ChartData Chart(std::vector<NoteData> notes, double duration = 96) {
  ChartData chart;
  chart.duration = duration;
  for (std::size_t i = 0; i < notes.size(); ++i) notes[i].id = static_cast<int>(i) + 1;
  chart.notes = std::move(notes);
  return chart;
}

// A map of a fixed size in the middle of the kit's canvas.
class SongMapTest : public KitTest {
 protected:
  // All four anchors sit at 0.5, so the size delta is the map's real size and not an offset from
  // its parent's. The object hangs under the kit's menu and stays there until a test destroys it,
  // which matters when several maps are made in one test.
  TikoSongMap& Map(float width = 600, float height = 120) {
    engine::Object* object = engine::Object::Create("Song map", &game->menu->Owner());
    auto& rect = *engine::RectTransform::Of(*object);
    TikoGame::Anchor(rect, 0.5f, 0.5f, 0.5f, 0.5f);
    rect.SetSizeDelta({width, height});
    return *object->AddComponent<TikoSongMap>();
  }
  // The layer counts are read straight after the setters with no frame run in between, so they
  // depend on Mesh() reflecting the fields as they stand at the call.
  static int Vertices(TikoSongMap& map) { return map.Mesh().CurrentVertCount(); }
};

// The expected values are a level raised to the power 0.82. With a full range, the level is 0.18 +
// 0.82 times the sample's place between the lowest and highest: sample 0 gives 0.18, sample 1
// gives 1. A spread of 0.05 keeps its own levels 0.4 and 0.45, and a quiet flat song is lifted to
// 0.22 so that it still shows.
TEST(SongMapWaveform, DensityFollowsTheSongsOwnRange) {
  struct Case {
    const char* name;
    std::vector<float> wave;
    std::vector<float> density;
  };
  const Case cases[] = {
      {"nearly flat: clamped, not stretched", {0.4f, 0.45f}, {std::pow(0.4f, 0.82f), std::pow(0.45f, 0.82f)}},
      {"full range: 0 to 0.18^0.82", {0, 1}, {std::pow(0.18f, 0.82f), 1}},
      {"quiet and flat: raised to 0.22", {0.1f, 0.12f}, {std::pow(0.22f, 0.82f), std::pow(0.22f, 0.82f)}},
      {"no samples draws nothing", {}, {}},
  };
  for (const Case& c : cases) {
    TikoSongMap map;
    // The map is built without an owner object, so this setter has to work without a canvas. The
    // pair -1, -1 asks for no highlighted window.
    map.SetWaveform(&c.wave, 30, -1, -1);
    ASSERT_EQ(map.Density.size(), c.density.size()) << c.name;
    for (std::size_t i = 0; i < c.density.size(); ++i) EXPECT_NEAR(map.Density[i], c.density[i], 1e-5) << c.name;
  }
  // Ties the rounded figure 0.245 to the formula, independent of the map.
  EXPECT_NEAR(std::pow(0.18f, 0.82f), 0.245f, 0.001f);
}

// SetChart takes the chart, the start and end of the range in seconds, and the number of bins. A
// chord needs two notes close in time and in the same bin: 2.98 and 3.01 are just 0.03 s apart,
// but they fall in bins 2 and 3 and so count as none.
TEST(SongMapChart, ChordsSectionsAndHolds) {
  struct Case {
    const char* name;
    std::vector<NoteData> notes;
    std::vector<float> chords;
  };
  // Ten bins of one second each.
  const Case cases[] = {
      {"0.04 s apart: a chord", {Note(2.3, 0), Note(2.34, 1)}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"0.05 s apart: none", {Note(2.3, 0), Note(2.35, 1)}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"neighbouring bins: never", {Note(2.98, 0), Note(3.01, 1)}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TikoSongMap map;
    map.SetChart(Chart(c.notes, 10), 0, 10, 10);
    EXPECT_EQ(map.Chords, c.chords) << c.name;
  }
  // Bin 1 holds two notes and bin 5 one. The fullest bin sets the scale, so bin 5 has half its
  // count: 0.5 * 0.84 + 0.16 = 0.58, while an empty bin keeps the floor of 0.16. The hold from 1
  // to 2.1 s is entered under the bin where it starts.
  ChartData chart = Chart({Note(1, 0, "hold", 2.1), Note(1.2, 1), Note(5, 2)}, 10);
  // Over 10 s these starts lie at 2 %, 50 % and 99 %; marks that close to either edge are dropped,
  // which leaves 0.5 alone.
  chart.sections = std::vector<SongSection>{{.start = 0.2}, {.start = 5}, {.start = 9.9}};
  TikoSongMap map;
  map.SetChart(chart, 0, 10, 10);
  EXPECT_EQ(map.SectionFractions, std::vector<float>{0.5f}) << "2 % and 99 % give no mark";
  EXPECT_NEAR(map.Holds[1], 1.1f / 2.2f, 1e-6);
  EXPECT_FLOAT_EQ(map.Density[1], 1) << "the fullest bin";
  EXPECT_FLOAT_EQ(map.Density[5], 0.5f * 0.84f + 0.16f);
  EXPECT_FLOAT_EQ(map.Density[0], 0.16f);
}

// Bins of one second: two notes in bin 10, judged in the order given.
TEST(SongMapTiming, ALaterNoteNeverLowersAState) {
  struct Case {
    const char* name;
    double firstError, secondError;  // NaN: let the note pass as a miss
    // State of the bin both notes share: 0 nothing settled, 1 perfect, 2 good, 3 missed. The
    // higher number wins whatever the order, so a perfect after a good leaves 2.
    std::int32_t state;
  };
  const double miss = std::nan("");
  const Case cases[] = {
      {"perfect, then a miss", 0, miss, 3},
      {"good, then a perfect", 0.12, 0, 2},
      {"two perfects", 0, 0, 1},
  };
  for (const Case& c : cases) {
    // The third note, at 50 s, lies far beyond the two being judged and shows that an unsettled
    // note leaves its bin at 0.
    ChartData chart = Chart({Note(10.2, 0), Note(10.6, 1), Note(50, 2)});
    RhythmSession session(chart, 0.16, 0.16);
    double times[] = {10.2, 10.6};
    double errors[] = {c.firstError, c.secondError};
    // Session time must run forward. A miss can therefore stand only second in a case: passing the
    // first note would advance to 11.2 s, beyond the second note at 10.6 s.
    for (int i = 0; i < 2; ++i) {
      if (std::isnan(errors[i])) {
        session.Advance(times[i] + 1);
      } else {
        // Brings the session to 1 ms before the press, so the tap is judged at its own time. With
        // an error of 0.12 the first press falls at 10.32 s, still ahead of the second note. The
        // loop index doubles as the lane.
        session.Advance(times[i] + errors[i] - 0.001);
        session.Tap(i, times[i] + errors[i]);
      }
    }
    TikoSongMap map;
    // The last argument is 64, yet 96 states must come back; the bin indexes below rely on that,
    // with one second to a bin.
    map.SetTimingRun(nullptr, &chart, &session, nullptr, -1, -1, 64);
    ASSERT_EQ(map.BinStates.size(), 96u);
    EXPECT_EQ(map.BinStates[10], c.state) << c.name;
    // No case advances past 11.6 s, so the note at 50 s is normally still open; the other branch
    // covers a session that was knocked out.
    EXPECT_EQ(map.BinStates[50], session.KnockedOut() && session.FailureTime() >= 50 ? 3 : 0) << c.name;
  }
  ChartData chart = Chart({Note(10, 0)});
  RhythmSession untouched(chart, 0.16, 0.16);
  TikoSongMap map;
  map.SetTimingRun(nullptr, &chart, &untouched, nullptr, -1, -1, 64);
  EXPECT_EQ(map.BinStates, std::vector<std::int32_t>(96, 0)) << "no settled note: all states 0";
}

// The needle stands at x 10 with its centre at y 20, half-width 2, reaching 10 up and 5 down, so
// its ends are at 30 and 15. It is four separate quads in this order: upper body, upper tip, lower
// body, lower tip. Corners are repeated between quads, which makes 16 vertices, and the colours
// run from core at the centre through mid at the shoulders to tip at the ends.
TEST(SongMapDrawing, OneNeedleByHand) {
  VertexHelper vh;
  Color core{1, 0, 0, 1}, mid{0, 1, 0, 1}, tip{0, 0, 1, 1};
  TikoSongMap::DrawSculptedNeedle(vh, 10, 20, 2, 10, 5, core, mid, tip);
  // Tip length min(3.5, 2.4) = 2.4, narrow half-width 0.76, shoulders 27.6 and 17.4.
  const std::vector<std::pair<Vector2, Color>> expected{
      {{8, 20}, core},    {{8, 27.6f}, mid},  {{12, 27.6f}, mid},  {{12, 20}, core},
      {{8, 27.6f}, mid},  {{9.24f, 30}, tip}, {{10.76f, 30}, tip}, {{12, 27.6f}, mid},
      {{8, 17.4f}, mid},  {{8, 20}, core},    {{12, 20}, core},    {{12, 17.4f}, mid},
      {{9.24f, 15}, tip}, {{8, 17.4f}, mid},  {{12, 17.4f}, mid},  {{10.76f, 15}, tip},
  };
  ASSERT_EQ(vh.CurrentVertCount(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(vh.Vertices()[i].position.x, expected[i].first.x, 1e-4) << i;
    EXPECT_NEAR(vh.Vertices()[i].position.y, expected[i].first.y, 1e-4) << i;
    // The mesh stores 32-bit colours, so the expected float colour goes through the same
    // conversion before the exact comparison.
    EXPECT_EQ(vh.Vertices()[i].color, VertexHelper::ToColor32(expected[i].second)) << i;
  }
  EXPECT_EQ(std::vector<std::uint32_t>(vh.Indices().begin(), vh.Indices().begin() + 6),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}))
      << "quads as (A, B, C), (A, C, D)";
}

TEST(SongMapDrawing, WindowsAndBands) {
  TikoSongMap map;
  std::vector<float> wave(120, 0.5f);
  struct Case {
    const char* name;
    double start, end;
    float a, b;
  };
  // A window narrower than 8.5 % of the song grows around its middle, then is pushed back inside
  // the strip. For 95 to 97 s of 100, the middle 0.96 would give 0.9175 to 1.0025; shifted left to
  // end at 1 it starts at 0.915. A window already wide enough, such as 20 to 40 s, keeps its
  // edges.
  const Case cases[] = {
      {"0.5 % widened to 8.5 % around its middle", 50, 50.5, 0.50250f - 0.0425f, 0.50250f + 0.0425f},
      {"late and short: 0.915 to 1", 95, 97, 0.915f, 1},
      {"a plain window", 20, 40, 0.2f, 0.4f},
  };
  for (const Case& c : cases) {
    map.SetWaveform(&wave, 100, c.start, c.end);
    // Measure works on a rectangle and a time passed in, so the layout can be checked without a
    // canvas or a running clock.
    TikoSongMap::Layout m = map.Measure({0, 0, 600, 120}, 1, 0);
    EXPECT_NEAR(m.a, c.a, 1e-5) << c.name;
    EXPECT_NEAR(m.b, c.b, 1e-5) << c.name;
  }
  map.Position = std::nan("");
  EXPECT_FALSE(map.Measure({0, 0, 600, 120}, 1, 0).playheadDrawn) << "a non-finite position draws no playhead";
  // The 20 to 40 s window of the last case is still set here; with a position of NaN the layout
  // must nevertheless report no window.
  EXPECT_FALSE(map.Measure({0, 0, 600, 120}, 1, 0).window);
  map.Position = 0;
  TikoSongMap::Layout m = map.Measure({0, 0, 600, 120}, 1, 0);
  EXPECT_TRUE(m.playheadDrawn) << "the line is drawn at 0";
  EXPECT_FALSE(m.playhead) << "but nothing is played and nothing glows";
  // The plot is 14 narrower than the rectangle. The step to 96 columns comes just above a plot
  // width of 480, so 480 itself still gets 64.
  EXPECT_EQ(map.Measure({0, 0, 494, 120}, 1, 0).n, 64) << "plot 480 wide";
  EXPECT_EQ(map.Measure({0, 0, 495, 120}, 1, 0).n, 96) << "plot 481 wide";
  // Bands: 36 bands, a column at 17.5 / 35 reads band 18, one at 16.5 / 35 band 16.
  map.LiveBands.assign(36, 0);
  // One lit band among dark ones: a column's s reaches 1 when it reads band 18 and stays below
  // when it reads a neighbour.
  map.LiveBands[18] = 1;
  map.AnimateIdle = false;
  map.SetWaveform(&wave, 100, -1, -1);
  // Idle motion is off and the reveal is finished before columns are read, so the live bands are
  // what varies in the checks below.
  map.SkipReveal();
  TikoSongMap::Layout bands = map.Measure({0, 0, 600, 120}, 1, 0);
  // Overrides the measured column count to put a column at a chosen band position. The position is
  // the column's centre as a fraction times 35, the last band's index: column 35 of 70 gives 35.5
  // / 70 * 35 = 17.75.
  bands.n = 70;  // column i sits at (i + 0.5) / 70, band position (i + 0.5) / 2
  EXPECT_NEAR(map.ColumnAt(bands, 35).s, 1, 1e-6) << "17.75 rounds to 18";
  bands.n = 35;  // column 17: band position 17.5 → 18 (even)
  EXPECT_NEAR(map.ColumnAt(bands, 17).s, 1, 1e-6);
  bands.n = 35;  // column 16: 16.5 → 16 (even)
  EXPECT_LT(map.ColumnAt(bands, 16).s, 1);
}

// The expected totals are sums of layers, so adding a quad to a layer changes the cases that show
// it. The plain strip, for example, has 59 * 8 = 472 for the envelope, 4 for the centre line and
// 60 * 16 = 960 for the needles, 1436 in all.
TEST_F(SongMapTest, VertexCountsPerLayerSet) {
  std::vector<float> wave(120, 0.5f);
  const int needle = 16, box = 4, diamond = 5;
  // The envelope fills the gaps between neighbouring columns, eight vertices to a gap, hence n - 1
  // and not n.
  auto envelope = [](int n) { return (n - 1) * 8; };
  const int playhead = 2 * box + box + 2 * diamond;
  struct Case {
    const char* name;
    float width;
    std::function<void(TikoSongMap&)> set;
    int vertices;
  };
  const Case cases[] = {
      {"plain strip: 60 columns, centre line", 600,
       [&](TikoSongMap& m) {
         m.ShowWell = false, m.ShowPlayhead = false;
         m.SetWaveform(&wave, 100, -1, -1);
       },
       envelope(60) + box + 60 * needle},
      {"HUD: 88 columns and the playhead", 600,
       [&](TikoSongMap& m) {
         m.ShowWell = false, m.IsHudMode = true, m.Position = 30;
         m.SetWaveform(&wave, 100, -1, -1);
       },
       envelope(88) + box + 88 * needle + playhead},
      {"well, window, two sections and the playhead: 96 columns", 600,
       [&](TikoSongMap& m) {
         // No sections come with a waveform, so the marks are written into the field directly.
         m.SetWaveform(&wave, 100, 20, 40);
         m.SectionFractions = {0.3f, 0.6f};
       },
       4 * box + 2 * box + envelope(96) + box + 96 * needle + 2 * box + 8 * box + playhead},
      {"timing map in a missed bin: the miss marker", 600,
       [&](TikoSongMap& m) {
         ChartData chart = Chart({Note(48, 0)}, 96);
         // No session is passed; the states are filled in by hand below, after the setter.
         // Position 48.5 s of 96 lies in bin 48, the one marked missed, which brings up the
         // marker.
         m.SetTimingRun(nullptr, &chart, nullptr, nullptr, -1, -1, 96);
         m.BinStates.assign(96, 0);
         m.BinStates[48] = 3;
         m.Position = 48.5;
       },
       // one missed column of 96 draws stem, cap and band
       4 * box + envelope(96) + box + 96 * needle + 3 * box + 2 * box + 2 * box + 4 * box + diamond},
      {"too low to draw", 600,
       [&](TikoSongMap& m) {
         m.SetWaveform(&wave, 100, -1, -1);
         engine::RectTransform::Of(m.Owner())->SetSizeDelta({600, 2});
       },
       0},
  };
  for (const Case& c : cases) {
    TikoSongMap& map = Map(c.width);
    c.set(map);
    map.SkipReveal();
    EXPECT_EQ(Vertices(map), c.vertices) << c.name;
    // The maps share one parent, so each is removed before the next case builds its own.
    engine::Object::Destroy(&map.Owner());
  }
}

// The layout takes its time as an argument, so the reveal is sampled at exact moments after
// spawnTime with no frames run. Idle motion is off because it could disturb the final amplitude.
TEST_F(SongMapTest, RevealGrowsFromTheMinimumHeights) {
  std::vector<float> wave(120, 0.8f);
  TikoSongMap& map = Map();
  map.AnimateIdle = false;
  map.SetWaveform(&wave, 100, -1, -1);
  TikoSongMap::Layout m = map.Measure({0, 0, 600, 120}, map.spawnTime, 0);
  // At the moment of spawning, both ends of the strip stand at the floor, 1.6 up and 1.4 down,
  // although the waveform is at 0.8 throughout.
  EXPECT_FLOAT_EQ(map.ColumnAt(m, 0).up, 1.6f);
  EXPECT_FLOAT_EQ(map.ColumnAt(m, 95).down, 1.4f);
  m = map.Measure({0, 0, 600, 120}, map.spawnTime + 0.56, 0);
  EXPECT_GT(map.ColumnAt(m, 95).up, 1.6f);
  // A column samples the waveform at its centre, so the last of 96 reads at 95.5 / 96. The sample
  // is held between 0.12 and 1.06.
  EXPECT_NEAR(map.ColumnAt(m, 95).amplitude, std::clamp(map.SampleSmooth(95.5f / 96), 0.12f, 1.06f), 1e-5)
      << "fully grown after 0.56 s";
}

TEST_F(SongMapTest, KetraLomsWaveformAndScreenshots) {
  // A catalog that can't be loaded becomes an empty object, so the test ends at the song lookup
  // below with a plain failure.
  auto catalog = JsonRead<Catalog>(engine::Resources::LoadText("Tiko/catalog").value_or("{}"));
  auto song =
      std::find_if(catalog.songs.begin(), catalog.songs.end(), [](const Song& s) { return s.id == "ketra-lom"; });
  ASSERT_NE(song, catalog.songs.end());
  ASSERT_EQ(song->waveform.size(), 120u);
  EXPECT_FLOAT_EQ(*std::max_element(song->waveform.begin(), song->waveform.end()), 1);
  TikoSongMap& map = Map(960, 200);
  map.SetWaveform(&song->waveform, song->duration, song->duration * 0.3, song->duration * 0.55);
  map.Position = song->duration * 0.4;
  float lo = *std::min_element(song->waveform.begin(), song->waveform.end());
  // Uses 1 as the top of the song's range, which holds because the maximum was checked above.
  EXPECT_NEAR(map.Density.front(), std::pow(0.18f + 0.82f * (song->waveform[0] - lo) / (1 - lo), 0.82f), 1e-5);
  // Twelve frames at 1/60 s are 0.2 s, within the 0.56 s reveal; the sixty further frames before
  // the second picture take the map well past it.
  Frame(12);
  std::filesystem::create_directories("screenshots");
  engine::Graphics::SaveScreenshot("screenshots/song-map-reveal.png");
  Frame(60);
  engine::Graphics::SaveScreenshot("screenshots/song-map-revealed.png");
}

// With 60 s over 96 bins, one bin lasts 0.625 s, so the notes at 10, 20 and 30 s land in bins 16,
// 32 and 48. The position 30.2 s gives 48.3, the same bin as the missed hold.
TEST_F(SongMapTest, TimingMapAfterAMissAndAWindowWithSections) {
  ChartData chart = Chart({Note(10, 0), Note(20, 1), Note(30, 2, "hold", 31.5), Note(40, 3)}, 60);
  chart.sections = std::vector<SongSection>{{.start = 0}, {.start = 15}, {.start = 35}};
  RhythmSession session(chart, 0.16, 0.16);
  session.Advance(9.999);
  session.Tap(0, 10);
  session.Advance(19.95);
  // Pressed 0.1 s late, which the session accepts but doesn't grade as perfect, so the bin gets
  // state 2.
  session.Tap(1, 20.1);
  session.Advance(32);  // the hold passes unplayed: a miss
  TikoSongMap& timing = Map(960, 160);
  // The two maps are moved 200 up and 200 down so that both fit in one screenshot without overlap.
  engine::RectTransform::Of(timing.Owner())->SetAnchoredPosition({0, 200});
  timing.SetTimingRun(nullptr, &chart, &session, nullptr, -1, -1, 96);
  timing.Position = 30.2;
  EXPECT_EQ(timing.BinStates[16], 1);
  EXPECT_EQ(timing.BinStates[32], 2) << "a late press";
  EXPECT_EQ(timing.BinStates[48], 3) << "the red diamond stands at the playhead";
  TikoSongMap& window = Map(960, 160);
  engine::RectTransform::Of(window.Owner())->SetAnchoredPosition({0, -200});
  window.ShowPlayhead = false;
  window.SetChart(chart, 0, 60, 64);
  window.WindowStart = 12, window.WindowEnd = 33;
  // Of the starts 0, 15 and 35 s, the one at the very beginning gives no mark.
  ASSERT_EQ(window.SectionFractions.size(), 2u);
  Frame(60);
  std::filesystem::create_directories("screenshots");
  engine::Graphics::SaveScreenshot("screenshots/song-map-timing-miss-and-window.png");
}

TEST_F(SongMapTest, SteadyRebuildAllocatesNothingAndPlainMapsSettle) {
  std::vector<float> wave(120, 0.6f);
  TikoSongMap& live = Map();
  live.SetWaveform(&wave, 100, 20, 40);
  live.LiveBands.assign(36, 0.5f);
  live.SectionFractions = {0.3f};
  live.Position = 30;
  // The first frames may allocate while buffers grow to size; counting starts after them, so the
  // zero applies to the steady state.
  Frame(3);
  long long before = test::ThreadAllocations();
  Frame(5);
  EXPECT_EQ(test::ThreadAllocations() - before, 0) << "five frames of a live map";
  // The rebuild count belongs to the canvas, not to a map. A live map left on it could keep
  // raising the count and spoil the check below.
  engine::Object::Destroy(&live.Owner());

  TikoSongMap& plain = Map();
  // Idle motion and the playhead are both switched off, leaving the reveal as the reason to
  // rebuild; once it has ended, the count must stand still.
  plain.AnimateIdle = false, plain.ShowPlayhead = false;
  plain.SetWaveform(&wave, 100, -1, -1);
  Frame(60);  // past 0.75 s at 1/60
  std::uint64_t settled = game->canvas->RebuildCount();
  Frame(10);
  EXPECT_EQ(game->canvas->RebuildCount(), settled) << "a plain map stops rebuilding";
}

TEST_F(SongMapTest, TouchesSeekOnlyWithASeekAndOncePerTap) {
  std::vector<float> wave(120, 0.6f);
  TikoSongMap& map = Map(600, 120);
  map.SetWaveform(&wave, 100, -1, -1);
  Frame();
  auto& rect = map.GetRectTransform();
  // Turns a fraction of the map's width into a screen point at half height, read from the current
  // rectangle, so a frame has to have laid the map out first.
  auto at = [&](float fraction) {
    engine::Rect r = rect.GetRect();
    engine::Vector3 w = rect.LocalToWorld({r.x + r.width * fraction, r.y + r.height / 2});
    return Vector2{w.x, w.y};
  };
  EXPECT_FALSE(map.Raycast(at(0.5f))) << "no seek: touches pass through";
  std::vector<double> sought;
  map.Seek = [&](double seconds) { sought.push_back(seconds); };
  EXPECT_TRUE(map.Raycast(at(0.5f)));
  Vector2 left = at(0), right = at(1), mid = at(0.5f);
  // This tap goes through the input script and event system, so the count also shows that lifting
  // the finger doesn't seek again. The calls further down go to the handlers directly to reach the
  // exact edges.
  app->Script().Tap(3, mid.x, mid.y, engine::Time::RealTime(), 0.05);
  Frame(8);
  ASSERT_EQ(sought.size(), 1u) << "a tap seeks once";
  EXPECT_NEAR(sought[0], 50, 0.5);
  engine::PointerEventData e;
  e.position = left;
  map.OnPointerDown(e);
  e.position = right;
  map.OnDrag(e);
  // One seek from the tap, one from the press at the left edge and one from the drag to the right
  // edge, which map to 0 and 100 s.
  ASSERT_EQ(sought.size(), 3u);
  EXPECT_NEAR(sought[1], 0, 1e-3);
  EXPECT_NEAR(sought[2], 100, 1e-3);
}

// These maps have no Seek, so they let touches through to the list behind them. Twelve rows of 220
// give the list 2640 of content to scroll.
TEST_F(SongMapTest, ADragFromAPlainMapInAListScrollsTheList) {
  engine::RectTransform* list = game->Scroller(*game->menu, 0.05f, 0.95f);
  std::vector<float> wave(120, 0.6f);
  TikoSongMap* plain = nullptr;
  for (int i = 0; i < 12; ++i) {
    engine::RectTransform* row = game->Row(*list, "Card " + std::to_string(i), 220);
    engine::Object* object = engine::Object::Create("Card map", &row->Owner());
    TikoGame::Anchor(*engine::RectTransform::Of(*object), 0.05f, 0.2f, 0.95f, 0.8f);
    auto* map = object->AddComponent<TikoSongMap>();
    map->ShowWell = false, map->ShowPlayhead = false, map->AnimateIdle = false;
    map->SetWaveform(&wave, 100, -1, -1);
    if (i == 1) plain = map;
  }
  Frame(3);
  engine::ScrollRect* scroll = game->shellScroll;
  ASSERT_NE(scroll, nullptr);
  float before = scroll->VerticalNormalizedPosition();
  auto& rect = plain->GetRectTransform();
  engine::Vector3 w = rect.LocalToWorld(rect.GetRect().Center());
  double now = engine::Time::RealTime();
  app->Script().Add({.kind = engine::InputKind::TouchDown, .finger = 6, .x = w.x, .y = w.y, .timestamp = now});
  // The finger climbs 320 in eight steps of 40, spread over time so that the list sees a drag and
  // not a single jump.
  for (int step = 1; step <= 8; ++step)
    app->Script().Add({.kind = engine::InputKind::TouchMove,
                       .finger = 6,
                       .x = w.x,
                       .y = w.y + 40.0f * static_cast<float>(step),
                       .timestamp = now + 0.016 * step});
  app->Script().Add(
      {.kind = engine::InputKind::TouchUp, .finger = 6, .x = w.x, .y = w.y + 320, .timestamp = now + 0.2});
  // Twenty frames at 1/60 s cover the 0.2 s of scripted touches, including the lift.
  Frame(20);
  EXPECT_LT(scroll->VerticalNormalizedPosition(), before) << "the list scrolled under the finger";
}

// Finger 1 rests at 0.25 while finger 2 lands at 0.75, moves to 0.9 and lifts first. A seek by the
// second finger would show up as one of those larger fractions.
TEST_F(SongMapTest, WaveformSeekFollowsTheFirstFingerOnly) {
  engine::Object* strip = engine::Object::Create("Seek strip", &game->menu->Owner());
  auto& rect = *engine::RectTransform::Of(*strip);
  TikoGame::Anchor(rect, 0.1f, 0.4f, 0.9f, 0.6f);
  strip->AddComponent<engine::Image>()->SetColor({0.2f, 0.2f, 0.2f, 1});
  auto* seek = strip->AddComponent<TikoWaveformSeek>();
  std::vector<float> fractions;
  seek->Seek = [&](float f) { fractions.push_back(f); };
  Frame();
  auto at = [&](float fraction) {
    engine::Rect r = rect.GetRect();
    engine::Vector3 w = rect.LocalToWorld({r.x + r.width * fraction, r.y + r.height / 2});
    return Vector2{w.x, w.y};
  };
  double now = engine::Time::RealTime();
  Vector2 first = at(0.25f), second = at(0.75f);
  app->Script().Add({.kind = engine::InputKind::TouchDown, .finger = 1, .x = first.x, .y = first.y, .timestamp = now});
  app->Script().Add(
      {.kind = engine::InputKind::TouchDown, .finger = 2, .x = second.x, .y = second.y, .timestamp = now + 0.01});
  app->Script().Add(
      {.kind = engine::InputKind::TouchMove, .finger = 2, .x = at(0.9f).x, .y = second.y, .timestamp = now + 0.02});
  app->Script().Add(
      {.kind = engine::InputKind::TouchUp, .finger = 2, .x = at(0.9f).x, .y = second.y, .timestamp = now + 0.03});
  app->Script().Add(
      {.kind = engine::InputKind::TouchUp, .finger = 1, .x = first.x, .y = first.y, .timestamp = now + 0.04});
  Frame(8);
  // Without a recorded seek the loop below would pass having compared nothing.
  ASSERT_FALSE(fractions.empty());
  for (float f : fractions) EXPECT_NEAR(f, 0.25f, 0.01f) << "only the first finger seeks";
  // After the owning finger lifts, the strip must hold no contact, so that a later touch can take
  // it over.
  EXPECT_EQ(seek->contact, TikoWaveformSeek::NoContact);
}

}  // namespace
}  // namespace tiko
