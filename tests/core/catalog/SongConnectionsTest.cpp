/*
 * Checks which links SafeUrl accepts, which strings count as a video id, and how song entries are
 * read from JSON, looked up and written back. SafeUrl compares a link with the game server and
 * with two further hosts, for music and video, which have defaults and can be replaced by an
 * argument. Its rules for paths, queries and fragments differ by host, so the main test is a table
 * with one row per rule. The lookup test parses its own small document, and the only thing shared
 * between tests is a constant server.
 */
#include "core/catalog/SongConnections.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Json.h"

namespace tiko {
namespace {

// Port 443 is the https default, so links without a port match this server.
const GameServer kServer{"spiel.example.de", 443};

// Scheme and host are compared without regard to case, but paths are case-sensitive: "/song/x"
// passes and "/Song/x" does not. Anything but https is refused, as are user information, spaces,
// backslashes and relative links.
TEST(SongConnections, SafeUrl) {
  struct Case {
    // Printed when a row fails, so the row can be found without counting.
    const char* name;
    std::string url;
    bool safe;
  };
  // Each row spells out Case because the loop cannot deduce an element type from bare nested
  // braces.
  for (const auto& c : {
           // On the game server the home page must come without query or fragment, while song
           // pages may have both. Dot segments are refused even when escaped, since
           // "/song/../admin" resolves to "/admin". On the video host, a watch link may carry only
           // the v parameter with an 11-character id, and shorts and the one accepted channel take
           // neither query nor fragment. Hosts must match as a whole, so one that merely begins
           // with the server's name fails.
           Case{"home page", "https://spiel.example.de/", true},
           Case{"home page without slash", "https://spiel.example.de", true},
           Case{"home page with query", "https://spiel.example.de/?x=1", false},
           Case{"home page with fragment", "https://spiel.example.de/#oben", false},
           Case{"song page", "https://spiel.example.de/song/0123456789abcdef", true},
           Case{"song page with query and fragment", "https://spiel.example.de/song/x?a=1#b", true},
           Case{"upper-case host", "https://SPIEL.Example.DE/song/x", true},
           Case{"upper-case scheme", "HTTPS://spiel.example.de/song/x", true},
           Case{"other page of the game server", "https://spiel.example.de/admin", false},
           Case{"song path in another case", "https://spiel.example.de/Song/x", false},
           Case{"dot segment", "https://spiel.example.de/song/../admin", false},
           Case{"escaped dot segment", "https://spiel.example.de/song/%2e%2E/admin", false},
           Case{"http", "http://spiel.example.de/song/x", false},
           Case{"user information", "https://ich@spiel.example.de/song/x", false},
           Case{"other port", "https://spiel.example.de:8443/song/x", false},
           Case{"explicit default port", "https://spiel.example.de:443/song/x", true},
           Case{"backslash", "https://spiel.example.de/song/x\\y", false},
           Case{"empty", "", false},
           Case{"relative", "/song/x", false},
           Case{"space", "https://spiel.example.de/song/a b", false},
           Case{"track", "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC?si=abc", true},
           Case{"artist", "https://open.spotify.com/artist/1a2b3c", true},
           Case{"album", "https://open.spotify.com/album/1a2b3c", false},
           Case{"streaming on another port", "https://open.spotify.com:8443/track/x", false},
           Case{"channel", "https://www.youtube.com/@Ostrabel", true},
           Case{"channel with query", "https://www.youtube.com/@Ostrabel?x=1", false},
           Case{"channel with fragment", "https://www.youtube.com/@Ostrabel#top", false},
           Case{"another channel", "https://www.youtube.com/@Andere", false},
           Case{"short", "https://www.youtube.com/shorts/dQw4w9WgXcQ", true},
           Case{"short with query", "https://www.youtube.com/shorts/dQw4w9WgXcQ?feature=x", false},
           Case{"short with fragment", "https://www.youtube.com/shorts/dQw4w9WgXcQ#t", false},
           Case{"short with a 10-character id", "https://www.youtube.com/shorts/dQw4w9WgXc", false},
           Case{"watch", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", true},
           Case{"watch with underscore and dash", "https://www.youtube.com/watch?v=a_b-c_d-e_f", true},
           Case{"watch with a further parameter", "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=10", false},
           Case{"watch with another parameter first", "https://www.youtube.com/watch?t=10&v=dQw4w9WgXcQ", false},
           Case{"watch with a fragment", "https://www.youtube.com/watch?v=dQw4w9WgXcQ#t=10", false},
           Case{"watch without query", "https://www.youtube.com/watch", false},
           Case{"watch with a 12-character id", "https://www.youtube.com/watch?v=dQw4w9WgXcQQ", false},
           Case{"video site without www", "https://youtube.com/watch?v=dQw4w9WgXcQ", false},
           Case{"other host", "https://example.com/song/x", false},
           Case{"look-alike host", "https://spiel.example.de.evil.com/song/x", false},
       }) {
    EXPECT_EQ(SongConnections::SafeUrl(c.url, kServer), c.safe) << c.name;
  }
}

// Passing hosts replaces the defaults instead of adding to them, so the Spotify and YouTube links
// accepted above are refused here.
TEST(SongConnections, SafeUrlUsesTheConfiguredHosts) {
  const GameServer local{"127.0.0.1", 8443};
  const LinkHosts hosts{"music.example", "video.example"};
  EXPECT_TRUE(SongConnections::SafeUrl("https://127.0.0.1:8443/song/x", local, hosts));
  // A missing port means 443, which differs from the configured 8443.
  EXPECT_FALSE(SongConnections::SafeUrl("https://127.0.0.1/song/x", local, hosts));
  EXPECT_TRUE(SongConnections::SafeUrl("https://music.example/track/x", local, hosts));
  EXPECT_TRUE(SongConnections::SafeUrl("https://video.example/watch?v=dQw4w9WgXcQ", local, hosts));
  EXPECT_FALSE(SongConnections::SafeUrl("https://open.spotify.com/track/x", local, hosts));
  EXPECT_FALSE(SongConnections::SafeUrl("https://www.youtube.com/watch?v=dQw4w9WgXcQ", local, hosts));
}

// An id has exactly 11 characters out of letters, digits, underscore and dash.
TEST(SongConnections, VideoId) {
  for (const char* id : {"dQw4w9WgXcQ", "___________", "-----------", "ABCDEFGHIJK", "01234567890"})
    EXPECT_TRUE(SongConnections::VideoId(id)) << id;
  // Covers lengths of 0, 10 and 12, and 10 valid characters followed by one that is not allowed.
  // The last string looks 11 characters long but takes 12 bytes in UTF-8, where "ä" needs two.
  for (const char* id : {"", "dQw4w9WgXc", "dQw4w9WgXcQQ", "dQw4w9WgXc!", "dQw4w9WgXc ", "dQw4w9WgXc%", "dQw4w9WgXcä"})
    EXPECT_FALSE(SongConnections::VideoId(id)) << id;
}

TEST(SongConnections, FindsTheFirstEntryOfAnId) {
  // The ids overlap crosswise: the first two entries share a gameId, the first and third a webId.
  // Each lookup can thus be seen to return the earliest match for its own key.
  const auto links = JsonRead<SongConnections>(R"({
    "spotifyArtist": "https://open.spotify.com/artist/a", "youtubeArtist": "https://www.youtube.com/@Ostrabel",
    "checkedAt": "2026-12-01",
    "songs": [
      {"gameId": "ketra-lom", "webId": "0123456789abcdef", "title": "Erste"},
      {"gameId": "ketra-lom", "webId": "fedcba9876543210", "title": "Zweite"},
      {"gameId": "nebel", "webId": "0123456789abcdef", "title": "Dritte"}
    ]})");
  // Ends the test here if nothing was found, because the next line dereferences the pointer.
  ASSERT_NE(links.Find("ketra-lom"), nullptr);
  EXPECT_EQ(links.Find("ketra-lom")->title, "Erste");
  EXPECT_EQ(links.Find("nebel")->title, "Dritte");
  // Lookup is case-sensitive, and an id without an entry gives a null pointer.
  EXPECT_EQ(links.Find("Ketra-lom"), nullptr);
  EXPECT_EQ(links.Find(""), nullptr);
  EXPECT_EQ(links.FindByWeb("0123456789abcdef")->title, "Erste");
  EXPECT_EQ(links.FindByWeb("fedcba9876543210")->title, "Zweite");
  // A gameId is not found through the web lookup, which looks at webId alone.
  EXPECT_EQ(links.FindByWeb("ketra-lom"), nullptr);
  EXPECT_EQ(links.spotifyArtist, "https://open.spotify.com/artist/a");
  // The entry had only three keys, so the absent ones are read as empty strings and still written
  // out. The comparison is on exact text, so renaming, adding or reordering fields changes the
  // result.
  EXPECT_EQ(
      JsonWrite(*links.Find("nebel")),
      R"({"gameId":"nebel","webId":"0123456789abcdef","website":"","spotify":"","spotifyLabel":"","releaseNote":"","youtube":"","title":"Dritte"})");
}

}  // namespace
}  // namespace tiko
