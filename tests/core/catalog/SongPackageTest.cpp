/*
 * Checks the rules that decide which song packages may be downloaded and which copies on disk may
 * be reused. The first half feeds package listings, addresses and revisions to Validate and
 * compares the exact German message, so it also pins down which rule wins when several could
 * apply. The second half builds real folders below a temp root with the PackageFolders fixture:
 * Install writes a good package, the test damages it or adds links, and Verify or ReusablePath
 * must then judge what is on disk. The kRecording text ties both sides together, as it is the
 * marker Install writes and the recording Reuse asks for.
 */
#include "core/catalog/SongPackage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Sha256.h"
#include "base/TempFolder.h"

namespace tiko {
namespace {

const GameServer kServer{"spiel.example.de", 443};
// Leaves the port out, which for https means 443, the port of kServer. Rows that append to it,
// such as a query or a line end, therefore fail for the appended part alone.
const std::string kBase = "https://spiel.example.de/assets/spiel/neon/neon-r3/";
// Has the form Validate wants from a digest, 64 lower-case hex digits. No file has to match it,
// since Validate judges the listing without being given a folder.
const std::string kDigest(64, 'a');
const std::string kRecording = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The default of 1000 bytes makes the five files of FullPackage add up to 5000, which the size
// rows below count on.
PackageFile Entry(std::string name, std::int64_t bytes = 1000) { return {std::move(name), kDigest, bytes}; }

// The order matters: the table changes entries by index, so 0 to 2 must stay the charts, 3 the
// backing and 4 the drums.
std::vector<PackageFile> FullPackage() {
  return {Entry("easy.json"), Entry("normal.json"), Entry("hard.json"), Entry("backing.ogg"), Entry("drums.ogg")};
}

// The message Validate raises, or "" when it accepts.
std::string Verdict(const std::optional<std::vector<PackageFile>>& files, bool chartsOnly = false,
                    const std::string& url = kBase, const std::string& revision = "neon-r3") {
  // Only InvalidData is turned into text. Any other exception leaves Verdict and fails the running
  // test, so a wrong exception type cannot pass as a refusal.
  try {
    SongPackage::Validate(revision, url, files, chartsOnly, kServer);
    return "";
  } catch (const InvalidData& error) {
    return error.what();
  }
}

TEST(SongPackage, SafeIdsAndNames) {
  struct Case {
    std::string text;
    bool id, name;
  };
  // Each text is tried as an id and as a file name, and no row is both. An id has 1 to 80
  // lower-case letters, digits or hyphens and does not begin with a hyphen. A name is such a stem
  // plus .json or .ogg in lower case, so the limit of 80 counts the stem alone: 80 letters plus
  // ".json" pass, 81 plus ".ogg" do not. The rows ending in a line break make sure the whole text
  // is matched, not just the part before the break.
  for (const auto& c : {
           Case{"a", true, false},
           Case{"neon-r3", true, false},
           Case{"9lives", true, false},
           Case{"-a", false, false},
           Case{"A", false, false},
           Case{"a_b", false, false},
           Case{"", false, false},
           Case{std::string(80, 'a'), true, false},
           Case{std::string(81, 'a'), false, false},
           Case{"a\n", false, false},
           Case{" a", false, false},
           Case{"a.json", false, true},
           Case{"easy.json", false, true},
           Case{"drums.ogg", false, true},
           Case{"easy.JSON", false, false},
           Case{".json", false, false},
           Case{"-x.json", false, false},
           Case{"a b.json", false, false},
           Case{"a.json\n", false, false},
           Case{"a.mp3", false, false},
           Case{"../a.json", false, false},
           Case{std::string(80, 'a') + ".json", false, true},
           Case{std::string(81, 'a') + ".ogg", false, false},
       }) {
    EXPECT_EQ(SongPackage::SafeId(c.text), c.id) << c.text;
    EXPECT_EQ(SongPackage::SafeName(c.text), c.name) << c.text;
  }
}

TEST(SongPackage, ManifestRules) {
  const std::string broken = "Ungültiges Songpaket.";
  const std::string address = "Ungültige Paketadresse.";
  const std::string entry = "Ungültige Paketdatei.";
  const std::string music = "Notenpakete dürfen keine Musik ersetzen.";
  const std::string extreme = "Extrem fehlt teilweise.";
  const std::string full = "Die vollständigen Notenblätter fehlen teilweise.";
  const std::string incomplete = "Das Songpaket ist unvollständig.";
  using Files = std::vector<PackageFile>;
  // Starts from a fresh FullPackage on each call, so one row's change never reaches another row.
  auto with = [](const std::function<void(Files&)>& change) {
    Files files = FullPackage();
    change(files);
    return files;
  };
  // The sizes add up to the limit exactly: 1,048,576 + 1,048,576 + 2,097,152 = 4,194,304 bytes.
  // One byte more in the copy below must be refused.
  Files chartsOnly = {Entry("easy.json", 1'048'576), Entry("normal.json", 1'048'576), Entry("hard.json", 2'097'152)};
  Files chartsOnlyOver = chartsOnly;
  chartsOnlyOver[2].bytes += 1;

  struct Case {
    const char* what;
    std::optional<Files> files;
    bool chartsOnly;
    std::string url, revision, message;
  };
  // Rows expecting a message show the order of the checks as well as the rules. A charts-only
  // listing with an empty backing.ogg reports the bad entry, not the forbidden music, so entries
  // are judged first. The size rows rest on the other four files holding 4000 bytes: a backing of
  // 67,108,864 - 4000 fills the package to exactly 64 MiB and passes, while one of 67,108,864 is
  // allowed as a file but takes the package 4000 bytes over.
  const std::vector<Case> cases = {
      {"exactly the five required files", FullPackage(), false, kBase, "neon-r3", ""},
      {"the same five as charts only", FullPackage(), true, kBase, "neon-r3", music},
      {"charts only at 4 MiB", chartsOnly, true, kBase, "neon-r3", ""},
      {"charts only one byte over", chartsOnlyOver, true, kBase, "neon-r3", incomplete},
      {"no files", std::nullopt, false, kBase, "neon-r3", broken},
      {"four files", with([](Files& f) { f.pop_back(); }), false, kBase, "neon-r3", broken},
      {"seventeen files", with([](Files& f) {
         // Twelve new names on top of five give 17. They are safe and distinct, so the count is
         // the only thing left to refuse.
         for (int i = 0; i < 12; ++i) f.push_back(Entry("x" + std::to_string(i) + ".json"));
       }),
       false, kBase, "neon-r3", broken},
      {"an empty stem in charts only is a bad entry first",
       Files{Entry("easy.json"), Entry("normal.json"), Entry("hard.json"), Entry("backing.ogg", 0)}, true, kBase,
       "neon-r3", entry},
      {"charts only with two files", Files{Entry("easy.json"), Entry("normal.json")}, true, kBase, "neon-r3", broken},
      {"unsafe revision", FullPackage(), false, kBase, "Neon-r3", broken},
      {"revision with a line end", FullPackage(), false, kBase, "neon-r3\n", broken},
      {"query", FullPackage(), false, kBase + "?x=1", "neon-r3", address},
      {"empty query", FullPackage(), false, kBase + "?", "neon-r3", address},
      {"fragment", FullPackage(), false, kBase + "#top", "neon-r3", address},
      {"other port", FullPackage(), false, "https://spiel.example.de:8443/assets/spiel/neon/", "neon-r3", address},
      {"http", FullPackage(), false, "http://spiel.example.de/assets/spiel/neon/", "neon-r3", address},
      {"other host", FullPackage(), false, "https://evil.example.de/assets/spiel/neon/", "neon-r3", address},
      {"user information", FullPackage(), false, "https://me@spiel.example.de/assets/spiel/neon/", "neon-r3", address},
      {"outside the package path", FullPackage(), false, "https://spiel.example.de/assets/other/", "neon-r3", address},
      {"no closing slash", FullPackage(), false, "https://spiel.example.de/assets/spiel/neon", "neon-r3", address},
      {"dot-dot segment", FullPackage(), false, "https://spiel.example.de/assets/spiel/../private/", "neon-r3",
       address},
      {"dot segment", FullPackage(), false, "https://spiel.example.de/assets/spiel/./neon/", "neon-r3", address},
      {"percent escape", FullPackage(), false, "https://spiel.example.de/assets/spiel/%2e%2e/x/", "neon-r3", address},
      {"backslash", FullPackage(), false, "https://spiel.example.de/assets/spiel/neon\\x/", "neon-r3", address},
      {"line end", FullPackage(), false, kBase + "\n", "neon-r3", address},
      {"relative", FullPackage(), false, "/assets/spiel/neon/", "neon-r3", address},
      {"unsafe name", with([](Files& f) { f[0].name = "../easy.json"; }), false, kBase, "neon-r3", entry},
      {"duplicate name", with([](Files& f) { f.push_back(Entry("easy.json")); }), false, kBase, "neon-r3", entry},
      {"empty file", with([](Files& f) { f[1].bytes = 0; }), false, kBase, "neon-r3", entry},
      {"file over 64 MiB", with([](Files& f) { f[1].bytes = 67'108'865; }), false, kBase, "neon-r3", entry},
      {"file of 64 MiB", with([](Files& f) { f[3].bytes = 67'108'864 - 4000; }), false, kBase, "neon-r3", ""},
      {"package over 64 MiB", with([](Files& f) { f[3].bytes = 67'108'864; }), false, kBase, "neon-r3", incomplete},
      {"upper-case digest", with([](Files& f) { f[2].sha256 = std::string(64, 'A'); }), false, kBase, "neon-r3", entry},
      {"short digest", with([](Files& f) { f[2].sha256 = std::string(63, 'a'); }), false, kBase, "neon-r3", entry},
      {"full extreme alone", with([](Files& f) { f.push_back(Entry("full-extreme.json")); }), false, kBase, "neon-r3",
       extreme},
      {"both extremes", with([](Files& f) {
         // The row above refuses full-extreme.json without extreme.json; with both present the
         // same listing is accepted.
         f.push_back(Entry("full-extreme.json"));
         f.push_back(Entry("extreme.json"));
       }),
       false, kBase, "neon-r3", ""},
      {"two of three full charts", with([](Files& f) {
         // The three full charts come together or not at all, so two of them are refused even
         // though the five required files are there.
         f.push_back(Entry("full-easy.json"));
         f.push_back(Entry("full-normal.json"));
       }),
       false, kBase, "neon-r3", full},
      {"all three full charts", with([](Files& f) {
         // Five required files plus three make eight. The next row shows that these three do not
         // stand in for the base charts.
         for (auto n : {"full-easy.json", "full-normal.json", "full-hard.json"}) f.push_back(Entry(n));
       }),
       false, kBase, "neon-r3", ""},
      {"full charts without base charts",
       Files{Entry("full-easy.json"), Entry("full-normal.json"), Entry("full-hard.json"), Entry("backing.ogg"),
             Entry("drums.ogg")},
       false, kBase, "neon-r3", incomplete},
      {"no drums", with([](Files& f) { f[4].name = "lyrics.json"; }), false, kBase, "neon-r3", incomplete},
      {"other safe names are fine", with([](Files& f) {
         // Names outside the required set are accepted as long as they are safe, unique and do not
         // start an incomplete group.
         f.push_back(Entry("lyrics.json"));
         f.push_back(Entry("bonus-take.ogg"));
       }),
       false, kBase, "neon-r3", ""},
  };
  // The description is printed on a mismatch, because several rows expect the same message and
  // could not be told apart by it.
  for (const Case& c : cases) {
    EXPECT_EQ(Verdict(c.files, c.chartsOnly, c.url, c.revision), c.message) << c.what;
  }
}

// An address without a port means 443, so it matches kServer but not a server on 8443. Comparing
// the host alone would accept the second address here.
TEST(SongPackage, ServerPortIsPartOfTheRule) {
  const GameServer local{"127.0.0.1", 8443};
  EXPECT_NO_THROW(
      SongPackage::Validate("neon-r3", "https://127.0.0.1:8443/assets/spiel/neon/", FullPackage(), false, local));
  EXPECT_THROW(SongPackage::Validate("neon-r3", "https://127.0.0.1/assets/spiel/neon/", FullPackage(), false, local),
               InvalidData);
}

// A package folder below a temp root with real files whose entries describe them.
class PackageFolders : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so folders installed by one test are not
  // seen by the next.
  std::string Root() const { return SongPackage::SongsFolder(temp_.Path()); }

  // Creates root/<revision> holding the file and, unless told otherwise, the marker.
  std::string Install(const std::string& revision, const std::string& marker = kRecording) {
    // The revision is used unchecked on purpose of the callers: tests install names such as
    // "Neon-r6" or "neon-r4.partial" that SongPackage must then pass over. An empty marker text
    // means that no marker file is written at all.
    std::string folder = JoinPath(Root(), revision);
    CreateFolders(folder);
    WriteText(JoinPath(folder, "backing.ogg"), kContent);
    if (!marker.empty()) WriteText(JoinPath(folder, "complete"), marker);
    return folder;
  }

  // Size and digest come from kContent itself, so the entry fits a file exactly as long as its
  // bytes are still those Install wrote.
  PackageFile File() const { return {"backing.ogg", Sha256Hex(kContent), static_cast<std::int64_t>(kContent.size())}; }

  // Song, recording and file stay fixed here, which leaves the folders on disk and the preferred
  // revision as the only things that vary.
  std::optional<std::string> Reuse(std::string_view preferred = "") const {
    return SongPackage::ReusablePath(Root(), "neon", kRecording, File(), preferred);
  }

  static inline const std::string kContent = "OggS pretend audio bytes of the backing stem";
  TempFolder temp_;
};

TEST_F(PackageFolders, VerifyChecksSizeThenDigest) {
  std::string folder = Install("neon-r1");
  std::string path = JoinPath(folder, "backing.ogg");
  EXPECT_TRUE(SongPackage::Verify(path, File()));

  // Changing one byte keeps the length at 44, so only the digest can give this copy away. The
  // shortened copy further down has 43 bytes and already differs in size.
  std::string corrupted = kContent;
  corrupted[3] = 'X';
  WriteText(path, corrupted);
  EXPECT_FALSE(SongPackage::Verify(path, File()));

  WriteText(path, kContent.substr(0, kContent.size() - 1));
  EXPECT_FALSE(SongPackage::Verify(path, File()));

  // A path that cannot be read as a file gives false instead of an exception, so callers can treat
  // it like a damaged copy.
  EXPECT_FALSE(SongPackage::Verify(JoinPath(folder, "missing.ogg"), File()));
  EXPECT_FALSE(SongPackage::Verify(folder, File()));  // a folder is no file
}

TEST_F(PackageFolders, PathsOfTheLayout) {
  EXPECT_EQ(SongPackage::PackageFolder("/data", "neon-r3"), "/data/songs/neon-r3");
  EXPECT_EQ(SongPackage::StagingFolder("/data", "neon-r3"), "/data/songs/neon-r3.partial");
  EXPECT_EQ(SongPackage::SetAsideFolder("/data", "neon-r3", 639000000000000000),
            "/data/songs/neon-r3.invalid-639000000000000000");
  // The revision becomes part of a path, so an unsafe or empty one is refused with ArgumentError
  // instead of being joined.
  EXPECT_THROW(SongPackage::PackageFolder("/data", "../etc"), ArgumentError);
  EXPECT_THROW(SongPackage::StagingFolder("/data", ""), ArgumentError);
  EXPECT_EQ(SongPackage::AudioStamp(kDigest, 1234, 5678), kDigest + "|1234|5678");
  // The suffixes of the staging and set-aside folders contain a dot, which no safe id may have.
  // That keeps such folders from being taken for finished revisions.
  EXPECT_FALSE(SongPackage::SafeId(std::string_view("neon-r3.partial")));
  EXPECT_FALSE(SongPackage::SafeId(std::string_view("neon-r3.invalid-1")));
}

// Ordinal order compares characters, not numbers: "neon-r10" comes before "neon-r2" because '1'
// sorts before '2'. A preferred revision is tried ahead of that order.
TEST_F(PackageFolders, ReusesAVerifiedCopyInOrdinalOrder) {
  Install("neon-r2");
  Install("neon-r10");
  EXPECT_EQ(Reuse(), JoinPath(JoinPath(Root(), "neon-r10"), "backing.ogg"));
  EXPECT_EQ(Reuse("neon-r2"), JoinPath(JoinPath(Root(), "neon-r2"), "backing.ogg"));
  // A preferred revision of another song is not a candidate of its own.
  EXPECT_EQ(Reuse("other-r2"), JoinPath(JoinPath(Root(), "neon-r10"), "backing.ogg"));
}

// Each folder holds an intact backing.ogg and fails for its name or marker, so the first lookup
// finds nothing. Once neon-r7 is added it must be found, which shows that unfit folders ahead of
// it are skipped and do not end the search.
TEST_F(PackageFolders, IneligibleFoldersAreSkipped) {
  Install("neon-r1", kRecording + "\n");          // marker with a line end: 65 bytes
  Install("neon-r2", std::string(64, 'f'));       // another recording
  Install("neon-r3", "");                         // no marker
  Install("neon-r4.partial");                     // staging folder
  Install("neon-r5.invalid-639000000000000000");  // set aside
  Install("neonx-r1");                            // another song
  Install("Neon-r6");                             // not a safe id
  EXPECT_EQ(Reuse(), std::nullopt);
  std::string good = Install("neon-r7");
  EXPECT_EQ(Reuse(), JoinPath(good, "backing.ogg"));
}

// Here names and markers are right and the copies themselves are at fault. The first has the right
// length but a wrong byte, the second lacks its first byte. Both links lead to correct bytes, so
// they can only be refused for being links.
TEST_F(PackageFolders, CorruptedTruncatedAndSymlinkedCopiesAreNotReused) {
  std::string corrupted = Install("neon-r1");
  std::string bad = kContent;
  bad[0] = 'o';
  WriteText(JoinPath(corrupted, "backing.ogg"), bad);
  std::string truncated = Install("neon-r2");
  WriteText(JoinPath(truncated, "backing.ogg"), kContent.substr(1));
  std::string linked = Install("neon-r3");
  std::string outside = temp_ / "outside.ogg";
  WriteText(outside, kContent);
  // create_symlink throws when the name is already taken, so the file written by Install has to go
  // first.
  DeleteFile(JoinPath(linked, "backing.ogg"));
  std::filesystem::create_symlink(outside, JoinPath(linked, "backing.ogg"));
  // A linked folder that points at a good package is refused as well.
  std::string real = temp_ / "elsewhere";
  CreateFolders(real);
  WriteText(JoinPath(real, "backing.ogg"), kContent);
  WriteText(JoinPath(real, "complete"), kRecording);
  std::filesystem::create_directory_symlink(real, JoinPath(Root(), "neon-r4"));
  EXPECT_EQ(Reuse(), std::nullopt);
  // Naming the linked folder as preferred moves it to the front but does not spare it the checks.
  EXPECT_EQ(Reuse("neon-r4"), std::nullopt);

  std::string good = Install("neon-r5");
  EXPECT_EQ(Reuse(), JoinPath(good, "backing.ogg"));
}

// A good package is installed first, so the rejected song, recording or file name has something it
// could have matched. A missing root likewise gives no result and no exception.
TEST_F(PackageFolders, BadArgumentsFindNothing) {
  Install("neon-r1");
  PackageFile file = File();
  EXPECT_EQ(SongPackage::ReusablePath(Root(), "Neon", kRecording, file, ""), std::nullopt);
  EXPECT_EQ(SongPackage::ReusablePath(Root(), "neon", std::string(64, 'A'), file, ""), std::nullopt);
  EXPECT_EQ(SongPackage::ReusablePath(temp_ / "missing", "neon", kRecording, file, ""), std::nullopt);
  // Joined to a package folder, this name would lead out of it to its parent, so it must be
  // refused before a path is built.
  file.name = "../complete";
  EXPECT_EQ(SongPackage::ReusablePath(Root(), "neon", kRecording, file, ""), std::nullopt);
}

}  // namespace
}  // namespace tiko
