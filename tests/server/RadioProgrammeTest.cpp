// The stand-in radio over real HTTPS on loopback, on a programme of three short noise songs
// encoded as real Ogg Vorbis links and a clock the test sets: a track change cuts the song on air
// at its next page and the stream, the status and the arena's now/next titles all go on with the
// following song from its start.

#include "server/RadioProgramme.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/TempFolder.h"
#include "content/AudioCodecs.h"
#include "core/online/ArenaState.h"
#include "core/radio/RadioStatus.h"
#include "server/ArenaStandIn.h"
#include "server/LoopbackClient.h"
#include "server/StandInServer.h"

namespace tiko::server {
namespace {

constexpr int kLinkRate = 44'100;

// Seeded noise: a bit rate like music's, so every link has pages every fraction of a second.
content::Pcm Noise(double seconds, std::uint32_t seed) {
  content::Pcm pcm{kLinkRate, 2, {}};
  pcm.samples.resize(static_cast<std::size_t>(seconds * kLinkRate) * 2);
  for (float& s : pcm.samples) {
    seed = seed * 1'664'525u + 1'013'904'223u;
    s = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 0.6f - 0.3f;
  }
  return pcm;
}

struct TestSong {
  const char* title;
  double seconds;
};
constexpr TestSong kSongs[] = {{"Erster", 3.0}, {"Zweiter", 2.0}, {"Dritter", 2.5}};

class RadioProgrammeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RadioProgrammeList list;
    std::vector<std::string> links;
    double start = 0;
    for (std::uint32_t i = 0; i < std::size(kSongs); ++i) {
      std::vector<std::uint8_t> link = content::EncodeOgg(Noise(kSongs[i].seconds, i + 1), 0.4f, kSongs[i].title);
      RadioProgrammeSong song;
      song.title = std::string("OSTRABEL - ") + kSongs[i].title;
      song.duration = content::DecodeOgg(link).Seconds();
      song.start = start;
      start += song.duration;
      list.songs.push_back(song);
      links.emplace_back(link.begin(), link.end());
    }
    programme_ = std::make_unique<RadioProgramme>(std::move(list), std::move(links));
    programme_->SetClock([this] { return clock_; });
    programme_->SetUnpaced(true);
    server_ = std::make_unique<StandInServer>(StandInServer::Options{"", temp_ / "certs", 0});
    arena_ = std::make_unique<ArenaStandIn>(*server_, temp_ / "arena", ArenaStandIn::LoadSeed(""));
    arena_->TakeRadioFrom([this] { return programme_->NowAndNext(); });
    programme_->Attach(*server_);
    server_->Start();
  }
  void TearDown() override { server_.reset(); }

  std::unique_ptr<httplib::SSLClient> Client() const { return LoopbackClient(*server_); }
  // The first `bytes` bytes of the live stream for a listener connecting now.
  std::string Listen(std::size_t bytes) const {
    std::string got;
    Client()->Get("/radio/live.ogg", [&](const char* data, std::size_t length) {
      got.append(data, length);
      return got.size() < bytes;
    });
    return got.substr(0, bytes);
  }
  template <class Record>
  Record Answer(const std::string& path) const {
    auto answer = Client()->Get(path);
    EXPECT_TRUE(answer && answer->status == 200) << path;
    return answer ? JsonRead<Record>(answer->body) : Record{};
  }
  // Sets the clock so that the live edge stands at programme second `position`.
  void LiveEdgeAt(double position) { clock_ += position - programme_->Position(); }
  const std::string& Bytes(int song) const { return programme_->LinkOf(song).bytes; }
  double Start(int song) const { return programme_->List().songs[static_cast<std::size_t>(song)].start; }
  double Duration(int song) const { return programme_->List().songs[static_cast<std::size_t>(song)].duration; }

  TempFolder temp_;  // first member: removed after everything that uses it
  double clock_ = 0;
  std::unique_ptr<RadioProgramme> programme_;
  std::unique_ptr<StandInServer> server_;
  std::unique_ptr<ArenaStandIn> arena_;
};

TEST_F(RadioProgrammeTest, ATrackChangeCutsTheSongOnAirAtItsNextPage) {
  programme_->JumpTo(0, 1.0);
  programme_->CutAt(1.4);
  // The cut falls on the first audio page of the first song that begins at 1.4 s or later.
  const RadioProgramme::Link& first = programme_->LinkOf(0);
  const RadioProgramme::Page* boundary = nullptr;
  for (const RadioProgramme::Page& page : first.pages)
    if (!boundary && !page.header && static_cast<double>(page.firstSample) / kLinkRate >= 1.4) boundary = &page;
  ASSERT_NE(boundary, nullptr);
  ASSERT_TRUE(programme_->CutPosition());
  const double cut = *programme_->CutPosition();
  EXPECT_EQ(cut, static_cast<double>(boundary->firstSample) / kLinkRate);
  EXPECT_LT(cut, 1.4 + 0.5);

  // From 1 s into the first song (inside the burst): its headers and audio up to the cut page,
  // then the next two links whole, each with its own headers.
  const std::string expected = Bytes(0).substr(0, boundary->offset) + Bytes(1) + Bytes(2);
  EXPECT_TRUE(Listen(expected.size()) == expected) << "the stream across the cut";

  // A listener arriving after the cut starts on the second song.
  LiveEdgeAt(cut + 0.5);
  const std::string after = Bytes(1) + Bytes(2);
  EXPECT_TRUE(Listen(after.size()) == after) << "a listener after the cut";
}

TEST_F(RadioProgrammeTest, StatusAndArenaTitlesFollowTheTrackChange) {
  programme_->JumpTo(0, 1.0);
  programme_->CutAt(1.4);
  const double cut = *programme_->CutPosition();
  struct Case {
    const char* name;
    double position;  // programme seconds of the live edge
    int song;
    double elapsed;
    const char *now, *next;
  };
  const Case cases[] = {
      {"before the cut", cut - 0.25, 0, cut - 0.25, "Erster", "Zweiter"},
      {"just after the cut", cut + 0.25, 1, 0.25, "Zweiter", "Dritter"},
      {"the song after", cut + Duration(1) + 0.5, 2, 0.5, "Dritter", "Erster"},
      {"the loop again", cut + Duration(1) + Duration(2) + 0.75, 0, 0.75, "Erster", "Zweiter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveEdgeAt(c.position);
    EXPECT_EQ(programme_->Now().song, c.song);
    auto status = Answer<RadioStatus>("/api/status");
    EXPECT_EQ(status.title, std::string("OSTRABEL - ") + c.now);
    EXPECT_NEAR(status.elapsed, c.elapsed, 1e-9);
    EXPECT_DOUBLE_EQ(status.duration, Duration(c.song));
    EXPECT_EQ(Answer<RadioStatus>("/api/radio/now").title, c.now);
    auto state = Answer<ArenaState>("/api/arena/state");
    EXPECT_EQ(state.radio.now, c.now);
    EXPECT_EQ(state.radio.next, c.next);
  }
}

TEST_F(RadioProgrammeTest, TheArenaNamesTheSongsAroundTheLiveEdge) {
  struct Case {
    int song;
    double seconds;
    const char *now, *next;
  };
  const Case cases[] = {{0, 0.0, "Erster", "Zweiter"}, {1, 1.5, "Zweiter", "Dritter"}, {2, 2.0, "Dritter", "Erster"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    programme_->JumpTo(c.song, c.seconds);
    auto state = Answer<ArenaState>("/api/arena/state");
    EXPECT_EQ(state.radio.now, c.now);
    EXPECT_EQ(state.radio.next, c.next);
    EXPECT_NEAR(programme_->Position(), Start(c.song) + c.seconds, 1e-9);
  }
}

}  // namespace
}  // namespace tiko::server
