// The desktop radio decoder on a real stream from the stand-in server: mono and stereo links play
// sample for sample as the radio mixes them; a link of more channels than the decoder plays is a
// decode failure the radio reports, so the jam falls back to its local mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "base/TempFolder.h"
#include "content/AudioCodecs.h"
#include "game/platform/desktop/DesktopRadio.h"
#include "server/StandInServer.h"

namespace tiko {
namespace {

content::Pcm Tones(int channels) {
  content::Pcm pcm{22050, channels, {}};
  for (int i = 0; i < 22050 / 2; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.samples.push_back(0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 110 * (c % 5 + 1) * i / 22050)));
  return pcm;
}

// Serves the bytes once, in pieces, on the radio's stream path.
void ServeOnce(server::StandInServer& server, std::vector<std::uint8_t> bytes) {
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  server.StreamRoute("/radio/live.ogg", [shared](const server::Request&) {
    auto at = std::make_shared<std::size_t>(0);
    return server::StreamAnswer{.provider = [shared, at](std::string& out) {
      const std::size_t piece = std::min<std::size_t>(4096, shared->size() - *at);
      out.append(reinterpret_cast<const char*>(shared->data() + *at), piece);
      *at += piece;
      return *at < shared->size();
    }};
  });
}

TEST(DesktopRadioStream, LinksOfUpToEightChannelsPlayAndWiderOnesAreADecodeFailure) {
  struct Case {
    int channels;
    bool plays;
  };
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{9, false}, Case{64, false}}) {
    SCOPED_TRACE(c.channels);
    TempFolder folder;
    server::StandInServer server({"", (std::filesystem::path(folder.Path()) / "certs").string(), 0});
    const content::Pcm pcm = Tones(c.channels);
    const std::vector<std::uint8_t> bytes = content::EncodeOgg(pcm, 0.1f, "radio channels");
    ServeOnce(server, bytes);
    const int port = server.Start();
    DesktopRadio radio("de.ostrabel.tiko.TikoRadio", "https://127.0.0.1:" + std::to_string(port) + "/radio/live.ogg",
                       server.CaFile());
    Bridge::Call<void>(radio, "start");
    const std::size_t expected = content::RadioMono(content::DecodeOgg(bytes)).size();
    std::string error;
    // Waits for the whole stream or the failure; the limit only catches a hang.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
      error = Bridge::Call<std::string>(radio, "error");
      if (!error.empty() || (!radio.Streaming() && static_cast<std::size_t>(radio.Decoded()) >= expected)) break;
    }
    if (c.plays) {
      EXPECT_EQ(error, "") << error;
      EXPECT_EQ(static_cast<std::size_t>(radio.Decoded()), expected);
    } else {
      EXPECT_EQ(error,
                "Radio-Stream nicht lesbar: unsupported Vorbis stream: " + std::to_string(c.channels) + " channels");
      EXPECT_EQ(radio.Decoded(), 0);
    }
    Bridge::Call<void>(radio, "stop");
  }
}

}  // namespace
}  // namespace tiko
