// The live radio source on the real stand-in server (in-process, its programme clock bound to the
// game's virtual time, streaming ahead of the wall): the ring holds the programme's link decoded
// and resampled offline sample for sample, the server's titles land on the ring's time axis, the
// charted song is recognised on the exact stream axis, and every failure of the stream ends on
// the local mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "base/Json.h"
#include "base/Log.h"
#include "content/AudioCodecs.h"
#include "core/chart/ChartData.h"
#include "core/radio/RadioEnvelope.h"
#include "core/radio/RadioOnsets.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "game/GameTestApp.h"
#include "game/online/radio/StandInRadio.h"
#include "game/online/radio/TikoLiveRadio.h"
#include "server/RadioProgramme.h"
#include "server/StandInServer.h"

namespace tiko {
namespace {

namespace fs = std::filesystem;
using server::Fault;
using server::RadioProgramme;
using server::StandInServer;

class LiveRadioSourceTest : public test::GameTest {
 public:
  void SetUp() override {
    server = test::DemoContentServer(serverFolder);
    programme = test::GameClockProgramme(*server);
    ASSERT_NE(programme, nullptr);
    programme->SetUnpaced(true);
    port = server->Start();
  }
  void TearDown() override {
    radio.reset();
    GameTest::TearDown();
    server.reset();
  }
  void Boot(int serverPort) {
    Start({"--server-host", "127.0.0.1", "--server-port", std::to_string(serverPort), "--ca-file", server->CaFile()});
    Frame(3);
    app->SetRenderFrameInterval(1 << 20);
    test::BindDecoder(Platform(), *programme);
    AwaitEventsBeforeEachFrame();
  }

  // A fresh server, programme and game for the next row of a table.
  void Restart() {
    TearDown();
    SetUp();
    heardFrom.reset();
    heard.clear();
    notes.clear();
    lineChanges.clear();
  }
  static bool Logged(const LogCapture& log, std::string_view start) {
    for (const auto& line : log.Lines())
      if (line.text.starts_with(start)) return true;
    return false;
  }

  RadioTrack Track(const std::string& id) const {
    RadioTrack track;
    for (const Song& song : game->catalog.songs)
      if (song.id == id) track.Song = song;
    track.Chart = JsonRead<ChartData>(*engine::Resources::LoadText("Tiko/Charts/" + id + "-full-normal"));
    track.Bed = "Tiko/Songs/" + id + "/backing";
    track.Drums = "Tiko/Songs/" + id + "/drums";
    track.Envelope = RadioEnvelope::Key(std::nullopt, id);
    track.Resource = true;
    return track;
  }

  void StartRadio(std::vector<RadioTrack> fallback = {}) {
    radio = std::make_unique<TikoLiveRadio>();
    radio->LoadStemsNow = true;
    radio->StartRadio(std::move(fallback), false);
  }
  // One frame: the source's tick, then what the player heard in it drained from the ring, as the
  // audio output does once the source is ready and seeked.
  // The detector's notes are taken after every tick, as the jam takes them; each change of the
  // lyric line is kept with the heard time it showed at.
  void Step() {
    Frame();
    radio->Tick(HeardTime());
    notes.insert(notes.end(), radio->Detector.Ready.begin(), radio->Detector.Ready.end());
    radio->Detector.Ready.clear();
    if (lineChanges.empty() ? !radio->LiveLine().empty() : radio->LiveLine() != lineChanges.back().second)
      lineChanges.emplace_back(HeardTime(), radio->LiveLine());
    if (!heardFrom && radio->Ready()) {
      heardFrom = engine::Time::RealTime();
      radio->Seek(0);
    }
    if (!heardFrom) return;
    auto due = static_cast<std::size_t>((engine::Time::RealTime() - *heardFrom) * TikoLiveRadio::Rate);
    if (due <= heard.size()) return;
    std::size_t from = heard.size();
    heard.resize(due);
    radio->Read(heard.data() + from, static_cast<int>(due - from));
  }
  template <class F>
  bool StepUntil(F condition, double seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds * 120) && !condition(); ++frame) Step();
    return condition();
  }
  // The programme's link of that song, decoded and resampled offline.
  std::vector<float> OfflineRing(int song) const {
    const std::string& bytes = programme->LinkOf(song).bytes;
    return content::RadioMono(content::DecodeOgg(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
  }

  TempFolder serverFolder;
  std::unique_ptr<StandInServer> server;
  std::unique_ptr<RadioProgramme> programme;
  int port = 0;
  std::unique_ptr<TikoLiveRadio> radio;
  // Heard time now (ring seconds), 0 before the first seek.
  double HeardTime() const { return heardFrom ? engine::Time::RealTime() - *heardFrom : 0; }
  // The lyric line sung at some second of song `song` within ±tolerance of `at` is `text` (""
  // between lines).
  bool SungNear(int song, double at, const std::string& text, double tolerance) const {
    const auto& lines = programme->List().songs[static_cast<std::size_t>(song)].lines;
    for (int step = -10; step <= 10; ++step) {
      double t = at + tolerance * step / 10;
      std::string sung;
      for (const auto& line : lines)
        if (line.at <= t && t < line.end) sung = line.text;
      if (sung == text) return true;
    }
    return false;
  }

  std::optional<double> heardFrom;
  std::vector<float> heard;
  std::vector<NoteData> notes;
  std::vector<std::pair<double, std::string>> lineChanges;
};

TEST_F(LiveRadioSourceTest, TheRingIsTheStreamAndTheChartedSongIsRecognisedOnItsAxis) {
  Boot(port);
  const int song = programme->SongIndex("vind-rost");
  programme->JumpTo(song, RadioProgramme::Burst);  // the burst reaches back to the song's start
  // A track change to the radio-only song after it, well after the recognition.
  programme->CutAt(programme->Position() + 24);
  ASSERT_TRUE(programme->CutPosition());
  const double cutRing = *programme->CutPosition() - programme->List().songs[static_cast<std::size_t>(song)].start;
  RadioTrack track = Track("vind-rost");
  StartRadio({track});
  ASSERT_TRUE(StepUntil([&] { return radio->Ready(); }, 5));
  ASSERT_TRUE(StepUntil([&] { return !radio->ChartCues.empty(); }, 11)) << "recognised within two polls";
  EXPECT_FALSE(radio->Local()) << radio->Message();
  const RadioChartCue& cue = radio->ChartCues.front();
  EXPECT_EQ(cue.Song.id, "vind-rost");
  EXPECT_NEAR(cue.At, track.Chart->source_start, 0.02) << "ring time = song time";
  EXPECT_TRUE(radio->Charted());
  EXPECT_FALSE(radio->Detector.Enabled());
  EXPECT_EQ(radio->Message(), "LIVE · Original-Chart am Audio ausgerichtet");
  EXPECT_GT(radio->MatchConfidence(), 0.9);
  EXPECT_EQ(radio->Title(), "OSTRABEL - Vind Rost") << "the now-playing name of the same song keeps the title";
  StepUntil([&] { return HeardTime() > cutRing; }, cutRing);

  // Heard up to the track change: the song's link decoded and resampled offline, sample for
  // sample (the cut link's last half window never decodes).
  std::vector<float> expected = OfflineRing(song);
  const auto beforeCut = static_cast<std::size_t>((cutRing - 0.1) * TikoLiveRadio::Rate);
  ASSERT_GT(heard.size(), beforeCut);
  std::size_t differing = 0;
  for (std::size_t n = 0; n < beforeCut; ++n) differing += heard[n] != expected[n];
  EXPECT_EQ(differing, 0u) << "of " << beforeCut << " heard samples";
  EXPECT_EQ(radio->Underruns(), 0);

  // Every new lyric line is the one sung when it shows, within 0.05 s.
  int sung = 0;
  for (const auto& [at, text] : lineChanges) {
    if (text.empty()) continue;  // a status cue carries no line; its now-playing cue follows
    ++sung;
    EXPECT_TRUE(SungNear(song, at, text, 0.05)) << "\"" << text << "\" at " << at;
  }
  EXPECT_GE(sung, 2);

  // After the track change the server names a radio-only song: the detector takes over again.
  const std::string next = programme->List().songs[static_cast<std::size_t>(song) + 1].title;
  std::optional<double> titled;
  ASSERT_TRUE(StepUntil(
      [&] {
        if (!titled && radio->Title() == next) titled = HeardTime();
        return !radio->Charted() && titled;
      },
      12));
  EXPECT_GE(*titled, cutRing - 0.05) << "the new title shows once the change is heard";
  EXPECT_TRUE(radio->Detector.Enabled());
  EXPECT_EQ(radio->Message(), "LIVE · mehrbandige Musikanalyse");
  EXPECT_EQ(radio->Underruns(), 0) << "the stream went on across the change";
  radio->StopRadio();
  EXPECT_FALSE(Platform().radio->Streaming());
  EXPECT_TRUE(StepUntil([&] { return server->OpenStreams() == 0; }, 2)) << "the server saw the stream close";
}

// A radio-only song charted by the detector: its notes are those the same detector makes of the
// link decoded offline, on the same axis (ring time = song time).
TEST_F(LiveRadioSourceTest, TheDetectorChartsTheStreamAsItChartsTheSongOffline) {
  Boot(port);
  const int song = programme->SongIndex("");
  programme->JumpTo(song, RadioProgramme::Burst);
  StartRadio();
  ASSERT_TRUE(StepUntil([&] { return HeardTime() > 12; }, 20));
  EXPECT_FALSE(radio->Local()) << radio->Message();
  EXPECT_TRUE(radio->Detector.Enabled());

  std::vector<float> ring = OfflineRing(song);
  const auto written = static_cast<std::int64_t>(std::llround(radio->WrittenSeconds() * TikoLiveRadio::Rate));
  ASSERT_LE(written, static_cast<std::int64_t>(ring.size()));
  RadioOnsets offline;
  offline.Feed(ring.data(), static_cast<int>(written), 0);
  ASSERT_GE(notes.size(), 10u);
  ASSERT_EQ(notes.size(), offline.Ready.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    const NoteData &live = notes[i], &alone = offline.Ready[i];
    EXPECT_NEAR(live.time, alone.time, 1e-9);
    EXPECT_NEAR(live.end_time, alone.end_time, 1e-9);
    EXPECT_EQ(live.lane, alone.lane);
    EXPECT_EQ(live.kind, alone.kind);
    EXPECT_EQ(live.voice, alone.voice);
    EXPECT_EQ(live.direction, alone.direction);
  }
  radio->StopRadio();
}

TEST_F(LiveRadioSourceTest, EveryStreamFailureEndsOnTheLocalMix) {
  struct Case {
    const char* name;
    std::function<void(LiveRadioSourceTest&)> fault;
    bool closedPort = false;
    const char* warning = nullptr;
    bool crossfade = false;  // enough of the stream is buffered at the switch to fade it out
  };
  const Case cases[] = {
      {"stall", [](LiveRadioSourceTest& t) { t.programme->StallAt(t.programme->Position() + 12); }, false, nullptr,
       true},
      {"drop", [](LiveRadioSourceTest& t) { t.programme->DropAt(t.programme->Position() + 12); }, false, nullptr, true},
      {"status 503",
       [](LiveRadioSourceTest& t) {
         Fault unavailable;
         unavailable.status = 503;
         t.server->SetFault("/radio/live.ogg", unavailable);
       }},
      {"not Ogg",
       [](LiveRadioSourceTest& t) {
         t.server->StreamRoute("/radio/live.ogg", [](const server::Request&) {
           server::StreamAnswer page;
           page.provider = [](std::string& out) {
             out = "<!doctype html><title>Wartung</title>";
             return true;
           };
           return page;
         });
       }},
      {"closed port", [](LiveRadioSourceTest&) {}, true},
      {"no decoder class", [](LiveRadioSourceTest&) { Bridge::SetMissing(PlatformClasses::Radio, true); }, false,
       "Live-Verbindung nicht verfügbar · lokaler Mix BridgeError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    int closed = 0;
    if (c.closedPort) {
      StandInServer gone(StandInServer::Options{"", (fs::path(serverFolder.Path()) / "gone").string(), 0});
      closed = gone.Start();
    }
    LogCapture log;
    Boot(c.closedPort ? closed : port);
    programme->JumpTo(programme->SongIndex("vind-rost"), RadioProgramme::Burst);
    c.fault(*this);
    StartRadio({Track("vind-rost")});
    double aheadBefore = 0, writtenBefore = 0;  // before the tick that switched
    ASSERT_TRUE(StepUntil(
        [&] {
          if (!radio->Local()) {
            aheadBefore = radio->Ahead();
            writtenBefore = radio->WrittenSeconds();
          }
          return radio->Local();
        },
        40));
    EXPECT_LT(aheadBefore, 4.0 + 1.0 / 120) << "nothing switches while 4 s are buffered";
    EXPECT_TRUE(!c.warning || Logged(log, c.warning));
    if (c.crossfade) {
      // The stream's last 0.18 s were taken back for the fade: the ring holds the stream exactly
      // up to there and the blend into the local mix from there on.
      const auto fadeFrom = static_cast<std::size_t>(std::llround(writtenBefore * TikoLiveRadio::Rate)) - 3969;
      StepUntil([&] { return heard.size() > fadeFrom + 3969; }, 8);
      ASSERT_GT(heard.size(), fadeFrom + 3969);
      std::vector<float> stream = OfflineRing(programme->SongIndex("vind-rost"));
      auto differs = std::mismatch(heard.begin(), heard.end(), stream.begin(), stream.end()).first;
      EXPECT_EQ(static_cast<std::size_t>(differs - heard.begin()), fadeFrom + 1)
          << "the fade's first sample is all old";
    }
    double written = radio->WrittenSeconds();
    StepUntil([&] { return radio->WrittenSeconds() > written + 2; }, 3);
    EXPECT_GT(radio->WrittenSeconds(), written + 2) << "the local mix plays on";
    EXPECT_EQ(radio->Message(), "Lokaler Radio-Mix");
    radio->StopRadio();
    EXPECT_FALSE(Platform().radio->Streaming());
  }
}

TEST_F(LiveRadioSourceTest, UnreadableOrLateStatusAnswersChangeNothing) {
  struct Case {
    const char* name;
    Fault fault;
    const char* warning;
  };
  Fault failing;
  failing.status = 500;
  Fault malformed;
  malformed.body = "{\"title\": ";
  Fault late;
  late.delayMs = 6500;
  const Case cases[] = {
      {"status 500", failing, nullptr},
      {"malformed", malformed, "Radio-Titel nicht lesbar: "},
      {"6.5 s late", late, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    LogCapture log;
    Boot(port);
    server->SetFault("/api/", c.fault);
    programme->JumpTo(programme->SongIndex("vind-rost"), RadioProgramme::Burst);
    StartRadio({Track("vind-rost")});
    ASSERT_TRUE(StepUntil([&] { return radio->Ready(); }, 5));
    // The now-playing request follows only once the status answer was dealt with.
    auto asked = [&] {
      for (const auto& request : server->Requests())
        if (request.path == "/api/radio/now") return true;
      return false;
    };
    for (int frame = 0; frame < 2000 && !asked(); ++frame) Step();
    ASSERT_TRUE(asked());
    StepUntil([] { return false; }, 0.5);
    EXPECT_EQ(radio->Title(), TikoLiveRadio::ConnectingTitle);
    EXPECT_TRUE(radio->ChartCues.empty());
    EXPECT_FALSE(radio->Local());
    EXPECT_TRUE(!c.warning || Logged(log, c.warning));
    radio->StopRadio();
  }
}

}  // namespace
}  // namespace tiko
