/*
 * Checks the rules for song feeds: which feeds pass, with which message the others are refused,
 * and how a passing feed is joined with saved, shipped and built-in songs. Helpers build a catalog
 * of three songs and new songs that pass; the tests change copies of them and look at the outcome.
 * A refusal is an InvalidData exception, which Refusal turns into its text, so "" stands for a
 * feed that passes. Combine, UpgradeKnown and Merge refuse a bad feed with the same messages as
 * Validate.
 */
#include "core/catalog/CatalogRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Errors.h"
#include "base/Json.h"

namespace tiko {
namespace {

const GameServer kServer{"spiel.example.de", 443};
const std::string kOrigin = "https://spiel.example.de";
const std::string kDigest(64, 'a');

// The refusals are compared as whole texts. A case therefore shows which rule refused the feed,
// and with two rules broken, which one is looked at first.
const std::string kHead = "Der Spielkatalog benötigt eine neuere App oder ist unvollständig.";
const std::string kHint = "Ungültiger Update-Hinweis.";
const std::string kSong = "Ungültiger Song im Spielkatalog.";
const std::string kFull = "Ungültige vollständige Notenblätter.";
const std::string kFullMissing = "Vollständiger Song fehlt im Paket.";
const std::string kExtreme = "Ungültige Extrem-Notenblätter.";
const std::string kArcade = "Ungültiger Arcade-Ausschnitt.";
const std::string kRevision = "Ungültige Songfassung.";
const std::string kPage = "Ungültige Songseite.";
const std::string kIdentity = "Die Song-Identität wurde verändert.";
const std::string kNoStems = "Das Notenpaket hat keine passenden eingebauten Musikspuren.";
const std::string kFallback = "Ungültiger Notenblatt-Rückfall.";
const std::string kStems = "Ungültige Musikspuren.";
const std::string kOlder = "Eine ältere Katalogfassung wurde abgewiesen.";
const std::string kChanged = "Eine vorhandene Songfassung wurde verändert.";

// Files differ by name alone; digest and size are the same for all of them. A test that changes
// one digest or one size has made the package a different one.
PackageFile Entry(const std::string& name) { return {name, kDigest, 1000}; }

// The first character becomes one of a to f, so the result stays 16 lower-case hex digits. "neu"
// has 3 letters and gives "d123456789abcdef", "ostwind" has 7, 7 % 6 = 1, and gives
// "b123456789abcdef". Ids whose lengths agree modulo 6 share a web id, such as "neu" and "alt";
// feeds holding both still pass.
std::string WebIdOf(const std::string& id) {
  std::string web = "0123456789abcdef";
  web[0] = static_cast<char>('a' + id.size() % 6);
  return web;
}

// The order easy, normal, hard counts: the chart revisions and the full charts follow the same
// places.
std::vector<std::string> Charts(const std::string& id) {
  return {"Tiko/Charts/" + id + "-easy", "Tiko/Charts/" + id + "-normal", "Tiko/Charts/" + id + "-hard"};
}

// A built-in song: its stems and charts are resources of the app, it has no package.
Song BuiltIn(const std::string& id) {
  // What varies comes from the id, so two calls with one id give equal songs. ChartsOnly and the
  // identity cases rely on that when they compare a feed song with the catalog.
  Song song;
  song.id = id;
  song.title = "Lied " + id;
  song.genre = "Pop";
  song.webId = WebIdOf(id);
  song.recordingId = std::string(64, 'b');
  song.duration = 180;
  song.unlockLevel = 3;
  song.charts = Charts(id);
  song.chartRevisions = std::vector<std::string>{id + "-easy-1", id + "-normal-1", id + "-hard-1"};
  song.backing = "Tiko/Stems/" + id + "-backing";
  song.drums = "Tiko/Stems/" + id + "-drums";
  song.cover = "Tiko/Covers/" + id;
  return song;
}

// A new song of the feed with its full package and page.
Song FeedSong(const std::string& id) {
  // Starting from the built-in song fills the texts, charts and revisions; what follows replaces
  // the parts in which a new song differs. The recording id is another one, and the unlock level
  // is 1, the lowest a new song may have.
  Song song = BuiltIn(id);
  song.recordingId = std::string(64, 'c');
  song.unlockLevel = 1;
  // Stems in a package are bare file names that must also occur in packageFiles, unlike the
  // resource paths of a built-in song.
  song.backing = "backing.ogg";
  song.drums = "drums.ogg";
  // The revision must begin with the song's id and a dash, and the address below repeats it as the
  // last folder: "neu" gives "neu-r1" and ".../songs/neu-r1/". A test that changes the revision
  // has to change the address too if the feed is to pass.
  song.packageRevision = id + "-r1";
  song.packageBase = kOrigin + "/assets/spiel/songs/" + song.packageRevision + "/";
  song.packageFiles = std::vector<PackageFile>{Entry("easy.json"), Entry("normal.json"), Entry("hard.json"),
                                               Entry("backing.ogg"), Entry("drums.ogg")};
  song.website = kOrigin + "/song/" + song.webId;
  return song;
}

// Adds the three parts that belong together: chart names, their revisions and the files in the
// package. The song must already have packageFiles, since the list is used without asking whether
// it is there.
void AddFullCharts(Song& song) {
  song.fullCharts =
      std::vector<std::string>{"Tiko/Charts/" + song.id + "-full-easy", "Tiko/Charts/" + song.id + "-full-normal",
                               "Tiko/Charts/" + song.id + "-full-hard"};
  song.fullChartRevisions = std::vector<std::string>{"fe-1", "fn-1", "fh-1"};
  for (const char* name : {"full-easy.json", "full-normal.json", "full-hard.json"})
    song.packageFiles->push_back(Entry(name));
}

// Extreme charts need the full charts, so those are added first. Both revisions and both files are
// set, because one without the other is refused.
void AddExtreme(Song& song) {
  AddFullCharts(song);
  song.extremeChartRevision = "x-1";
  song.fullExtremeChartRevision = "fx-1";
  song.packageFiles->push_back(Entry("extreme.json"));
  song.packageFiles->push_back(Entry("full-extreme.json"));
}

// The charts-only package of a built-in song: new charts over the built-in stems.
Song ChartsOnly(const Song& builtIn) {
  // Id, title, recording, duration, unlock level, stems and cover stay those of the built-in song,
  // as the rules demand; the package brings three chart files and no music. The chart names stay
  // as well and serve as the fallback.
  Song song = builtIn;
  song.chartsOnly = true;
  song.packageRevision = builtIn.id + "-c1";
  song.packageBase = kOrigin + "/assets/spiel/songs/" + song.packageRevision + "/";
  song.packageFiles = std::vector<PackageFile>{Entry("easy.json"), Entry("normal.json"), Entry("hard.json")};
  // New revisions next to unchanged chart names mark the charts as other ones than those in the
  // app.
  song.chartRevisions = std::vector<std::string>{"e-2", "n-2", "h-2"};
  return song;
}

// Tests reach the songs by place: 0 is "ketra-lom" and 1 "nebel-tanz", both with their stems in
// the app, and 2 is "ostwind", whose music comes as a package.
Catalog BuiltInCatalog() {
  Catalog catalog{1, {BuiltIn("ketra-lom"), BuiltIn("nebel-tanz")}};
  Song packaged = FeedSong("ostwind");  // a built-in song that already comes as a package
  // FeedSong has set the values of a new song; recording and unlock level go back to those of the
  // other built-in songs.
  packaged.recordingId = std::string(64, 'b');
  packaged.unlockLevel = 3;
  catalog.songs.push_back(packaged);
  return catalog;
}

// The head passes as it stands: schema 1, a version code of 100, which is below the app's 129, and
// no update hint. The songs are moved in, so a caller's named list is copied once for the
// parameter.
SongFeed Feed(std::vector<Song> songs, int revision = 1) {
  return SongFeed{1, revision, 100, std::move(songs), "", ""};
}

// The message an action raises, or "" when it raises nothing.
std::string Refusal(const std::function<void()>& action) {
  // InvalidData alone is caught. Another exception passes through and fails the test, so it can't
  // be mistaken for a refusal.
  try {
    action();
    return "";
  } catch (const InvalidData& error) {
    return error.what();
  }
}

// The built-in catalog is made anew for each call. A test that needs a changed catalog calls
// Validate itself through Refusal.
std::string Verdict(const SongFeed& feed, const GameServer& server = kServer) {
  return Refusal([&] { CatalogRules::Validate(feed, BuiltInCatalog(), server); });
}

TEST(CatalogRules, VersionCodeAndWebIds) {
  EXPECT_EQ(CatalogRules::VersionCode, 129);
  // A web id is exactly 16 lower-case hex digits; the refused ones have 0, 15 or 17 characters,
  // capitals, a "g" or a leading space.
  for (const char* id : {"0123456789abcdef", "ffffffffffffffff"}) EXPECT_TRUE(CatalogRules::SafeWebId(id)) << id;
  for (const char* id :
       {"", "0123456789abcde", "0123456789abcdef0", "0123456789ABCDEF", "0123456789abcdeg", " 123456789abcdef"})
    EXPECT_FALSE(CatalogRules::SafeWebId(id)) << id;
}

TEST(CatalogRules, UpdateAddresses) {
  struct Case {
    const char* name;
    std::string url;
    bool safe;
  };
  // Two kinds of page pass: /tiko/ itself and an android.html in a folder below /assets/spiel/. An
  // address may write out port 443, as that is what it means without one, but "?" is refused even
  // with nothing after it.
  for (const auto& c : {
           Case{"download page", kOrigin + "/tiko/", true},
           Case{"release page", kOrigin + "/assets/spiel/r130/android.html", true},
           Case{"upper-case host", "https://SPIEL.example.de/tiko/", true},
           Case{"explicit default port", "https://spiel.example.de:443/tiko/", true},
           Case{"query", kOrigin + "/tiko/?a=1", false},
           Case{"empty query", kOrigin + "/tiko/?", false},
           Case{"fragment", kOrigin + "/tiko/#x", false},
           Case{"other port", "https://spiel.example.de:8443/tiko/", false},
           Case{"http", "http://spiel.example.de/tiko/", false},
           Case{"other host", "https://example.de/tiko/", false},
           Case{"user information", "https://a@spiel.example.de/tiko/", false},
           Case{"backslash", kOrigin + "/tiko/\\", false},
           Case{"path without slash", kOrigin + "/tiko", false},
           Case{"page outside the releases", kOrigin + "/assets/android.html", false},
           Case{"dot segments", kOrigin + "/assets/spiel/../../x/android.html", false},
           Case{"relative", "/tiko/", false},
           Case{"empty", "", false},
       }) {
    EXPECT_EQ(CatalogRules::SafeUpdateUrl(c.url, kServer), c.safe) << c.name;
  }
  // The local stand-in server's own port is its default.
  EXPECT_TRUE(CatalogRules::SafeUpdateUrl("https://127.0.0.1:8443/tiko/", GameServer{"127.0.0.1", 8443}));
  // Without a port the address means 443, which is not this server's 8443.
  EXPECT_FALSE(CatalogRules::SafeUpdateUrl("https://127.0.0.1/tiko/", GameServer{"127.0.0.1", 8443}));
}

TEST(CatalogRules, ValidateFeeds) {
  using Change = std::function<void(SongFeed&)>;
  // Looks up the first song at the moment of the call. In cases that replace the list it must come
  // after the replacement, and the list must be there and hold a song.
  auto first = [](SongFeed& f) -> Song& { return f.songs->front(); };
  struct Case {
    const char* name;
    Change change;
    std::string message;  // "" when the feed passes
  };
  const Catalog catalog = BuiltInCatalog();
  // These copies live as long as the cases, whose lambdas refer to them instead of holding their
  // own.
  const Song ketra = catalog.songs[0];
  const Song ostwind = catalog.songs[2];
  // Most cases break one rule in a feed that passes otherwise, and limits are tried on both sides.
  // Lengths count characters, not bytes: 99 letters and "ü" are 100 characters but 101 bytes in
  // UTF-8, and pass.
  const std::vector<Case> cases = {
      {"plain new song", [](SongFeed&) {}, ""},
      {"min version code 129", [](SongFeed& f) { f.minVersionCode = 129; }, ""},
      {"min version code 130", [](SongFeed& f) { f.minVersionCode = 130; }, kHead},
      {"schema 2", [](SongFeed& f) { f.schema = 2; }, kHead},
      {"revision 0", [](SongFeed& f) { f.revision = 0; }, kHead},
      {"songs absent", [](SongFeed& f) { f.songs.reset(); }, kHead},
      {"no songs", [](SongFeed& f) { f.songs->clear(); }, ""},
      {"500 songs",
       [](SongFeed& f) {
         // The start song is removed to get exactly 500. Their ids run from "neu-0" to "neu-499",
         // so neither ids nor package revisions repeat and the number alone is tested.
         f.songs->clear();
         for (int i = 0; i < 500; ++i) f.songs->push_back(FeedSong("neu-" + std::to_string(i)));
       },
       ""},
      {"501 songs", [](SongFeed& f) { f.songs->resize(501); }, kHead},
      {"head before songs",
       [](SongFeed& f) {
         // Both the head and the song are wrong, and the message is the one for the head. The case
         // of 501 songs relies on this order too, as its added songs are empty.
         f.revision = 0;
         f.songs->front().id = "X";
       },
       kHead},
      {"update hint",
       [](SongFeed& f) {
         // Version and page go together: both empty or both filled. The cases with one of them
         // alone are refused.
         f.latestVersion = "1.3.0";
         f.updateUrl = kOrigin + "/tiko/";
       },
       ""},
      {"update hint of two parts",
       [](SongFeed& f) {
         // Two, three and four parts pass here, while the version of an app update record needs
         // exactly three.
         f.latestVersion = "1.3";
         f.updateUrl = kOrigin + "/tiko/";
       },
       ""},
      {"update hint of four parts",
       [](SongFeed& f) {
         f.latestVersion = "1.3.0.7";
         f.updateUrl = kOrigin + "/tiko/";
       },
       ""},
      {"version of one part",
       [](SongFeed& f) {
         f.latestVersion = "1";
         f.updateUrl = kOrigin + "/tiko/";
       },
       kHint},
      {"version of five parts",
       [](SongFeed& f) {
         f.latestVersion = "1.2.3.4.5";
         f.updateUrl = kOrigin + "/tiko/";
       },
       kHint},
      {"version with a letter",
       [](SongFeed& f) {
         f.latestVersion = "1.3b";
         f.updateUrl = kOrigin + "/tiko/";
       },
       kHint},
      {"negative version part",
       [](SongFeed& f) {
         // The minus sign has to be refused as a character; reading the part as a number would
         // accept -3.
         f.latestVersion = "1.-3";
         f.updateUrl = kOrigin + "/tiko/";
       },
       kHint},
      {"version without update page", [](SongFeed& f) { f.latestVersion = "1.3.0"; }, kHint},
      {"update page without version", [](SongFeed& f) { f.updateUrl = kOrigin + "/tiko/"; }, kHint},
      {"update page with query",
       [](SongFeed& f) {
         f.latestVersion = "1.3.0";
         f.updateUrl = kOrigin + "/tiko/?x";
       },
       kHint},
      {"update page on another port",
       [](SongFeed& f) {
         // The port differs from the server's 443, though the host and the path are right.
         f.latestVersion = "1.3.0";
         f.updateUrl = "https://spiel.example.de:444/tiko/";
       },
       kHint},
      {"update page over http",
       [](SongFeed& f) {
         f.latestVersion = "1.3.0";
         f.updateUrl = "http://spiel.example.de/tiko/";
       },
       kHint},
      {"bad id", [&](SongFeed& f) { first(f).id = "Neu"; }, kSong},
      {"repeated id", [](SongFeed& f) { f.songs->push_back(f.songs->front()); }, kSong},
      {"title of 100 characters", [&](SongFeed& f) { first(f).title = std::string(99, 'a') + "ü"; }, ""},
      {"title of 101 characters", [&](SongFeed& f) { first(f).title = std::string(100, 'a') + "ü"; }, kSong},
      {"blank title", [&](SongFeed& f) { first(f).title = " \t"; }, kSong},
      {"genre of 80 characters", [&](SongFeed& f) { first(f).genre = std::string(80, 'g'); }, ""},
      {"genre of 81 characters", [&](SongFeed& f) { first(f).genre = std::string(81, 'g'); }, kSong},
      {"bad web id", [&](SongFeed& f) { first(f).webId = "0123456789ABCDEF"; }, kSong},
      {"duration 20 s", [&](SongFeed& f) { first(f).duration = 20; }, ""},
      {"duration 900 s", [&](SongFeed& f) { first(f).duration = 900; }, ""},
      {"duration below 20 s", [&](SongFeed& f) { first(f).duration = 19.999; }, kSong},
      {"duration above 900 s", [&](SongFeed& f) { first(f).duration = 900.001; }, kSong},
      {"duration not finite", [&](SongFeed& f) { first(f).duration = std::nan(""); }, kSong},
      {"unlock level 100", [&](SongFeed& f) { first(f).unlockLevel = 100; }, ""},
      {"unlock level 101", [&](SongFeed& f) { first(f).unlockLevel = 101; }, kSong},
      {"new song at unlock level 0", [&](SongFeed& f) { first(f).unlockLevel = 0; }, kSong},
      {"two chart revisions", [&](SongFeed& f) { first(f).chartRevisions->pop_back(); }, kSong},
      {"chart revisions absent", [&](SongFeed& f) { first(f).chartRevisions.reset(); }, kSong},
      {"upper-case recording id", [&](SongFeed& f) { first(f).recordingId = std::string(64, 'C'); }, kSong},
      {"package files absent", [&](SongFeed& f) { first(f).packageFiles.reset(); }, "Ungültiges Songpaket."},
      {"package elsewhere", [&](SongFeed& f) { first(f).packageBase = "https://example.de/assets/spiel/x/"; },
       "Ungültige Paketadresse."},
      {"full charts", [&](SongFeed& f) { AddFullCharts(first(f)); }, ""},
      {"two full charts",
       [&](SongFeed& f) {
         // Two charts now face three revisions; both lists must have three entries or none.
         AddFullCharts(first(f));
         first(f).fullCharts->pop_back();
       },
       kFull},
      {"full revisions only",
       [&](SongFeed& f) {
         // The chart list stays absent, so the revisions have nothing to belong to.
         first(f).fullChartRevisions = std::vector<std::string>{"a", "b", "c"};
       },
       kFull},
      {"unsafe full revision",
       [&](SongFeed& f) {
         // A revision must not contain capitals, and the third entry is checked like the first
         // two.
         AddFullCharts(first(f));
         (*first(f).fullChartRevisions)[2] = "H";
       },
       kFull},
      {"empty full lists", [&](SongFeed& f) { first(f).fullCharts = std::vector<std::string>{}; }, ""},
      {"full chart of another song",
       [&](SongFeed& f) {
         // The name at place 1 has to be built from the song's own id,
         // "Tiko/Charts/neu-full-normal".
         AddFullCharts(first(f));
         (*first(f).fullCharts)[1] = "Tiko/Charts/x-full-normal";
       },
       kFullMissing},
      {"full charts out of order",
       [&](SongFeed& f) {
         // The three names are still there, but easy and normal have changed places, and each
         // place expects its own difficulty.
         AddFullCharts(first(f));
         std::swap((*first(f).fullCharts)[0], (*first(f).fullCharts)[1]);
       },
       kFullMissing},
      {"extreme", [&](SongFeed& f) { AddExtreme(first(f)); }, ""},
      {"extreme without full",
       [&](SongFeed& f) {
         // Revisions and files of the extreme charts are complete; what is missing is the full
         // charts they build on.
         first(f).extremeChartRevision = "x-1";
         first(f).fullExtremeChartRevision = "fx-1";
         first(f).packageFiles->push_back(Entry("extreme.json"));
         first(f).packageFiles->push_back(Entry("full-extreme.json"));
       },
       kExtreme},
      {"one extreme revision",
       [&](SongFeed& f) {
         // The two extreme revisions are given together or not at all.
         AddExtreme(first(f));
         first(f).fullExtremeChartRevision = "";
       },
       kExtreme},
      {"unsafe extreme revision",
       [&](SongFeed& f) {
         AddExtreme(first(f));
         first(f).extremeChartRevision = "X";
       },
       kExtreme},
      {"extreme file missing",
       [&](SongFeed& f) {
         // The revisions are set as AddExtreme would set them, but the package lacks extreme.json
         // and full-extreme.json.
         AddFullCharts(first(f));
         first(f).extremeChartRevision = "x-1";
         first(f).fullExtremeChartRevision = "fx-1";
       },
       kExtreme},
      {"arcade of 140.001 s",
       [&](SongFeed& f) {
         // The cut may last 140 s with 0.001 s of tolerance. It ends at 10 + 140.001 = 150.001 s,
         // well within the 180 s of the song, so its length alone decides.
         first(f).arcadeStart = 10;
         first(f).arcadeDuration = 140.001;
       },
       ""},
      {"arcade of 140.002 s",
       [&](SongFeed& f) {
         first(f).arcadeStart = 10;
         first(f).arcadeDuration = 140.002;
       },
       kArcade},
      {"arcade of 120 s", [&](SongFeed& f) { first(f).arcadeDuration = 120; }, ""},
      {"arcade below 120 s", [&](SongFeed& f) { first(f).arcadeDuration = 119.9; }, kArcade},
      {"arcade 0.001 s past the end",
       [&](SongFeed& f) {
         // Here the end decides: 30 + 130.001 = 160.001 s is 0.001 s past the song's 160 s and
         // still passes. The length is far from its own limit of 140 s.
         first(f).duration = 160;
         first(f).arcadeStart = 30;
         first(f).arcadeDuration = 130.001;
       },
       ""},
      {"arcade 0.002 s past the end",
       [&](SongFeed& f) {
         // 30 + 130.002 = 160.002 s is beyond the tolerance.
         first(f).duration = 160;
         first(f).arcadeStart = 30;
         first(f).arcadeDuration = 130.002;
       },
       kArcade},
      {"negative arcade start", [&](SongFeed& f) { first(f).arcadeStart = -0.5; }, kArcade},
      {"arcade start not finite", [&](SongFeed& f) { first(f).arcadeStart = INFINITY; }, kArcade},
      {"arcade start without cut", [&](SongFeed& f) { first(f).arcadeStart = 500; }, ""},
      {"package revision of another song", [&](SongFeed& f) { first(f).packageRevision = "andere-r1"; }, kRevision},
      {"package revision without dash", [&](SongFeed& f) { first(f).packageRevision = first(f).id + "r1"; }, kRevision},
      {"shared package revision",
       [](SongFeed& f) {
         // The second song takes the first one's revision, which also doesn't begin with its own
         // id and a dash, "neu-zwei-".
         Song second = FeedSong("neu-zwei");
         second.packageRevision = "neu-r1";
         f.songs->push_back(second);
       },
       kRevision},
      {"unsafe chart revision", [&](SongFeed& f) { (*first(f).chartRevisions)[1] = "N"; }, kRevision},
      {"new song without page", [&](SongFeed& f) { first(f).website = ""; }, kPage},
      {"page on another host", [&](SongFeed& f) { first(f).website = "https://example.de/song/x"; }, kPage},
      {"home page", [&](SongFeed& f) { first(f).website = kOrigin + "/"; }, kPage},
      {"page with dot segments", [&](SongFeed& f) { first(f).website = kOrigin + "/song/../admin"; }, kPage},
      {"page with backslash", [&](SongFeed& f) { first(f).website = kOrigin + "/song/a\\b"; }, kPage},
      {"charts-only package", [&](SongFeed& f) { f.songs = {ChartsOnly(ketra)}; }, ""},
      {"charts-only at unlock level 0 of a built-in at 0",
       [&](SongFeed& f) {
         // "ketra-lom" has unlock level 3 in this catalog, so 0 is a change and is refused as one.
         // BuiltInSongAtUnlockLevelZero has the case where both are at 0.
         f.songs = {ChartsOnly(ketra)};
         first(f).unlockLevel = 0;
       },
       kIdentity},
      {"charts-only with page",
       [&](SongFeed& f) {
         // A song whose music is built in may have a page but needs none; a new song without one
         // is refused.
         f.songs = {ChartsOnly(ketra)};
         first(f).website = kOrigin + "/song/k";
       },
       ""},
      {"charts-only with outside page",
       [&](SongFeed& f) {
         // A page that is given must be on the game server, even where it could have been left
         // out.
         f.songs = {ChartsOnly(ketra)};
         first(f).website = "https://open.spotify.com/track/x";
       },
       kPage},
      {"changed title",
       [&](SongFeed& f) {
         // From here on the song stays a valid one and differs from the built-in song in a single
         // value. Title, web id, recording and unlock level must be equal; the duration has a
         // tolerance.
         f.songs = {ChartsOnly(ketra)};
         first(f).title = "Neuer Titel";
       },
       kIdentity},
      {"changed web id",
       [&](SongFeed& f) {
         f.songs = {ChartsOnly(ketra)};
         first(f).webId = "ffffffffffffffff";
       },
       kIdentity},
      {"changed recording",
       [&](SongFeed& f) {
         // The digest is well formed, so the check of its form passes and the difference from the
         // built-in recording is what counts.
         f.songs = {ChartsOnly(ketra)};
         first(f).recordingId = kDigest;
       },
       kIdentity},
      {"duration within 0.001 s",
       [&](SongFeed& f) {
         // 0.0009 s away from the built-in 180 s is within the tolerance of 0.001 s; the next
         // case, at 0.002 s, is not.
         f.songs = {ChartsOnly(ketra)};
         first(f).duration = 180.0009;
       },
       ""},
      {"duration off by 0.002 s",
       [&](SongFeed& f) {
         f.songs = {ChartsOnly(ketra)};
         first(f).duration = 180.002;
       },
       kIdentity},
      {"changed unlock level",
       [&](SongFeed& f) {
         f.songs = {ChartsOnly(ketra)};
         first(f).unlockLevel = 4;
       },
       kIdentity},
      {"charts-only for a packaged built-in",
       [&](SongFeed& f) {
         // "ostwind" has its music in a package, not in the app, so new charts alone would have no
         // built-in stems to play over.
         Song s = ChartsOnly(ostwind);
         s.backing = ostwind.backing;
         f.songs = {s};
       },
       kNoStems},
      {"charts-only for a new song", [&](SongFeed& f) { first(f) = ChartsOnly(FeedSong("neu")); }, kNoStems},
      {"charts-only with other stems",
       [&](SongFeed& f) {
         // The stem name would suit a music package, but a charts-only song must name the stems of
         // the built-in song.
         f.songs = {ChartsOnly(ketra)};
         first(f).drums = "drums.ogg";
       },
       kNoStems},
      {"charts-only with another cover",
       [&](SongFeed& f) {
         f.songs = {ChartsOnly(ketra)};
         first(f).cover = "x";
       },
       kNoStems},
      {"charts-only with two charts",
       [&](SongFeed& f) {
         // A missing chart name is refused with the message for the stems; a wrong name among
         // three gets the one for the fallback.
         f.songs = {ChartsOnly(ketra)};
         first(f).charts.pop_back();
       },
       kNoStems},
      {"charts-only with another fallback chart",
       [&](SongFeed& f) {
         // The chart name must be the built-in one, "Tiko/Charts/ketra-lom-hard", as it is the
         // chart to fall back to.
         f.songs = {ChartsOnly(ketra)};
         first(f).charts[2] = "Tiko/Charts/x";
       },
       kFallback},
      {"music package of a packaged built-in",
       [&](SongFeed& f) {
         // A packaged song may get new music under a new revision. The address has to follow,
         // since its last folder is the revision.
         Song s = ostwind;
         s.packageRevision = "ostwind-r2";
         s.packageBase = kOrigin + "/assets/spiel/songs/ostwind-r2/";
         f.songs = {s};
       },
       ""},
      {"music package over built-in stems",
       [&](SongFeed& f) {
         // Recording and unlock level are taken from the built-in song so that its identity holds.
         // What remains is a music package for a song whose stems are in the app, and that is
         // refused.
         Song s = FeedSong("ketra-lom");
         s.recordingId = ketra.recordingId;
         s.unlockLevel = ketra.unlockLevel;
         f.songs = {s};
       },
       kStems},
      {"music with other stem names", [&](SongFeed& f) { first(f).backing = "backing2.ogg"; }, kStems},
  };
  for (const auto& c : cases) {
    // A new feed for each case keeps the changes apart. The song's id is "neu", which the built-in
    // catalog doesn't have, so the rules for new songs apply until a case replaces it.
    SongFeed feed = Feed({FeedSong("neu")});
    c.change(feed);
    EXPECT_EQ(Verdict(feed), c.message) << c.name;
  }
}

// The texts the player sees refuse what steers the layout instead of being shown, naming the field.
TEST(CatalogRules, ShownTextsRefuseControlCharacters) {
  struct Case {
    const char* name;
    std::string title;
    std::string genre;
    std::string message;  // "" when the feed passes
  };
  // The message names the field by its JSON key, so title and genre need a text each.
  const std::string title = "Ungültiger Song im Spielkatalog: „title“ enthält Steuerzeichen.";
  const std::string genre = "Ungültiger Song im Spielkatalog: „genre“ enthält Steuerzeichen.";
  // A right-to-left mark passes, while overrides, embeddings and isolates, which reorder the text
  // around them, are refused. The NUL case gives its length of 6, because a string made from the
  // bare literal would end at "Lied". A title of one tab counts as blank first and gets the
  // general message.
  const Case cases[] = {
      {"plain texts", "Nebel über Kröpelin", "Indie-Pop", ""},
      {"marks, emoji and Arabic", "Lied \u200F\U0001F3B5", "\u0637\u0631\u0628", ""},
      {"NUL in the title", std::string("Lied\0x", 6), "Pop", title},
      {"line feed in the title", "Lied\nZwei", "Pop", title},
      {"tab in the title", "Lied\tZwei", "Pop", title},
      {"delete in the title", "Lied\x7F", "Pop", title},
      {"C1 control in the title", "Lied\u0085", "Pop", title},
      {"right-to-left override in the title", "Lied \u202EdriL", "Pop", title},
      {"left-to-right embedding in the title", "\u202ALied", "Pop", title},
      {"isolate in the title", "Lied \u2067x\u2069", "Pop", title},
      {"escape in the genre", "Lied", "Pop\x1B[31m", genre},
      {"override in the genre", "Lied", "\u202DPop", genre},
      {"blank title with a tab stays an identity refusal", "\t", "Pop", kSong},
  };
  for (const Case& c : cases) {
    // The song passes apart from its two texts, so the expected message can come from them alone.
    SongFeed feed = Feed({FeedSong("neu-lied")});
    feed.songs->front().title = c.title;
    feed.songs->front().genre = c.genre;
    EXPECT_EQ(Verdict(feed), c.message) << c.name;
  }
}

TEST(CatalogRules, BuiltInSongAtUnlockLevelZero) {
  Catalog catalog = BuiltInCatalog();
  // Set before the song is derived, so that the catalog and the feed agree on 0. Built-in songs
  // may have this level, new ones may not.
  catalog.songs[0].unlockLevel = 0;
  Song song = ChartsOnly(catalog.songs[0]);
  // Verdict would compare with its own catalog, where the song has level 3, and refuse the feed.
  EXPECT_EQ(Refusal([&] { CatalogRules::Validate(Feed({song}), catalog, kServer); }), "");
}

TEST(CatalogRules, PagesOnTheLocalServerUseItsPort) {
  const GameServer local{"127.0.0.1", 8443};
  Song song = FeedSong("neu");
  // FeedSong writes addresses of the default server; both have to be moved to the local one for
  // the feed to pass.
  song.packageBase = "https://127.0.0.1:8443/assets/spiel/songs/neu-r1/";
  song.website = "https://127.0.0.1:8443/song/" + song.webId;
  EXPECT_EQ(Verdict(Feed({song}), local), "");
  // The package address stays right, so the missing port of the page is the reason for the
  // refusal.
  song.website = "https://127.0.0.1/song/" + song.webId;
  EXPECT_EQ(Verdict(Feed({song}), local), kPage);
}

TEST(CatalogRules, SamePackage) {
  using Change = std::function<void(Song&)>;
  struct Case {
    const char* name;
    Change change;
    bool same;
  };
  Song base = FeedSong("neu");
  // With full and extreme charts in the base song, every list and revision that is compared has a
  // value to change.
  AddExtreme(base);
  // Titles, pages and full chart names don't belong to the package. Files must agree in order,
  // name, size and digest. Of the chart revisions the first three count, so a fourth changes
  // nothing, but a missing list does.
  for (const auto& c : std::vector<Case>{
           {"identical", [](Song&) {}, true},
           {"other title and page",
            [](Song& s) {
              s.title = "x";
              s.website = "";
            },
            true},
           {"other revision", [](Song& s) { s.packageRevision = "neu-r2"; }, false},
           {"charts only", [](Song& s) { s.chartsOnly = true; }, false},
           {"files absent", [](Song& s) { s.packageFiles.reset(); }, false},
           {"one file more", [](Song& s) { s.packageFiles->push_back(Entry("lyrics.json")); }, false},
           {"other size", [](Song& s) { s.packageFiles->back().bytes = 2; }, false},
           {"other digest", [](Song& s) { s.packageFiles->front().sha256 = std::string(64, 'e'); }, false},
           {"other file order", [](Song& s) { std::swap(s.packageFiles->at(0), s.packageFiles->at(1)); }, false},
           {"other chart revision", [](Song& s) { s.chartRevisions->at(0) = "x"; }, false},
           {"chart revisions absent", [](Song& s) { s.chartRevisions.reset(); }, false},
           {"extra chart revision", [](Song& s) { s.chartRevisions->push_back("x"); }, true},
           {"no full charts", [](Song& s) { s.fullCharts.reset(); }, false},
           {"other full revision", [](Song& s) { s.fullChartRevisions->at(2) = "x"; }, false},
           {"other full chart name", [](Song& s) { s.fullCharts->at(2) = "x"; }, true},
           {"other extreme revision", [](Song& s) { s.extremeChartRevision = "x"; }, false},
           {"other full extreme revision", [](Song& s) { s.fullExtremeChartRevision = "x"; }, false},
       }) {
    Song other = base;
    c.change(other);
    EXPECT_EQ(CatalogRules::SamePackage(base, other), c.same) << c.name;
    // Asked both ways round, because a missing list or an extra entry may be on either side.
    EXPECT_EQ(CatalogRules::SamePackage(other, base), c.same) << c.name;
  }
  Song a = base, b = base;
  a.chartRevisions.reset();
  b.chartRevisions.reset();
  EXPECT_TRUE(CatalogRules::SamePackage(a, b)) << "both lists absent";
  // The full revisions differ from here on. Once neither song has full charts, the difference no
  // longer counts.
  a.fullChartRevisions->at(0) = "x";
  a.fullCharts.reset();
  b.fullCharts.reset();
  EXPECT_TRUE(CatalogRules::SamePackage(a, b)) << "full revisions without full charts are not compared";
}

TEST(CatalogRules, CanUpgrade) {
  using Change = std::function<void(Song&)>;
  struct Case {
    const char* name;
    Change change;
    // The feed revisions the old and the next song come from. They matter when the song has
    // changed: a changed package needs a higher one, an unchanged song passes even going from 4 to
    // 3.
    int oldRevision, revision;
    bool allowed;
  };
  // Id, web id and recording must stay the same at any feed revision. The duration may move by
  // 0.0009 s, but 0.001 s is already refused.
  const Song old = FeedSong("neu");
  // The revision changes along with the files. New files under the old package revision are
  // refused even when the feed revision is higher, since a package revision stands for fixed
  // contents.
  auto newPackage = [](Song& s) {
    s.packageRevision = "neu-r2";
    s.packageFiles->front().bytes = 2;
  };
  for (const auto& c : std::vector<Case>{
           {"unchanged at an equal revision", [](Song&) {}, 3, 3, true},
           {"unchanged at a lower revision", [](Song&) {}, 4, 3, true},
           {"new package at a higher revision", newPackage, 3, 4, true},
           {"new package at an equal revision", newPackage, 3, 3, false},
           {"new title at a higher revision", [](Song& s) { s.title = "Neu"; }, 3, 4, true},
           {"blank title", [](Song& s) { s.title = " "; }, 3, 4, false},
           {"other id", [](Song& s) { s.id = "alt"; }, 3, 4, false},
           {"other web id", [](Song& s) { s.webId = "ffffffffffffffff"; }, 3, 4, false},
           {"other recording", [](Song& s) { s.recordingId = kDigest; }, 3, 4, false},
           {"files changed under the same package revision", [](Song& s) { s.packageFiles->front().bytes = 2; }, 3, 4,
            false},
           {"duration within 0.001 s", [](Song& s) { s.duration += 0.0009; }, 3, 4, true},
           {"duration off by 0.001 s", [](Song& s) { s.duration += 0.001; }, 3, 4, false},
       }) {
    Song next = old;
    c.change(next);
    EXPECT_EQ(CatalogRules::CanUpgrade(old, next, c.oldRevision, c.revision), c.allowed) << c.name;
  }
}

// Keeps the order, so the tests that use it check where a song ends up as well as whether it is
// there.
std::vector<std::string> Ids(const std::vector<Song>& songs) {
  std::vector<std::string> ids;
  for (const Song& song : songs) ids.push_back(song.id);
  return ids;
}

TEST(CatalogRules, CombineKeepsSavedSongsAndTakesNewerOnes) {
  const Catalog catalog = BuiltInCatalog();
  // The incoming feed doesn't mention "alt", which must stay all the same. "neu" is in both, and
  // the built-in song is new to the saved feed.
  SongFeed saved = Feed({FeedSong("alt"), FeedSong("neu")}, 3);
  Song renamed = FeedSong("neu");
  renamed.title = "Neu benannt";
  SongFeed incoming = Feed({renamed, ChartsOnly(catalog.songs[0])}, 4);
  incoming.latestVersion = "1.3.0";
  incoming.updateUrl = kOrigin + "/tiko/";
  incoming.minVersionCode = 120;
  // Written before the call and compared at the end, this shows that Combine leaves the saved feed
  // as it was.
  const std::string savedText = JsonWrite(saved);
  const SongFeed combined = CatalogRules::Combine(catalog, saved, incoming, kServer);
  // Saved songs keep their places, "neu" is replaced where it stood, and the song not saved before
  // goes to the end.
  EXPECT_EQ(Ids(*combined.songs), (std::vector<std::string>{"alt", "neu", "ketra-lom"}));
  EXPECT_EQ(combined.songs->at(1).title, "Neu benannt");
  // The head comes from the incoming feed, not from the saved one with its revision 3 and version
  // code 100.
  EXPECT_EQ(combined.schema, 1);
  EXPECT_EQ(combined.revision, 4);
  EXPECT_EQ(combined.minVersionCode, 120);
  EXPECT_EQ(combined.latestVersion, "1.3.0");
  EXPECT_EQ(combined.updateUrl, kOrigin + "/tiko/");
  EXPECT_EQ(JsonWrite(saved), savedText);
}

TEST(CatalogRules, CombineRefusals) {
  const Catalog catalog = BuiltInCatalog();
  const SongFeed saved = Feed({FeedSong("alt"), FeedSong("neu")}, 3);
  Song renamed = FeedSong("neu");
  renamed.title = "Neu benannt";
  Song repacked = FeedSong("neu");
  // The package is still called "neu-r1" but its first file has another digest, so a higher feed
  // revision doesn't help.
  repacked.packageFiles->front().sha256 = std::string(64, 'e');
  Song changedBuiltIn = ChartsOnly(catalog.songs[0]);
  // 0.0005 s is within the tolerance for a built-in song, so a first feed with this change passes.
  changedBuiltIn.duration += 0.0005;
  Song reusedBuiltIn = catalog.songs[2];
  // "ostwind-r1" is the package the app already knows with a first file of 1000 bytes; the same
  // revision can't stand for one of 2 bytes. This is checked even when no feed has been saved.
  reusedBuiltIn.packageFiles->front().bytes = 2;
  struct Case {
    const char* name;
    // Absent when no feed has been saved yet; then any valid revision will do, and the songs are
    // compared with the built-in ones.
    std::optional<SongFeed> current;
    SongFeed incoming;
    std::string message;
  };
  // At an equal revision the order of the songs may differ but their contents may not. An incoming
  // feed that breaks the rules gets the message of the broken rule.
  for (const auto& c : std::vector<Case>{
           {"equal revision repeating every song", saved, Feed({FeedSong("neu"), FeedSong("alt")}, 3), ""},
           {"equal revision with a changed song", saved, Feed({renamed}, 3), kChanged},
           {"higher revision with new files under an old package revision", saved, Feed({repacked}, 4), kChanged},
           {"lower revision", saved, Feed({FeedSong("neu")}, 2), kOlder},
           {"invalid incoming feed", saved, Feed({FeedSong("Neu")}, 4), kSong},
           {"first feed", std::nullopt, Feed({FeedSong("neu")}, 1), ""},
           {"first feed changing a built-in song", std::nullopt, Feed({changedBuiltIn}, 1), ""},
           {"built-in package revision reused for other files", std::nullopt, Feed({reusedBuiltIn}, 1), kChanged},
       }) {
    EXPECT_EQ(Refusal([&] { CatalogRules::Combine(catalog, c.current, c.incoming, kServer); }), c.message) << c.name;
  }
}

TEST(CatalogRules, UpgradeKnown) {
  const Catalog catalog = BuiltInCatalog();
  const SongFeed saved = Feed({FeedSong("alt"), FeedSong("neu")}, 3);
  Song renamed = FeedSong("neu");
  renamed.title = "Neu benannt";
  Song otherRecording = FeedSong("alt");
  // Another recording under a known id is no upgrade. Combine would refuse the whole feed for
  // that; UpgradeKnown passes over this song and takes the others.
  otherRecording.recordingId = kDigest;
  SongFeed shipped = Feed({otherRecording, renamed, FeedSong("drei")}, 5);
  shipped.latestVersion = "1.4";
  shipped.updateUrl = kOrigin + "/tiko/";

  // "alt" stays as saved, "neu" gets its new title and "drei" is added at the end, while revision
  // and update hint come from the shipped feed.
  const SongFeed upgraded = CatalogRules::UpgradeKnown(saved, shipped, catalog, kServer);
  EXPECT_EQ(Ids(*upgraded.songs), (std::vector<std::string>{"alt", "neu", "drei"}));
  EXPECT_EQ(upgraded.songs->at(0).recordingId, std::string(64, 'c')) << "a song that may not be upgraded stays";
  EXPECT_EQ(upgraded.songs->at(1).title, "Neu benannt");
  EXPECT_EQ(upgraded.revision, 5);
  EXPECT_EQ(upgraded.latestVersion, "1.4");

  // Both feeds are at revision 5 now, so a second run changes nothing. Comparing the JSON covers
  // the head and the songs in one step.
  EXPECT_EQ(JsonWrite(CatalogRules::UpgradeKnown(upgraded, shipped, catalog, kServer)), JsonWrite(upgraded))
      << "a saved feed at the shipped revision stays";
  // The songs are the saved ones and only the revision is higher, 7 against 3. The result keeps
  // revision 3, so a higher number alone is no reason to replace a saved feed.
  const SongFeed same = Feed(*saved.songs, 7);
  EXPECT_EQ(JsonWrite(CatalogRules::UpgradeKnown(saved, same, catalog, kServer)), JsonWrite(saved))
      << "without a change the saved feed stays";
  SongFeed invalid = shipped;
  // The shipped feed is validated like one from the server, and revision 0 fails in the head.
  invalid.revision = 0;
  EXPECT_EQ(Refusal([&] { CatalogRules::UpgradeKnown(saved, invalid, catalog, kServer); }), kHead);
}

TEST(CatalogRules, MergeReplacesBuiltInSongsAndAppendsNewOnes) {
  const Catalog catalog = BuiltInCatalog();
  const Song update = ChartsOnly(catalog.songs[0]);
  // The feed lists the new song first, but the catalog's order leads: the update takes the place
  // of "ketra-lom" and "neu" follows after the built-in songs.
  const Catalog merged = CatalogRules::Merge(catalog, Feed({FeedSong("neu"), update}), kServer);
  EXPECT_EQ(merged.schema, catalog.schema);
  EXPECT_EQ(Ids(merged.songs), (std::vector<std::string>{"ketra-lom", "nebel-tanz", "ostwind", "neu"}));
  EXPECT_TRUE(merged.songs[0].chartsOnly);
  // Merge validates the feed itself, so a caller can't get a catalog out of one with revision 0.
  EXPECT_EQ(Refusal([&] { CatalogRules::Merge(catalog, Feed({FeedSong("neu")}, 0), kServer); }), kHead);
}

TEST(CatalogRules, FeedWithAFloatBeyondFloatRangeIsRefusedAtReading) {
  SongFeed feed = Feed({FeedSong("neu")});
  // Both numbers are exact in binary, so they are written as 0.5 and 0.25 and the text searched
  // for below is found.
  feed.songs->front().waveform = {0.5f, 0.25f};
  std::string text = JsonWrite(feed);
  // The unchanged text is read and validated first, which leaves the replaced number as the reason
  // for the refusal below.
  EXPECT_EQ(Verdict(JsonRead<SongFeed>(text)), "");
  const std::string fine = R"("waveform":[0.5,)";
  // 3.5e38 fits a double but is above the largest float, about 3.4e38. Should the text not be
  // found, replace throws std::out_of_range and the test fails instead of passing unchanged input.
  text.replace(text.find(fine), fine.size(), R"("waveform":[3.5e38,)");
  // Reading itself refuses the number and names the field, before Validate sees the feed.
  EXPECT_EQ(Refusal([&] { JsonRead<SongFeed>(text); }), R"(JSON field "waveform" is not a number in float range)");
}

TEST(CatalogRules, FeedRecordKeepsItsFieldOrder) {
  // An empty list, not an absent one: it is written as [] and passes validation.
  const SongFeed feed = Feed({}, 2);
  EXPECT_EQ(JsonWrite(feed),
            R"({"schema":1,"revision":2,"minVersionCode":100,"songs":[],"latestVersion":"","updateUrl":""})");
  // A missing key leaves the list absent, which Validate can tell from an empty one and refuses.
  EXPECT_FALSE(JsonRead<SongFeed>(R"({"schema":1})").songs.has_value());
}

}  // namespace
}  // namespace tiko
