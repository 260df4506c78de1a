// The song preview through the real mixer of a headless app (null output): sine clips in a
// temporary assets folder, MP3 previews from a stand-in server, crossfades, loop fades, seeks,
// the remote toggle, failures, stale tickets, pause and the clip cache.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "base/Files.h"
#include "base/TempFolder.h"
#include "content/AudioCodecs.h"
#include "engine/app/App.h"
#include "engine/app/Workers.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioOutput.h"
#include "engine/scene/Object.h"
#include "engine/web/WebClient.h"
#include "game/library/TikoPreview.h"
#include "server/StandInServer.h"

namespace tiko::test {
namespace {

// SetUp names the served MP3 after this id and Remote builds its request from it, so both sides
// must use the same value.
constexpr const char* kRemoteId = "0123456789abcdef";

// Interleaved stereo with the same value left and right: 2 seconds give 96000 frames and 192000
// samples.
content::Pcm Sine(double frequency, double seconds, float amplitude = 0.5f) {
  content::Pcm pcm{48000, 2, {}};
  auto frames = static_cast<int>(seconds * pcm.rate);
  for (int i = 0; i < frames; ++i) {
    auto s = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / pcm.rate));
    pcm.samples.push_back(s);
    pcm.samples.push_back(s);
  }
  return pcm;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary folder starts empty, so the parents have to be made first.
  CreateFolders(std::filesystem::path(path).parent_path().string());
  WriteBytes(path, bytes);
}

// The band of the band rule that holds the FFT bin of a frequency (512 points at 48 kHz).
int BandOf(double frequency) {
  // Bins are 93.75 Hz wide. 440 Hz lies at bin 4.69 and gives 10.3, so band 10; 3000 Hz lies at
  // bin 32 and gives 23.1, so band 23. Below 93.75 Hz the logarithm turns negative, and the result
  // is no valid band.
  double bin = frequency / (48000.0 / 512);
  return static_cast<int>(std::floor(36 * std::log(bin) / std::log(220.0)));
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets = JoinPath(folder.Path(), "assets");
    // Five clips, one more than the cache keeps; each is 2 seconds long, which the seek and loop
    // tests count on.
    for (auto [name, frequency] : {std::pair{"a", 440.0}, {"b", 3000.0}, {"c", 600.0}, {"d", 800.0}, {"e", 900.0}})
      WriteFile(JoinPath(assets, std::string("Tiko/Previews/") + name + ".ogg"),
                content::EncodeOgg(Sine(frequency, 2.0), 0.4f, name));
    std::string web = JoinPath(folder.Path(), "web");
    WriteFile(JoinPath(web, std::string("assets/previews/") + kRemoteId + ".mp3"),
              content::EncodeMp3(Sine(1500, 2.0), 128));
    server = std::make_unique<server::StandInServer>(
        server::StandInServer::Options{.contentFolder = web, .certificateFolder = JoinPath(folder.Path(), "certs")});
    server->Start();
    // A frame is 1/120 second of game time, so the frame counts in the tests are durations: 30
    // frames are a quarter of a second.
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"TikoTests", "Preview", "Preview test"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/120", "--assets-dir", assets, "--data-dir",
                                      JoinPath(folder.Path(), "data"), "--ca-file", server->CaFile()}));
    app->Start();
    preview = engine::Object::Create("Preview")->AddComponent<TikoPreview>();
    preview->server = server->BaseAddress();
    preview->Configure(true, 1);
  }
  void TearDown() override {
    // The app goes while the server still runs, so none of its requests loses the server halfway.
    // The preview belongs to the app's scene, and its pointer must not be used after this.
    app.reset();
    server.reset();
  }

  engine::AudioMixer& Mixer() { return app->Audio().Mixer(); }
  engine::VoiceId Voice(int index) const { return preview->voices[static_cast<std::size_t>(index)]; }
  float Volume(int index) { return Mixer().Volume(Voice(index)); }
  // Clips decode on workers and remote ones come on the server's thread: no game time passes while
  // they are on their way (a request the server holds ends at its own time-out).
  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(app->Web().WaitForAnswers(60)) << "a preview request hung";
      EXPECT_TRUE(engine::Workers::Shared().WaitIdle(60)) << "a decode hung";
      app->RunFrame();
    }
  }
  template <class F>
  bool RunUntil(F condition, int limit = 2400) {
    // The condition is asked before each frame, so one that already holds costs no game time. The
    // default limit is 20 seconds of it.
    for (int i = 0; i < limit && !condition(); ++i) Frame();
    return condition();
  }
  void Warm(const std::string& path) {
    // Loads without playing, so that a later Play finds the clip in the cache.
    preview->Warm(path);
    ASSERT_TRUE(RunUntil([&] { return !preview->loading.contains(path); }));
  }
  std::size_t PreviewRequests() const {
    std::size_t count = 0;
    for (const auto& request : server->Requests())
      if (request.path.starts_with("/assets/previews/")) ++count;
    return count;
  }
  int LoudestBand() const {
    int loudest = 0;
    // Only a strictly greater band wins: on a tie, or in silence, the lowest index is returned.
    for (int i = 0; i < TikoPreview::kBands; ++i)
      if (preview->Band(i) > preview->Band(loudest)) loudest = i;
    return loudest;
  }

  // Declared first and so destroyed last, after the app and the server that work with files inside
  // it.
  TempFolder folder;
  std::string assets;
  std::unique_ptr<server::StandInServer> server;
  std::unique_ptr<engine::App> app;
  TikoPreview* preview = nullptr;
};

TEST_F(PreviewTest, ACachedClipStartsInsidePlay) {
  Warm("Tiko/Previews/a");
  EXPECT_EQ(preview->CachedCount(), 1);
  // No frame runs between this call and the checks, so the start cannot be left to the next
  // update.
  preview->Play("Tiko/Previews/a");
  EXPECT_EQ(preview->CurrentPath(), "Tiko/Previews/a");
  EXPECT_TRUE(preview->Audible());
  EXPECT_EQ(preview->Message, "Hörprobe läuft");
}

TEST_F(PreviewTest, SwitchingFadesAOutAtTwoPerSecondWhileBFadesInAndTheBandsFollowB) {
  Warm("Tiko/Previews/a");
  Warm("Tiko/Previews/b");
  preview->Play("Tiko/Previews/a");
  Frame(90);
  // Remembered because the next Play makes the other voice current while this one is still fading.
  int a = preview->current;
  EXPECT_EQ(LoudestBand(), BandOf(440));
  float before = Volume(a);
  EXPECT_GT(before, 0.5f);
  preview->Play("Tiko/Previews/b");
  int b = preview->current;
  ASSERT_NE(a, b);
  EXPECT_FLOAT_EQ(Volume(b), 0);
  // At 2/120 a frame, full volume is gone after 60 frames; the limit allows twice that.
  for (int frame = 0; frame < 120 && Mixer().IsPlaying(Voice(a)); ++frame) {
    float old = Volume(a), fresh = Volume(b);
    Frame();
    // The last step may be smaller than 2/120, as the volume stops at zero; hence the minimum with
    // what was left.
    EXPECT_NEAR(old - Volume(a), std::min(old, 2.0f / 120), 1e-4f) << "A falls by 2 per second";
    EXPECT_GE(Volume(b), fresh) << "B rises";
  }
  EXPECT_FALSE(Mixer().IsPlaying(Voice(a))) << "A stops once silent";
  Frame(30);
  EXPECT_EQ(LoudestBand(), BandOf(3000));
  EXPECT_GT(preview->Band(BandOf(3000)), 0.5f);
  EXPECT_LE(preview->Band(BandOf(3000)), 1.0f);
}

TEST_F(PreviewTest, EachLoopFadesInOverPointFourFiveAndOutOverPointSixFiveSeconds) {
  Warm("Tiko/Previews/a");
  preview->Play("Tiko/Previews/a");
  Frame(60);  // the envelope is full after a third of a second
  double length = Mixer().Clip(Voice(preview->current))->Length();
  bool sawMiddle = false, sawEnd = false, sawStart = false;
  // 240 frames are 2 seconds, one whole turn of the clip, so the start, middle and end windows are
  // each passed.
  for (int frame = 0; frame < 240; ++frame) {
    Frame();
    double time = preview->Seconds();
    // The nearer edge decides: 0.225 s after the start gives 0.5, and so does 0.325 s before the
    // end. Far from both the value is cut to 1.
    double shape = std::clamp(std::min(time / 0.45, (length - time) / 0.65), 0.0, 1.0);
    float volume = Volume(preview->current);
    // Never above the shape (a frame of slack); the fade-out (1.54 per second) is slower than the
    // chase (2 per second) and is followed exactly, the fade-in (2.2 per second) is not.
    EXPECT_LE(volume, shape + 0.03) << time;
    if (time > length - 0.6) {
      sawEnd = true;
      EXPECT_NEAR(volume, shape, 0.03) << time;
    } else if (time > 1 && time < 1.2) {
      sawMiddle = true;
      EXPECT_NEAR(volume, 1, 0.001) << time;
    } else if (time > 0.05 && time < 0.4) {
      sawStart = true;
      // At 0.4 s the shape has reached only 0.89, so even with the slack the volume stays below
      // this bound.
      EXPECT_LT(volume, 0.95f) << time;
    }
  }
  EXPECT_TRUE(sawMiddle && sawEnd && sawStart);
}

TEST_F(PreviewTest, AnEarlySeekIsAppliedOnArrivalAndTheEndSeekLandsJustBeforeTheEnd) {
  preview->Play("Tiko/Previews/c");
  // The clip was not warmed, so there is nothing to seek in yet; the fraction has to wait in
  // pendingSeek.
  preview->Seek(0.5f);
  EXPECT_FLOAT_EQ(preview->pendingSeek, 0.5f);
  ASSERT_TRUE(RunUntil([&] { return preview->CurrentPath() == "Tiko/Previews/c"; }));
  // Half of 2 seconds, with slack for the frames that played since the clip arrived.
  EXPECT_NEAR(preview->Seconds(), 1.0, 0.05);
  preview->Seek(1.0f);
  // A seek to 1.0 stops 0.08 seconds short, at 1.92, and does not wrap to the start.
  EXPECT_NEAR(preview->Seconds(), 2.0 - 0.08, 0.01);
  // Not a number fails every comparison, so a plain range limit may let it through; the position
  // must stay where it was.
  preview->Seek(std::nanf(""));
  EXPECT_NEAR(preview->Seconds(), 2.0 - 0.08, 0.01);
}

TEST_F(PreviewTest, TheRemoteTogglePausesAndPlaysAgainWithoutReloading) {
  preview->Remote(kRemoteId, "Fernes Lied", true);
  EXPECT_EQ(preview->Message, "Hörprobe wird geladen …");
  ASSERT_TRUE(RunUntil([&] { return preview->Audible(); }));
  EXPECT_EQ(preview->Message, "Jetzt läuft: Fernes Lied");
  EXPECT_TRUE(preview->owned[static_cast<std::size_t>(preview->current)]);
  preview->Remote(kRemoteId, "Fernes Lied", true);
  EXPECT_EQ(preview->Message, "Hörprobe pausiert");
  EXPECT_FALSE(preview->Requested());
  // Pausing fades the voice out over some frames, so its end has to be waited for.
  ASSERT_TRUE(RunUntil([&] { return !Mixer().IsPlaying(Voice(preview->current)); }));
  int voice = preview->current;
  preview->Remote(kRemoteId, "Fernes Lied", true);
  EXPECT_TRUE(preview->Audible());
  EXPECT_EQ(preview->current, voice);
  // One request for three calls, and the same voice as before the pause: the clip was kept, not
  // loaded again.
  EXPECT_EQ(PreviewRequests(), 1u);
}

TEST_F(PreviewTest, AFailedOrTimedOutRemotePreviewSaysTheServerIsUnreachable) {
  // Set on the folder, and it covers the preview below it.
  server->SetFault("/assets/previews/", {.status = 503});
  preview->Remote(kRemoteId, "Fernes Lied", true);
  ASSERT_TRUE(RunUntil([&] { return preview->Message != "Hörprobe wird geladen …"; }));
  EXPECT_EQ(preview->Message, "Hörprobe gerade nicht erreichbar. Prüfe deine Verbindung.");
  EXPECT_FALSE(preview->Requested());
  server->SetFault("/assets/previews/", {.delayMs = 3000});
  // A tenth of the server's delay, so the preview's own limit ends the wait before any answer
  // comes.
  preview->remoteSeconds = 0.3;
  preview->Remote(kRemoteId, "Fernes Lied", true);
  // Relies on Remote setting the loading message within the call; otherwise the text of the first
  // failure would end this wait at once.
  ASSERT_TRUE(RunUntil([&] { return preview->Message != "Hörprobe wird geladen …"; }, 100000));
  EXPECT_EQ(preview->Message, "Hörprobe gerade nicht erreichbar. Prüfe deine Verbindung.");
}

TEST_F(PreviewTest, AStaleTicketMakesNoClip) {
  Warm("Tiko/Previews/a");
  preview->Remote(kRemoteId, "Fernes Lied", false);
  // Replaces the remote wish while its request is still under way, which makes the answer stale
  // when it comes.
  preview->Play("Tiko/Previews/a");
  ASSERT_TRUE(RunUntil([&] { return app->Web().ActiveCount() == 0; }, 100000));
  // Gives a wrongly accepted answer a quarter of a second to show up as a clip.
  Frame(30);
  EXPECT_EQ(preview->CurrentPath(), "Tiko/Previews/a");
  // Both voices are searched, because a late clip could sit in the one not playing. A remote clip
  // is recognized by its address, which is its name.
  for (int v = 0; v < 2; ++v) {
    auto clip = Mixer().Clip(Voice(v));
    EXPECT_TRUE(clip == nullptr || clip->Name() != preview->server + "/assets/previews/" + kRemoteId + ".mp3");
  }
}

TEST_F(PreviewTest, AppPauseAndDisableStopAtOnce) {
  Warm("Tiko/Previews/a");
  preview->Play("Tiko/Previews/a");
  Frame(30);
  app->SetPaused(true);
  Frame();
  EXPECT_FALSE(Mixer().IsPlaying(Voice(0)) || Mixer().IsPlaying(Voice(1)));
  EXPECT_FLOAT_EQ(Volume(preview->current), 0);
  app->SetPaused(false);
  Frame();
  // The test asks again after the pause instead of expecting the preview to resume by itself.
  preview->Play("Tiko/Previews/a");
  EXPECT_TRUE(preview->Audible());
  preview->SetEnabled(false);
  // Checked with no frame between, so disabling has to silence the voice within the call.
  EXPECT_FALSE(Mixer().IsPlaying(Voice(preview->current)));
  EXPECT_FALSE(preview->Requested());
}

TEST_F(PreviewTest, AFifthCachedClipEvictsOne) {
  preview->Play("Tiko/Previews/a");
  ASSERT_TRUE(RunUntil([&] { return preview->Audible(); }));
  // Together with the playing clip these make five, so loading the last one has to push one out.
  for (const char* name : {"b", "c", "d", "e"}) Warm(std::string("Tiko/Previews/") + name);
  EXPECT_EQ(preview->CachedCount(), 4);
  EXPECT_TRUE(preview->cache.contains("Tiko/Previews/a")) << "the playing clip stays";
  EXPECT_FALSE(preview->cache.contains("Tiko/Previews/b")) << "the first one not in use goes";
}

TEST_F(PreviewTest, AMissingOrUndecodableClipSaysSoAndIsNoLongerWanted) {
  // Begins with the mark of an Ogg page but holds no valid stream, so a look at the first four
  // bytes is not enough to reject it.
  WriteFile(JoinPath(assets, "Tiko/Previews/bad.ogg"), {'O', 'g', 'g', 'S', 0, 1, 2, 3});
  for (const char* path : {"Tiko/Previews/none", "Tiko/Previews/bad"}) {
    preview->Play(path);
    ASSERT_TRUE(RunUntil([&] { return !preview->Requested(); })) << path;
    EXPECT_EQ(preview->Message, "Hörprobe gerade nicht verfügbar.") << path;
    EXPECT_NE(preview->CurrentPath(), path);
  }
}

}  // namespace
}  // namespace tiko::test
