/*
 * Publishes generated songs the way a server offers them. For each package song the charts, stems
 * and lyrics are written first and hashed in memory, then read back from the folder by the package
 * rules, and the finished record goes into the feed. A second feed starts from a copy of those
 * records, with one package released again and one charts-only package added. Covers and previews
 * follow in parallel, then the update manifest. A failed check does not stop the run: it lands in
 * one shared problem list, which needs a lock only in the parallel part.
 */
#include "content/ServerContent.h"

#include <exception>
#include <mutex>

#include "base/Json.h"
#include "base/Sha256.h"
#include "content/Artwork.h"
#include "content/BuiltInAssets.h"
#include "content/Parallel.h"
#include "content/SeededRandom.h"
#include "core/catalog/AppUpdateInfo.h"
#include "core/catalog/AppUpdateRules.h"
#include "core/catalog/SongFeed.h"
#include "core/catalog/SongPackage.h"
#include "core/radio/RadioEnvelope.h"

namespace tiko::content {
namespace {

// Shared by the previews of playable songs and of outside tracks, so both kinds come out at the
// same bitrate.
constexpr int kPreviewKbps = 96;

// The returned record carries the bare name while the file lands under folder, so folder has to
// end in a slash. Hash and size come from the bytes in memory, which lets CheckPackage notice a
// file that was stored differently.
PackageFile Put(ContentFolder& server, const std::string& folder, const std::string& name,
                std::span<const std::uint8_t> bytes) {
  server.Write(folder + name, bytes);
  return {name, Sha256Hex(bytes), static_cast<std::int64_t>(bytes.size())};
}

// Hands on the string's own bytes without a copy. The size is counted in bytes, so a multi-byte
// letter counts in full and no terminating zero is stored.
PackageFile PutText(ContentFolder& server, const std::string& folder, const std::string& name,
                    const std::string& text) {
  return Put(server, folder, name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// kPackageFolder already ends in a slash, so one is added only after the origin and after the
// revision. The path has to match the folder WritePackage and WriteChartsOnly write to.
std::string PackageBase(const std::string& origin, const std::string& revision) {
  return origin + "/" + kPackageFolder + revision + "/";
}

// Starts from the record a built-in song would have and overwrites what differs for a download.
// packageFiles is not filled here, since hashes and sizes exist only once WritePackage has stored
// the files.
Song PackageRecord(const GeneratedSong& g, const std::string& origin, int release) {
  Song song = BuiltInRecord(g);
  song.backing = "backing.ogg";
  song.drums = "drums.ogg";
  song.preview = "";
  // The release number is part of the revision and so of the folder: releases 1 and 2 of
  // "lumo-tares" lie side by side in "lumo-tares-r1" and "lumo-tares-r2", and neither feed loses
  // its files.
  song.packageRevision = g.plan.id + "-r" + std::to_string(release);
  song.packageBase = PackageBase(origin, song.packageRevision);
  song.website = origin + "/song/" + g.plan.id;
  // A plan marked extreme must bring both charts, each with a revision set. at() throws when one
  // is absent, and nothing here turns that into a problem entry.
  if (g.plan.extreme) {
    song.extremeChartRevision = *g.charts.at("extreme").chart_revision;
    song.fullExtremeChartRevision = *g.charts.at("full-extreme").chart_revision;
  }
  return song;
}

// Call it after the files are stored and packageFiles is set: it dereferences that list and reads
// the files from the folder.
void CheckPackage(const ContentFolder& server, const Song& song, const GameServer& address, Problems& problems) {
  try {
    // Validate refuses by throwing. Catching it here keeps the run going, and the file check below
    // still covers the same package.
    SongPackage::Validate(song.packageRevision, song.packageBase, song.packageFiles, song.chartsOnly, address);
  } catch (const std::exception& error) {
    problems.push_back(song.packageRevision + ": package refused: " + error.what());
  }
  const std::string folder = std::string(kPackageFolder) + song.packageRevision + "/";
  for (const auto& file : *song.packageFiles)
    if (!SongPackage::Verify(server.PathOf(folder + file.name), file))
      problems.push_back(song.packageRevision + ": " + file.name + " does not verify");
}

// Each file is named after its chart's key, so "extreme" becomes "extreme.json".
std::vector<PackageFile> PutCharts(ContentFolder& server, const std::string& folder, const GeneratedSong& g) {
  std::vector<PackageFile> files;
  for (const auto& [key, chart] : g.charts) files.push_back(PutText(server, folder, key + ".json", JsonWrite(chart)));
  return files;
}

Song WritePackage(ContentFolder& server, ContentFolder& assets, const GeneratedSong& g, const GameServer& address,
                  Problems& problems, int release = 1) {
  Song song = PackageRecord(g, address.Origin(), release);
  const std::string folder = std::string(kPackageFolder) + song.packageRevision + "/";
  std::vector<PackageFile> files = PutCharts(server, folder, g);
  files.push_back(Put(server, folder, "backing.ogg", g.backingOgg));
  files.push_back(Put(server, folder, "drums.ogg", g.drumsOgg));
  files.push_back(PutText(server, folder, "lyrics.json", JsonWrite(g.lyrics, true)));
  song.packageFiles = files;
  CheckPackage(server, song, address, problems);
  // The envelope's key contains the revision, so a second release needs its own envelope even when
  // the stems are unchanged.
  WriteEnvelope(assets, RadioEnvelope::Key(song.packageRevision, song.id), g);
  return song;
}

// The same song with every chart under a new revision (its stems stay the recording's own).
GeneratedSong WithRevisedCharts(GeneratedSong g) {
  // Works on its own copy, so the caller's song keeps its revisions. Each chart must already have
  // one: "x" becomes "x-r2".
  for (auto& [key, chart] : g.charts) chart.chart_revision = *chart.chart_revision + "-r2";
  return g;
}

// A built-in song's new charts as a charts-only package: it keeps playing its built-in stems.
Song WriteChartsOnly(ContentFolder& server, const GeneratedSong& builtIn, const GameServer& address,
                     Problems& problems) {
  // Only chart files are listed, and no envelope is written because no new stems are published.
  // The suffix "-c2" keeps the folder apart from the "-r" folders of full packages.
  const GeneratedSong g = WithRevisedCharts(builtIn);
  Song song = BuiltInRecord(g);
  song.chartsOnly = true;
  song.packageRevision = g.plan.id + "-c2";
  song.packageBase = PackageBase(address.Origin(), song.packageRevision);
  song.packageFiles = PutCharts(server, std::string(kPackageFolder) + song.packageRevision + "/", g);
  CheckPackage(server, song, address, problems);
  return song;
}

// The pointer leads into the given vector and holds only while that vector is unchanged; an
// unknown id gives null.
const GeneratedSong* Named(const std::vector<GeneratedSong>& songs, const std::string& id) {
  for (const auto& g : songs)
    if (g.plan.id == id) return &g;
  return nullptr;
}

// Revision 2 of the feed: "lumo-tares" with new charts over identical stems, and new charts for
// the built-in "orlen-vase".
void WriteSecondFeed(ContentFolder& server, ContentFolder& assets, std::vector<Song> songs,
                     const std::vector<GeneratedSong>& builtIn, const std::vector<GeneratedSong>& packages,
                     const GameServer& address, Problems& problems) {
  const GeneratedSong* lumo = Named(packages, "lumo-tares");
  const GeneratedSong* orlen = Named(builtIn, "orlen-vase");
  if (!lumo || !orlen) {
    problems.push_back("the second feed needs lumo-tares and orlen-vase");
    return;
  }
  // The record is replaced in its place, so the order of the first feed is kept and the
  // charts-only song comes last.
  for (auto& song : songs)
    if (song.id == lumo->plan.id) song = WritePackage(server, assets, WithRevisedCharts(*lumo), address, problems, 2);
  songs.push_back(WriteChartsOnly(server, *orlen, address, problems));
  server.Write(kSecondFeedPath, JsonWrite(SongFeed{1, 2, 1, songs, "", ""}, true));
}

// A preview for a track the game cannot play, from a small song of its own.
Pcm OutsidePreview(const OutsideTrack& track) {
  // The first built-in plan serves as a template: its progression, groove and mode stay, while the
  // lines below change what makes the clip differ.
  SongPlan plan = BuiltInSongs().front();
  plan.id = "outside-" + track.webId;
  // Hashing the track's texts gives the same clip on each run: the tempo falls within 90 to 129
  // and the root within 50 to 59.
  plan.bpm = 90 + static_cast<double>(SeedOf(track.title) % 40);
  plan.root = 50 + static_cast<int>(SeedOf(track.webId) % 10);
  plan.sections.resize(3);  // intro, verse, chorus
  // Verse and chorus sing blocks 0 and 1. Each has two lines for four slots, so the renderer sings
  // them twice; the third block would belong to a bridge, which the resize cut away.
  plan.lyrics = {{track.title + " ganz leise", "Ein Lied das noch kommt"},
                 {track.title + " bald auf der Bühne", "Wünsch es dir"},
                 {"La la la"}};
  return MakePreviewClip(RenderSong(plan)).pcm;
}

void WriteUpdateManifest(ContentFolder& server, const GameServer& address, Problems& problems) {
  // The demo release is the one the app already is, so nothing nags; tests script newer ones.
  std::vector<std::uint8_t> apk(1'048'576);
  // A fixed seed gives the same bytes, and so the same hash, on each run.
  SeededRandom random("demo-apk");
  for (auto& byte : apk) byte = static_cast<std::uint8_t>(random.Next() & 0xff);
  // The release, the version texts, the file name and versionCode 129 state the same release in
  // different forms and have to change together.
  const std::string release = "r129";
  const std::string apkPath = std::string("assets/spiel/20261016-3d/tiko/") + release + "/tiko-1.2.9.apk";
  server.Write(apkPath, std::span<const std::uint8_t>(apk));
  server.Write(std::string("assets/spiel/20261016-3d/tiko/") + release + "/android.html",
               std::string_view("<!doctype html><title>Tiko 1.2.9</title><p>Tiko 1.2.9 für Android.</p>\n"));
  AppUpdateInfo info;
  info.version = "1.2.9";
  info.release = release;
  info.title = "Tiko 1.2.9";
  info.updateUrl = AppUpdateRules::DownloadPage(address);
  info.downloadUrl = address.Origin() + "/" + apkPath;
  info.sha256 = Sha256Hex(std::span<const std::uint8_t>(apk));
  info.versionCode = 129;
  info.catalogRevision = 1;
  info.bytes = static_cast<std::int64_t>(apk.size());
  // An invalid manifest is reported and still written.
  if (!AppUpdateRules::Valid(info, address)) problems.push_back("the app-update manifest is not valid");
  server.Write("tiko/version.json", JsonWrite(info, true));
  server.Write("tiko/index.html", std::string_view("<!doctype html><title>Tiko</title><p>Tiko für Android.</p>\n"));
}

}  // namespace

std::vector<Song> WriteServerContent(ContentFolder& server, ContentFolder& assets,
                                     const std::vector<GeneratedSong>& builtIn,
                                     const std::vector<GeneratedSong>& packages, const GameServer& address,
                                     const TextPainter& font, Problems& problems) {
  std::vector<Song> feedSongs;
  for (const auto& g : packages) feedSongs.push_back(WritePackage(server, assets, g, address, problems));

  const SongFeed feed{1, 1, 1, feedSongs, "", ""};
  server.Write(kFeedPath, JsonWrite(feed, true));
  // The records are passed by value, so the list returned at the end stays that of revision 1.
  WriteSecondFeed(server, assets, feedSongs, builtIn, packages, address, problems);

  // Covers and previews of every song the server knows; the first package's cover is large so the
  // game's downscale has work to do.
  const auto& outside = OutsideTracks();
  // Guards problems alone. The two vectors are sized up front and each task writes just its own
  // slot, so they need no lock.
  std::mutex mutex;
  const int songCount = static_cast<int>(builtIn.size() + packages.size());
  std::vector<std::string> names(static_cast<std::size_t>(songCount) + outside.size());
  std::vector<Picture> thumbnails(names.size(), Picture(kCoverThumbnail, kCoverThumbnail));
  ParallelFor(songCount + static_cast<int>(outside.size()), [&](int i) {
    if (i < songCount) {
      // The index runs over built-in songs, then packages, then outside tracks. With 12 and 6
      // songs, 12 is the first package and gets the 1400 pixel cover, and 18 is the first outside
      // track.
      const bool package = i >= static_cast<int>(builtIn.size());
      const GeneratedSong& g =
          package ? packages[static_cast<std::size_t>(i) - builtIn.size()] : builtIn[static_cast<std::size_t>(i)];
      const int size = package && i == static_cast<int>(builtIn.size()) ? 1400 : 600;
      const Picture cover = Cover(g.plan, size, font);
      names[static_cast<std::size_t>(i)] = g.plan.id;
      thumbnails[static_cast<std::size_t>(i)] = CoverThumbnail(cover);
      server.Write("assets/covers/" + g.webId + ".jpg", std::span<const std::uint8_t>(cover.Jpeg(86)));
      server.Write("assets/previews/" + g.webId + ".mp3",
                   std::span<const std::uint8_t>(EncodeMp3(g.preview, kPreviewKbps)));
    } else {
      const OutsideTrack& track = outside[static_cast<std::size_t>(i - songCount)];
      const Picture cover = TrackCover(track, 512, font);
      names[static_cast<std::size_t>(i)] = track.title;
      thumbnails[static_cast<std::size_t>(i)] = CoverThumbnail(cover);
      server.Write("assets/covers/" + track.webId + ".jpg", std::span<const std::uint8_t>(cover.Jpeg(86)));
      const Pcm preview = OutsidePreview(track);
      // The clip is checked before encoding and outside the lock, so tasks wait for each other
      // only while appending.
      const Problems found = CheckPreview(track.title, preview);
      server.Write("assets/previews/" + track.webId + ".mp3",
                   std::span<const std::uint8_t>(EncodeMp3(preview, kPreviewKbps)));
      std::lock_guard lock(mutex);
      Append(problems, found);
    }
  });
  // Needs the names and thumbnails of all tasks, matched by index, and therefore comes after the
  // loop.
  Append(problems, CheckCovers(names, thumbnails));
  WriteUpdateManifest(server, address, problems);
  return feedSongs;
}

}  // namespace tiko::content
