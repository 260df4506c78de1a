// The song page on the real headless game: the medal grid in both modes, the outside link buttons
// and the check every outside address passes before the platform opens it.

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

class SongDetailsTest : public LibraryGame {
 protected:
  void SetUp() override {}  // the song page needs no server
  // Boots only on the first call. A test that needs records in the profile before the page is
  // built starts the game itself, and Open then goes straight to selecting the song. An ASSERT in
  // here returns from Open only, not from the test that called it.
  void Open(const std::string& id) {
    if (game == nullptr) {
      Start();
      app->SetRenderFrameInterval(1000000);
      ASSERT_TRUE(Until([&] { return game->booted; }));
    }
    Select(id);
    game->SongDetails(false);
    Frame(3);
  }
  // Joins the texts below the object with "|", so a test can search a whole grid cell at once. A
  // missing object gives a marker with its name, which shows up in the failure output instead of a
  // null access.
  std::string Texts(const std::string& name) const {
    engine::Object* object = Find(name);
    if (object == nullptr) return "<no " + name + ">";
    std::string all;
    for (auto* text : object->GetComponentsInChildren<engine::Text>(true)) all += text->GetText() + "|";
    return all;
  }
  // Rendering is turned up to each frame just for the picture and then set back to the rare
  // interval the tests boot with.
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame(30);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
  // Needs a booted game, since it appends to the live profile. The key carries song, level, mode
  // and revisions: easy in arcade on ketra-lom gives "ketra-lom:easy:arcade:r1:score-5", and the
  // full song leaves out the ":arcade" part.
  void Record(const std::string& song, const char* level, bool arcade, double accuracy, int score, int medal) {
    TikoRecord record;
    record.key = song + ":" + level + (arcade ? ":arcade" : "") + ":r1:score-5";
    record.best_accuracy = accuracy;
    record.score = score;
    record.medal = medal;
    game->profile->records.push_back(record);
  }
};

TEST_F(SongDetailsTest, PointsShowInFullBelowAThousandThenInThousands) {
  EXPECT_EQ(TikoGame::MedalPoints(999), "999");
  EXPECT_EQ(TikoGame::MedalPoints(1000), "1k");
  // Thousands are cut off, not rounded, and grouped with the German dot: 1,234,567 becomes 1234
  // thousands, shown as "1.234k".
  EXPECT_EQ(TikoGame::MedalPoints(12'345), "12k");
  EXPECT_EQ(TikoGame::MedalPoints(1'234'567), "1.234k");
}

TEST_F(SongDetailsTest, AFreshSongShowsOpenAndLockedCells) {
  Open("ketra-lom");
  EXPECT_EQ(game->shellPage, "song");
  EXPECT_EQ(Texts("VOLLER SONG record").find("Ab 50 % Arcade") != std::string::npos, true)
      << Texts("VOLLER SONG record");
  EXPECT_NE(Texts("VOLLER SONG record").find("Gesperrt"), std::string::npos);
  EXPECT_NE(Texts("ARCADE record").find("0/3 Medaillen"), std::string::npos) << Texts("ARCADE record");
  EXPECT_NE(Texts("ARCADE record").find("Noch offen"), std::string::npos);
  Shot("song-details.png");
}

TEST_F(SongDetailsTest, OutsideLinksOpenOnlyWhenAllowed) {
  Open("ketra-lom");
  EXPECT_EQ(Caption("Spotify öffnen"), "Ketra Lom auf Spotify");
  EXPECT_EQ(Caption("YouTube öffnen"), "Offizielles 4K-Musikvideo auf YouTube");
  EXPECT_EQ(game->externalStatus->GetText(), "Demo-Aufnahme, im Spiel erzeugt.");
  Tap(*Find("Spotify öffnen"));
  Tap(*Find("YouTube öffnen"));
  ASSERT_EQ(app->OpenedUrls().size(), 2u);
  EXPECT_EQ(app->OpenedUrls()[0], game->connections.Find("ketra-lom")->spotify);
  EXPECT_EQ(app->OpenedUrls()[1], game->connections.Find("ketra-lom")->youtube);

  const std::string server = TikoGame::ConfiguredServer().Origin();
  // The addresses break different rules: plain http, a user name, a port, an extra parameter, a
  // fragment, a backslash, a query on a shorts path, a foreign host and a scheme that is not a web
  // address.
  const char* refused[] = {"http://open.spotify.com/track/4kTiKoKetraLomDemo0001",
                           "https://user@open.spotify.com/track/4kTiKoKetraLomDemo0001",
                           "https://open.spotify.com:8443/track/4kTiKoKetraLomDemo0001",
                           "https://www.youtube.com/watch?v=KetraLom4K1&t=5",
                           "https://www.youtube.com/watch?v=KetraLom4K1#x",
                           "https://www.youtube.com\\watch?v=KetraLom4K1",
                           "https://www.youtube.com/shorts/KetraLom4K1?x",
                           "https://evil.example/song/x",
                           "javascript:alert(1)"};
  for (const char* url : refused) {
    // Cleared before each address, so a message left by the one before cannot pass for a new
    // refusal.
    game->externalStatus->SetText("");
    game->OpenSongLink(url);
    EXPECT_EQ(game->externalStatus->GetText(), "Dieser Link ist gerade nicht verfügbar.") << url;
  }
  // Still the two taps from above: a refused address shows the message and does not reach the
  // platform.
  EXPECT_EQ(app->OpenedUrls().size(), 2u);
  // The configured server's own origin is accepted besides the music services.
  game->OpenSongLink(server + "/");
  EXPECT_EQ(app->OpenedUrls().size(), 3u);
}

TEST_F(SongDetailsTest, ALockedSongOffersTheChannelNotItsVideo) {
  Open("orlen-vase");
  EXPECT_EQ(Caption("YouTube öffnen"), "OSTRABEL auf YouTube");
  EXPECT_EQ(Caption("Spotify öffnen"), "OSTRABEL auf Spotify");
  Tap(*Find("YouTube öffnen"));
  ASSERT_EQ(app->OpenedUrls().size(), 1u);
  // The video of a song that is still locked stays hidden, so the button leads to the artist's
  // channel address instead of the song's own.
  EXPECT_EQ(app->OpenedUrls()[0], game->connections.youtubeArtist);
}

TEST_F(SongDetailsTest, AMedalShowsItsRankAccuracyAndPoints) {
  Start();
  app->SetRenderFrameInterval(1000000);
  ASSERT_TRUE(Until([&] { return game->booted; }));
  // Added before Open, so the record is there when the page builds its grid. Medal 4 shows as "♦
  // DIA", and 11,650 points are cut to "11k".
  Record("ketra-lom", "easy", true, 100, 11'650, 4);
  Open("ketra-lom");
  const std::string arcade = Texts("ARCADE record");
  EXPECT_NE(arcade.find("1/3 Medaillen"), std::string::npos) << arcade;
  EXPECT_NE(arcade.find("LEICHT · ♦ DIA"), std::string::npos) << arcade;
  EXPECT_NE(arcade.find("100,0 % · 11k"), std::string::npos) << arcade;
  Shot("song-details-medal.png");
}

TEST_F(SongDetailsTest, TheCreditsPageShowsTheCredits) {
  Start();
  app->SetRenderFrameInterval(1000000);
  ASSERT_TRUE(Until([&] { return game->booted; }));
  game->SoundCredits();
  Frame(2);
  EXPECT_EQ(game->shellPage, "credits");
  // rfind with position 0 matches only at the start of the caption, so this is a prefix check.
  EXPECT_EQ(Caption("Sound credits").rfind("Klangquellen", 0), 0u);
  Shot("credits.png");
}

}  // namespace
}  // namespace tiko::test
