// The song feed while the app runs: read once at start-up, fetched from the game's web server
// (after start-up, from the collection at most every 45 s, on request from the catalog page),
// combined with the saved feed, saved atomically and swapped in between frames; packages of songs
// the player already downloaded follow in the background, never during a run or a download the
// player started.

#include <chrono>
#include <exception>
#include <memory>

#include "base/Json.h"
#include "base/Log.h"
#include "core/catalog/CatalogRules.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/web/WebClient.h"
#include "game/library/SavedCatalog.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr const char* kSearching = "Neue Spiellevel werden gesucht …";
constexpr const char* kTooLarge = "Der Katalog ist zu groß.";
constexpr const char* kNoConnection = "Gerade keine Verbindung. Deine gespeicherten Songs bleiben verfügbar.";
// Ends in a space because ApplyFeed appends the exception's text.
constexpr const char* kNotApplied = "Der Katalog konnte nicht übernommen werden. ";
constexpr const char* kUpToDate = "Deine Sammlung ist auf dem neuesten Stand.";
constexpr const char* kUpdateWaits = "Ein Song-Update wartet auf Verbindung. Deine bisherigen Songs bleiben spielbar.";
constexpr float kAutomaticInterval = 45;

std::int64_t UnixSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// A version of two to four dot-separated whole numbers; none for anything else.
std::optional<std::vector<long>> ParseVersion(const std::string& text) {
  std::vector<long> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('.', start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Nine digits at most keep std::stol in range even where long has 32 bits. An empty part fails
    // too, so "1..2" and "1.2." give none.
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    parts.push_back(std::stol(part));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
  return parts;
}

}  // namespace

GameServer TikoGame::ConfiguredServer() {
  const engine::AppSettings& settings = engine::App::Current()->Settings();
  return {settings.serverHost, settings.serverPort};
}

std::string TikoGame::FeedPath() const { return tiko::FeedPath(engine::App::Current()->DataPath()); }

void TikoGame::LoadSavedCatalog() {
  // Keeps the built-in songs before a saved feed replaces catalog; ApplyFeed later combines and
  // merges against this copy. It must therefore run while catalog still holds only the built-in
  // songs.
  embeddedCatalog = catalog;
  SavedCatalog saved = tiko::LoadSavedCatalog(engine::App::Current()->DataPath(), embeddedCatalog,
                                              engine::Resources::LoadText("Tiko/catalog-update"), ConfiguredServer());
  // Without a usable feed the game stays on the built-in catalog, and savedFeed stays empty.
  if (!saved.feed) return;
  catalog = std::move(saved.catalog);
  savedFeed = std::move(saved.feed);
  latestVersion = savedFeed->latestVersion;
  updateUrl = savedFeed->updateUrl;
  feedRevision = savedFeed->revision;
  catalogMessage = saved.message;
}

engine::Routine TikoGame::RefreshCatalog(bool quiet, std::optional<std::string> address) {
  if (catalogBusy) co_return;
  // Stays set across every wait below, background packages included, so a second refresh ends at
  // once instead of overlapping this one.
  catalogBusy = true;
  // Requested refreshes restart the automatic interval too: after one at 100 s, AutoCatalogCheck
  // holds back through 145 s.
  automaticCatalogAt = engine::Time::UnscaledTime();
  if (!quiet) {
    catalogMessage = kSearching;
    CatalogScreen();
  }
  std::optional<std::string> response;
  std::string error;
  co_await FetchFeed(address.value_or(std::string(kFeedAddress)), response, error);
  // The download may finish in the middle of a run, so the answer is held until the catalog can be
  // swapped without disturbing play or a package download.
  co_await engine::WaitUntil{[this] { return QuietMoment(); }};
  bool changed = false;
  const bool accepted = response && ApplyFeed(*response, changed, error);
  bool installed = false;
  if (accepted) co_await UpdatePackagesInBackground(installed, error);
  // Comes after ApplyFeed has set the up-to-date message, so a package that could not be installed
  // replaces it. Quiet refreshes leave their error here as well.
  if (!error.empty()) catalogMessage = error;
  catalogBusy = false;
  if (!playing && !preparing && shellPage == "catalog") CatalogScreen();
  // The collection is rebuilt only if the feed's content differed or a package arrived; an
  // unchanged feed leaves the page alone.
  if (accepted && (changed || installed) && shellPage == "collection") co_await RebuildCollectionWhenIdle();
}

bool TikoGame::QuietMoment() const {
  return !playing && !preparing && (packages == nullptr || !packages->Busy) && !ManualDownloads();
}

engine::Routine TikoGame::FetchFeed(std::string address, std::optional<std::string>& response, std::string& error) {
  // The changing seconds make the URL differ from earlier requests, so a cache on the way does not
  // answer with an old feed. The address must not bring its own query, since "?check=" is appended
  // as it stands.
  const std::string url = ConfiguredServer().Origin() + address + "?check=" + std::to_string(UnixSeconds());
  std::shared_ptr<engine::WebRequest> request =
      engine::App::Current()->Web().Send({.url = url,
                                          .headers = {{"Cache-Control", "no-cache"}},
                                          .timeoutSeconds = feedTimeoutSeconds,
                                          .maxBytes = static_cast<std::int64_t>(kCatalogFileLimit)});
  bool tooLarge = false;
  while (!request->IsFinished()) {
    // The size is checked while the body arrives, so an oversized feed is dropped without waiting
    // for its end. The client's own cap can strike first, which the OverCap test after the loop
    // turns into the same message.
    if (request->BytesReceived() > static_cast<std::int64_t>(kCatalogFileLimit)) {
      request->Abort();
      tooLarge = true;
      break;
    }
    co_await engine::NextFrame{};
  }
  tooLarge = tooLarge || request->Failure() == engine::WebFailure::OverCap;
  if (request->Succeeded() && !tooLarge)
    response = request->Body();
  else
    error = tooLarge ? kTooLarge : kNoConnection;
}

bool TikoGame::ApplyFeed(const std::string& response, bool& changed, std::string& error) {
  try {
    const GameServer server = ConfiguredServer();
    // Unreadable JSON or a feed the rules refuse throws here, before anything is saved or swapped;
    // the catch turns it into the message for the page.
    SongFeed accepted = CatalogRules::Combine(embeddedCatalog, savedFeed, JsonRead<SongFeed>(response), server);
    const std::string text = JsonWrite(accepted);
    // Compares the serialized feeds, so a first feed counts as changed and a repeated one does
    // not. It has to happen before savedFeed is overwritten below.
    changed = !savedFeed || JsonWrite(*savedFeed) != text;
    RememberPlayableSongs();
    // Written before the swap: if saving throws, the running catalog and savedFeed keep their old
    // content.
    AtomicCatalogWrite(FeedPath(), text);
    const Song* selected = SelectedSong();
    // Copies the id because selected may point into the songs that the swap replaces.
    const std::string selectedId = selected != nullptr ? selected->id : "";
    Catalog merged = CatalogRules::Merge(embeddedCatalog, accepted, server);
    catalog = std::move(merged);
    profile->UseCatalog(&catalog);
    latestVersion = accepted.latestVersion;
    updateUrl = accepted.updateUrl;
    feedRevision = accepted.revision;
    savedFeed = std::move(accepted);
    ClearScoreKeys();
    // The selection follows its id, not its position: a song that moves from index 3 to 5 gives 5,
    // and one that is gone falls back to the first song.
    songIndex = 0;
    for (std::size_t i = 0; i < catalog.songs.size(); ++i)
      if (catalog.songs[i].id == selectedId) songIndex = static_cast<std::int32_t>(i);
    catalogMessage = kUpToDate;
    return true;
  } catch (const std::exception& failure) {
    error = kNotApplied + std::string(failure.what());
    LogWarning(error);
    return false;
  }
}

engine::Routine TikoGame::UpdatePackagesInBackground(bool& installed, std::string& error) {
  if (packages == nullptr || !savedFeed || !savedFeed->songs) co_return;
  const std::vector<Song> songs = *savedFeed->songs;  // a later swap must not move the list under us
  for (const Song& song : songs) {
    // Asked again before each song, since the player may have started a run or a download while
    // the previous package was installing.
    co_await engine::WaitUntil{[this] { return QuietMoment(); }};
    if (packages->Ready(song) || !ShouldUpdateAutomatically(song)) continue;
    // The callback tells the installer whether play leaves room to go on. It is narrower than
    // QuietMoment, leaving out the package and manual download checks.
    co_await packages->Install(
        song, [this] { return !playing && !preparing; }, PlayableSong(song));
    // The first package that is still not ready ends the round, so later songs wait for another
    // refresh. Packages installed before it still count through installed.
    if (!packages->Ready(song)) {
      error = kUpdateWaits;
      co_return;
    }
    installed = true;
  }
}

engine::Routine TikoGame::RebuildCollectionWhenIdle() {
  // Rebuilding would disturb a search being typed, so this waits until the field has lost focus
  // and the editing pause has run out.
  co_await engine::WaitUntil{[this] {
    return collectionSearch == nullptr ||
           (!collectionSearch->IsFocused() && engine::Time::UnscaledTime() >= collectionEditingUntil);
  }};
  // The player may have left the page during the wait.
  if (shellPage != "collection") co_return;
  // Read before Collection() builds the page anew, then put back so the list does not jump.
  const float position = shellScroll != nullptr ? shellScroll->VerticalNormalizedPosition() : 1.0f;
  Collection();
  if (shellScroll != nullptr) shellScroll->SetVerticalNormalizedPosition(position);
}

void TikoGame::AutoCatalogCheck() {
  const float now = engine::Time::UnscaledTime();
  // Called repeatedly, this starts at most one check per interval; a refresh still running blocks
  // it however long it takes.
  if (catalogBusy || now - automaticCatalogAt <= kAutomaticInterval) return;
  automaticCatalogAt = now;
  StartRoutine(RefreshCatalog(true, std::nullopt));
}

bool TikoGame::HasAppUpdate() const {
  const auto latest = ParseVersion(latestVersion);
  const auto running = ParseVersion(engine::App::Current()->Settings().versionName);
  // Parts compare as numbers from the left, so 1.10 is newer than 1.9. If either version does not
  // parse, or the address fails the rule, no update is offered.
  return latest && running && *latest > *running && CatalogRules::SafeUpdateUrl(updateUrl, ConfiguredServer());
}

// Music comes down without asking only for songs whose package the player already downloaded: a
// built-in recording that a feed moves into a music package waits for the player's own choice.
bool TikoGame::ShouldUpdateAutomatically(const Song& song) {
  // Songs with only charts pass without having been downloaded; others must be ready and already
  // play from a package with a revision.
  return song.chartsOnly || (SongReady(song) && !PlayableSong(song).packageRevision.empty());
}

std::optional<Song> TikoGame::PendingSongUpdate() {
  if (packages == nullptr) return std::nullopt;
  // Returns the first song in catalog order that is playable now but whose current package is not
  // ready. Charts-only songs are skipped because the background update fetches them unasked.
  for (const Song& song : catalog.songs)
    if (!song.chartsOnly && !packages->Ready(song) && SongReady(song)) return song;
  return std::nullopt;
}

}  // namespace tiko
