// Song covers: built-in pictures first, then covers held in memory, then the file cache in the
// data folder, then the game's server. A downloaded cover is decoded and scaled to 512 x 512 on
// a worker; the main thread only makes the texture and hands it to every image still bound to the
// song, so the frame it lands in stays short.

#include <algorithm>

#include "base/Files.h"
#include "base/Log.h"
#include "core/catalog/CatalogRules.h"
#include "core/catalog/GameServer.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/app/Workers.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/web/WebClient.h"
#include "game/library/LoadingMark.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoVirtualCollection.h"

namespace tiko {

namespace {

constexpr std::int64_t kCoverLimit = 2097152;
constexpr int kLargestDeclaredSide = 4096;
constexpr double kCoverTimeout = 10;
// Offline, every rebind would start a new ten-second request: a failed id rests this long.
constexpr double kCoverRetrySeconds = 30;
constexpr std::size_t kDiscoveredLimit = 32, kCoversBeforeTrim = 24, kCoversAfterTrim = 12;
constexpr int kDiscoveredSide = 160;
constexpr engine::Color kDiscoveryPlaceholder{0.4f, 0.45f, 0.45f, 1};

}  // namespace

std::shared_ptr<engine::Texture2D> TikoGame::CoverTexture(const CoverPixels& cover) {
  auto texture = std::make_shared<engine::Texture2D>(cover.side, cover.side, engine::TextureFormat::RGB8);
  texture->SetPixelData(cover.rows);
  return texture;
}

TikoGame::CoverPixels TikoGame::ScaleCover(const std::vector<std::uint8_t>& bytes, int side) {
  engine::ImageSize declared = engine::ImageCodec::ReadSize(bytes);
  if (declared.width > kLargestDeclaredSide || declared.height > kLargestDeclaredSide)
    throw InvalidData("The cover declares more than 4096 pixels on a side.");
  engine::DecodedImage image = engine::ImageCodec::Decode(bytes);
  if (image.channels == 4) {
    // A PNG cover: its alpha is dropped, covers are opaque.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(image.pixels.size() / 4 * 3);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
      rgb.insert(rgb.end(), &image.pixels[i], &image.pixels[i + 3]);
    image.pixels = std::move(rgb);
    image.channels = 3;
  }
  engine::DecodedImage scaled = engine::ImageCodec::Resize(image, side, side);
  // Files store the top row first; textures keep the bottom row first.
  CoverPixels cover;
  cover.side = side;
  cover.rows.resize(scaled.pixels.size());
  const std::size_t row = static_cast<std::size_t>(side) * 3;
  for (int y = 0; y < side; ++y)
    std::copy_n(scaled.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(side - 1 - y)), row,
                cover.rows.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  return cover;
}

std::optional<std::string> TikoGame::CoverResource(const Song& song) const {
  if (song.cover.empty()) return song.ResourcePath("Tiko/Covers/");
  // A feed's cover field names a resource only when the built-in twin names the same one.
  for (const Song& twin : embeddedCatalog.songs)
    if (twin.id == song.id && twin.cover == song.cover) return song.cover;
  return std::nullopt;
}

std::string TikoGame::CoverCachePath(const std::string& webId) const {
  return JoinPath(JoinPath(engine::App::Current()->DataPath(), "covers"), webId + ".jpg");
}

bool TikoGame::CoverMayLoad(const Song& song) const {
  if (!CatalogRules::SafeWebId(song.webId)) return false;
  auto failed = coverFailedAt.find(song.webId);
  return failed == coverFailedAt.end() || engine::Time::RealTime() >= failed->second + kCoverRetrySeconds;
}

std::shared_ptr<engine::Texture2D> TikoGame::SongArtwork(const Song& song) {
  if (auto held = songCovers.find(song.id); held != songCovers.end() && held->second) return held->second;
  if (auto path = CoverResource(song)) {
    if (auto texture = engine::Resources::LoadTexture(*path)) return texture;
  }
  if (CoverMayLoad(song) && !loadingCovers.contains(song.id)) {
    StartRoutine(LoadSongArtwork(nullptr, song));
    if (auto held = songCovers.find(song.id); held != songCovers.end() && held->second) return held->second;
  }
  return engine::Resources::LoadTexture("Tiko/studio");
}

void TikoGame::BindSongArtwork(engine::RawImage& image, const Song& song) {
  image.Owner().GetOrAddComponent<TikoArtworkBinding>()->Song = song.id;
  image.SetTexture(SongArtwork(song));
  std::optional<std::string> resource = CoverResource(song);
  bool builtIn = resource && engine::Resources::Exists(*resource);
  if (!builtIn && !songCovers.contains(song.id) && CoverMayLoad(song)) StartRoutine(LoadSongArtwork(&image, song));
}

bool TikoGame::ArtworkOwns(const engine::RawImage& image, const std::string& song) {
  auto* binding = image.Owner().GetComponent<TikoArtworkBinding>();
  return binding != nullptr && binding->Song == song;
}

engine::Routine TikoGame::LoadSongArtwork(engine::Ref<engine::RawImage> target, Song song) {
  if (loadingCovers.contains(song.id)) {
    while (loadingCovers.contains(song.id)) co_await engine::NextFrame{};
    if (target && ArtworkOwns(*target, song.id) && songCovers.contains(song.id))
      target->SetTexture(songCovers[song.id]);
    co_return;
  }
  loadingCovers.insert(song.id);
  LoadingMark mark{loadingCovers, song.id};
  std::optional<CoverPixels> cover;
  co_await CachedOrFetchedCover(song.webId, cover);
  if (!cover) {
    coverFailedAt[song.webId] = engine::Time::RealTime();
    co_return;
  }
  coverFailedAt.erase(song.webId);
  LandCover(target, song, CoverTexture(*cover));
}

engine::Routine TikoGame::CachedOrFetchedCover(std::string webId, std::optional<CoverPixels>& out) {
  const std::string cache = CoverCachePath(webId);
  std::vector<std::uint8_t> bytes = ReadCachedCover(cache);
  out.reset();
  if (!bytes.empty()) {
    co_await DecodeCover(std::move(bytes), out);
    if (out) co_return;
    // A cache file that does not decode is replaced by a fresh download.
    DeleteFile(cache);
  }
  co_await DownloadCover("assets/covers/" + webId + ".jpg", bytes);
  if (bytes.empty()) co_return;
  co_await DecodeCover(bytes, out);
  if (out) StoreCover(cache, bytes);
}

std::vector<std::uint8_t> TikoGame::ReadCachedCover(const std::string& path) {
  try {
    if (!FileExists(path)) return {};
    if (FileLength(path) > kCoverLimit) {
      DeleteFile(path);  // never written by us at this size: fetch it again
      return {};
    }
    return ReadBytes(path, kCoverLimit);
  } catch (const std::exception& error) {
    LogWarning(std::string("Cover konnte nicht gelesen werden: ") + error.what());
    return {};
  }
}

engine::Routine TikoGame::DecodeCover(std::vector<std::uint8_t> bytes, std::optional<CoverPixels>& out, int side) {
  auto job = engine::Workers::Shared().Run<CoverPixels>(
      [bytes = std::move(bytes), side](const engine::JobBase&) { return ScaleCover(bytes, side); });
  co_await engine::WaitFor{job};
  try {
    out = job->Result();
  } catch (const std::exception&) {
    out.reset();  // a cover that does not decode leaves the song on its current picture
  }
}

engine::Routine TikoGame::DownloadCover(const std::string& path, std::vector<std::uint8_t>& out) {
  engine::App* app = engine::App::Current();
  GameServer server{app->Settings().serverHost, app->Settings().serverPort};
  engine::WebRequestOptions options;
  options.url = server.Origin() + "/" + path;
  options.timeoutSeconds = kCoverTimeout;
  options.maxBytes = kCoverLimit;  // the client aborts a larger body while it arrives
  auto request = app->Web().Send(std::move(options));
  co_await engine::WaitFor{request};
  out.clear();
  if (request->Succeeded() && request->BytesReceived() <= kCoverLimit)
    out.assign(request->Body().begin(), request->Body().end());
}

void TikoGame::LandCover(const engine::Ref<engine::RawImage>& target, const Song& song,
                         std::shared_ptr<engine::Texture2D> texture) {
  songCovers[song.id] = texture;
  if (target && ArtworkOwns(*target, song.id)) target->SetTexture(texture);
  const Song* selected = SelectedSong();
  if (stage != nullptr && selected != nullptr && selected->id == song.id) stage->SetArtwork(texture, song.accent);
}

void TikoGame::StoreCover(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  try {
    CreateFolders(JoinPath(engine::App::Current()->DataPath(), "covers"));
    if (FileExists(path)) return;
    AtomicWriteOptions options;
    options.temporarySuffix = ".tmp";
    options.keepPrevious = false;
    WriteTextAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
  } catch (const std::exception& error) {
    LogWarning(std::string("Cover bleibt nur für diese Sitzung verfügbar: ") + error.what());
  }
}

void TikoGame::TrimSongArtwork() {
  if (discoveredCovers.size() > kDiscoveredLimit) discoveredCovers.clear();
  if (songCovers.size() <= kCoversBeforeTrim) return;
  const Song* selected = SelectedSong();
  std::vector<std::string> keys;
  for (const auto& entry : songCovers) keys.push_back(entry.first);
  for (const std::string& key : keys) {
    if (songCovers.size() <= kCoversAfterTrim) break;
    if (selected != nullptr && key == selected->id) continue;
    // Only the map lets go: an image that still shows the cover keeps its texture alive.
    songCovers.erase(key);
  }
}

bool TikoGame::DiscoveryCoverAllowed(const std::string& path) {
  // Only plain files below the covers folder: no way up, no escapes, no query or fragment.
  return path.starts_with("assets/covers/") && path.find("..") == std::string::npos &&
         path.find_first_of("\\%?#") == std::string::npos;
}

void TikoGame::ShowDiscoveryCover(engine::RawImage& image, const DiscoveryTrack& track) {
  discoveryCoverTargets[track.id] = &image;
  if (auto held = discoveredCovers.find(track.id); held != discoveredCovers.end() && held->second) {
    image.SetTexture(held->second);
    image.SetColor({1, 1, 1, 1});
    return;
  }
  image.SetColor(kDiscoveryPlaceholder);
  if (!DiscoveryCoverAllowed(track.cover) || discoveryCoverLoads.contains(track.id)) return;
  // A failed cover rests before it is asked for again, so paging back and forth stays quiet.
  auto failed = discoveryCoverFailedAt.find(track.id);
  if (failed != discoveryCoverFailedAt.end() && engine::Time::RealTime() < failed->second + kCoverRetrySeconds) return;
  StartRoutine(DiscoveryCover(track));
}

// The page may rebuild while a cover loads: the cover lands on the track's image shown then.
engine::Routine TikoGame::DiscoveryCover(DiscoveryTrack track) {
  discoveryCoverLoads.insert(track.id);
  LoadingMark mark{discoveryCoverLoads, track.id};
  std::vector<std::uint8_t> bytes;
  co_await DownloadCover(track.cover, bytes);
  std::optional<CoverPixels> cover;
  if (!bytes.empty()) co_await DecodeCover(std::move(bytes), cover, kDiscoveredSide);
  if (!cover) {
    discoveryCoverFailedAt[track.id] = engine::Time::RealTime();
    co_return;
  }
  discoveryCoverFailedAt.erase(track.id);
  std::shared_ptr<engine::Texture2D> texture = CoverTexture(*cover);
  discoveredCovers[track.id] = texture;
  auto target = discoveryCoverTargets.find(track.id);
  if (target == discoveryCoverTargets.end() || !target->second) co_return;
  target->second->SetTexture(texture);
  target->second->SetColor({1, 1, 1, 1});
}

}  // namespace tiko
