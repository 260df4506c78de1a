#include "content/ServerContent.h"

#include <exception>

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

constexpr int kPreviewKbps = 96;

PackageFile Put(ContentFolder& server, const std::string& folder, const std::string& name,
                std::span<const std::uint8_t> bytes) {
  server.Write(folder + name, bytes);
  return {name, Sha256Hex(bytes), static_cast<std::int64_t>(bytes.size())};
}

PackageFile PutText(ContentFolder& server, const std::string& folder, const std::string& name,
                    const std::string& text) {
  return Put(server, folder, name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Song PackageRecord(const GeneratedSong& g, const std::string& origin) {
  Song song = BuiltInRecord(g);
  song.backing = "backing.ogg";
  song.drums = "drums.ogg";
  song.preview = "";
  song.packageRevision = g.plan.id + "-r1";
  song.packageBase = origin + "/" + kPackageFolder + song.packageRevision + "/";
  song.website = origin + "/song/" + g.plan.id;
  if (g.plan.extreme) {
    song.extremeChartRevision = *g.charts.at("extreme").chart_revision;
    song.fullExtremeChartRevision = *g.charts.at("full-extreme").chart_revision;
  }
  return song;
}

Song WritePackage(ContentFolder& server, ContentFolder& assets, const GeneratedSong& g, const GameServer& address,
                  Problems& problems) {
  Song song = PackageRecord(g, address.Origin());
  const std::string folder = std::string(kPackageFolder) + song.packageRevision + "/";
  std::vector<PackageFile> files;
  for (const auto& [key, chart] : g.charts) files.push_back(PutText(server, folder, key + ".json", JsonWrite(chart)));
  files.push_back(Put(server, folder, "backing.ogg", g.backingOgg));
  files.push_back(Put(server, folder, "drums.ogg", g.drumsOgg));
  files.push_back(PutText(server, folder, "lyrics.json", JsonWrite(g.lyrics, true)));
  song.packageFiles = files;
  try {
    SongPackage::Validate(song.packageRevision, song.packageBase, song.packageFiles, song.chartsOnly, address);
  } catch (const std::exception& error) {
    problems.push_back(g.plan.id + ": package refused: " + error.what());
  }
  for (const auto& file : files)
    if (!SongPackage::Verify(server.PathOf(folder + file.name), file))
      problems.push_back(g.plan.id + ": " + file.name + " does not verify");
  WriteEnvelope(assets, RadioEnvelope::Key(song.packageRevision, song.id), g);
  return song;
}

// A short mixed clip for a track the game cannot play, from a small song of its own.
Pcm OutsidePreview(const OutsideTrack& track) {
  SongPlan plan = BuiltInSongs().front();
  plan.id = "outside-" + track.webId;
  plan.bpm = 90 + static_cast<double>(SeedOf(track.title) % 40);
  plan.root = 50 + static_cast<int>(SeedOf(track.webId) % 10);
  plan.sections.resize(3);  // intro, verse, chorus
  plan.lyrics = {{track.title + " ganz leise", "Ein Lied das noch kommt"},
                 {track.title + " bald auf der Bühne", "Wünsch es dir"},
                 {"La la la"}};
  const RenderedSong song = RenderSong(plan);
  Pcm mix;
  mix.samples.resize(song.backing.samples.size());
  const std::size_t frames = song.backing.Frames();
  const std::size_t fade = static_cast<std::size_t>(0.6 * mix.rate);
  for (std::size_t i = 0; i < frames; ++i) {
    float g = 0.8f;
    if (i < fade) g *= static_cast<float>(i) / static_cast<float>(fade);
    if (frames - i < fade) g *= static_cast<float>(frames - i) / static_cast<float>(fade);
    for (std::size_t c = 0; c < 2; ++c)
      mix.samples[2 * i + c] =
          std::clamp((song.backing.samples[2 * i + c] + song.drums.samples[2 * i + c]) * g, -1.0f, 1.0f);
  }
  return mix;
}

void WriteUpdateManifest(ContentFolder& server, const GameServer& address, Problems& problems) {
  // The demo release is the one the app already is, so nothing nags; tests script newer ones.
  std::vector<std::uint8_t> apk(1'048'576);
  SeededRandom random("demo-apk");
  for (auto& byte : apk) byte = static_cast<std::uint8_t>(random.Next() & 0xff);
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

  // Covers and previews of every song the server knows; the first package's cover is large so the
  // game's downscale has work to do.
  const auto& outside = OutsideTracks();
  const int songCount = static_cast<int>(builtIn.size() + packages.size());
  ParallelFor(songCount + static_cast<int>(outside.size()), [&](int i) {
    if (i < songCount) {
      const bool package = i >= static_cast<int>(builtIn.size());
      const GeneratedSong& g =
          package ? packages[static_cast<std::size_t>(i) - builtIn.size()] : builtIn[static_cast<std::size_t>(i)];
      const int size = package && i == static_cast<int>(builtIn.size()) ? 1400 : 600;
      server.Write("assets/covers/" + g.webId + ".jpg",
                   std::span<const std::uint8_t>(Cover(g.plan, size, font).Jpeg(86)));
      server.Write("assets/previews/" + g.webId + ".mp3",
                   std::span<const std::uint8_t>(EncodeMp3(g.preview, kPreviewKbps)));
    } else {
      const OutsideTrack& track = outside[static_cast<std::size_t>(i - songCount)];
      server.Write("assets/covers/" + track.webId + ".jpg",
                   std::span<const std::uint8_t>(TrackCover(track.title, track.accent, 512, font).Jpeg(86)));
      server.Write("assets/previews/" + track.webId + ".mp3",
                   std::span<const std::uint8_t>(EncodeMp3(OutsidePreview(track), kPreviewKbps)));
    }
  });
  WriteUpdateManifest(server, address, problems);
  return feedSongs;
}

}  // namespace tiko::content
