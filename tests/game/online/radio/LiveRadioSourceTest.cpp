// The live radio source on the real stand-in server (in-process, its programme clock bound to the
// game's virtual time, streaming ahead of the wall): the ring holds the programme's link decoded
// and resampled offline sample for sample, the server's titles land on the ring's time axis, the
// charted song is recognised on the exact stream axis, and every failure of the stream ends on
// the local mix.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

#include "base/Json.h"
#include "base/Log.h"
#include "content/AudioCodecs.h"
#include "core/chart/ChartData.h"
#include "core/radio/RadioEnvelope.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "game/GameTestApp.h"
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
    server = std::make_unique<StandInServer>(
        StandInServer::Options{TIKO_SERVER_CONTENT_DIR, (fs::path(serverFolder.Path()) / "certs").string(), 0});
    programme = RadioProgramme::Load(TIKO_SERVER_CONTENT_DIR);
    ASSERT_NE(programme, nullptr);
    programme->Attach(*server);
    programme->SetUnpaced(true);
    programme->SetClock([] { return engine::Time::RealTime(); });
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
  }

  // A fresh server, programme and game for the next row of a table.
  void Restart() {
    TearDown();
    SetUp();
    heardFrom.reset();
    heard.clear();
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
  void Step() {
    Frame();
    radio->Tick(heardFrom ? engine::Time::RealTime() - *heardFrom : 0);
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
  std::optional<double> heardFrom;
  std::vector<float> heard;
};

TEST_F(LiveRadioSourceTest, TheRingIsTheStreamAndTheChartedSongIsRecognisedOnItsAxis) {
  Boot(port);
  const int song = programme->SongIndex("vind-rost");
  programme->JumpTo(song, RadioProgramme::Burst);  // the burst reaches back to the song's start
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
  StepUntil([&] { return heard.size() > 12u * TikoLiveRadio::Rate; }, 13);

  std::vector<float> expected = OfflineRing(song);
  ASSERT_GT(heard.size(), 10u * TikoLiveRadio::Rate);
  std::size_t differing = 0;
  for (std::size_t n = 0; n < heard.size() && n < expected.size(); ++n) differing += heard[n] != expected[n];
  EXPECT_EQ(differing, 0u) << "of " << heard.size() << " heard samples";
  EXPECT_EQ(radio->Underruns(), 0);

  // The server names a radio-only song: the detector takes the notes over again.
  programme->JumpTo(programme->SongIndex(""), 20);
  ASSERT_TRUE(StepUntil([&] { return !radio->Charted(); }, 6));
  EXPECT_TRUE(radio->Detector.Enabled());
  EXPECT_EQ(radio->Message(), "LIVE · mehrbandige Musikanalyse");
  radio->StopRadio();
  EXPECT_FALSE(Platform().radio->Streaming());
  EXPECT_TRUE(StepUntil([&] { return server->OpenStreams() == 0; }, 2)) << "the server saw the stream close";
}

TEST_F(LiveRadioSourceTest, EveryStreamFailureEndsOnTheLocalMix) {
  struct Case {
    const char* name;
    std::function<void(LiveRadioSourceTest&)> fault;
    bool closedPort = false;
    const char* warning = nullptr;
  };
  const Case cases[] = {
      {"stall", [](LiveRadioSourceTest& t) { t.programme->StallAt(t.programme->Position() + 12); }},
      {"drop", [](LiveRadioSourceTest& t) { t.programme->DropAt(t.programme->Position() + 12); }},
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
    double aheadBefore = 0;  // buffered before the tick that switched
    ASSERT_TRUE(StepUntil(
        [&] {
          if (!radio->Local()) aheadBefore = radio->Ahead();
          return radio->Local();
        },
        40));
    EXPECT_LT(aheadBefore, 4.0 + 1.0 / 120) << "nothing switches while 4 s are buffered";
    EXPECT_TRUE(!c.warning || Logged(log, c.warning));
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
    for (int frame = 0; frame < 2000 && !asked(); ++frame) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
