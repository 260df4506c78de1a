// What the player sees and drives of package downloads: the download-then-start a start request
// hands over to, the batch of every open song ("Alle laden"), and the refresh of every bound
// download button ten times a second.

#include "base/Numbers.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoDownloadButton.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {

namespace {

// Real seconds between two refreshes. The next one is set from the current time, so a long frame
// causes a single refresh and no catching up: due at 12.4 but reached at 13.0, the following one
// comes at 13.1.
constexpr double kAccessRefreshSeconds = 0.1;

}  // namespace

bool TikoGame::ManualDownloads() const { return launchPending || batchDownloading; }

// The predicate reads both flags whenever it is called, not when the install begins, so a run
// started during a download still counts.
std::function<bool()> TikoGame::InstallMayActivate() {
  return [this] { return !playing && !preparing; };
}

// The song is held by reference across the wait, so a caller must keep it alive until the routine
// ends. Both callers here pass a copy living in their own coroutine.
engine::Routine TikoGame::InstallSong(const Song& song) {
  co_await packages->Install(song, InstallMayActivate(), PlayableSong(song));
}

// The song is taken by value because the catalog may change while this routine waits. After every
// wait the token is compared with launchToken; on a mismatch the routine leaves without touching
// launchPending or launchId, which may by then describe a newer request.
engine::Routine TikoGame::DownloadAndStart(Song song, std::int32_t level, bool arcade, bool training, bool calibration,
                                           std::int32_t token) {
  while (packages->Busy) {
    if (token != launchToken) co_return;
    co_await engine::NextFrame{};
  }
  if (token != launchToken) co_return;
  // The download waited for above may have been this very song, in which case there is nothing
  // left to install.
  if (!packages->Ready(song)) co_await InstallSong(song);
  if (token != launchToken) co_return;
  // The request is settled from here on. Clearing both fields now covers all the exits below, so
  // the buttons stop showing a waiting download.
  launchPending = false;
  launchId.reset();
  if (!StartsAtOnce(song)) {
    downloadMessage = packages->Message + " Tippe zum erneuten Laden.";
    UpdateAccessButtons();
    co_return;
  }
  // The current choice is compared with the one captured at the request.
  const Song* selected = SelectedSong();
  bool unchanged =
      selected != nullptr && selected->id == song.id && difficulty == level && profile->arcadeMode == arcade;
  // A changed choice keeps the installed song but starts nothing: the player has moved on (or is
  // swiping to another song on home right now).
  bool swiping = shellPage == "home" && heroCarousel != nullptr && !heroCarousel->Settled();
  if (!unchanged || swiping) co_return;
  downloadMessage = "";
  StartRoutine(Begin(training, calibration));
}

// A song with an empty package revision never counts as missing.
bool TikoGame::MissingOpenPackage(const Song& song) {
  return !song.packageRevision.empty() && SongOpen(song) && !SongReady(song);
}

std::int32_t TikoGame::MissingOpenPackages() {
  std::int32_t missing = 0;
  for (const Song& song : catalog.songs)
    if (MissingOpenPackage(song)) ++missing;
  return missing;
}

void TikoGame::DownloadAllOpen() {
  // Only one batch runs at a time. The flags are set before the routine starts, so an old cancel
  // request cannot end the new batch.
  if (batchDownloading) return;
  downloadMessage = "";
  batchDownloading = true;
  batchCancelRequested = false;
  StartRoutine(DownloadOpenPackages());
}

// The batch gives way to a run, its preparation, another install and a pending start.
bool TikoGame::BatchMustWait() const { return playing || preparing || packages->Busy || launchPending; }

engine::Routine TikoGame::DownloadOpenPackages() {
  // Ids are collected instead of pointers or indices, since both can go stale when the catalog
  // changes between installs.
  std::vector<std::string> ids;
  for (const Song& song : catalog.songs)
    if (MissingOpenPackage(song)) ids.push_back(song.id);
  bool failed = false;
  for (const std::string& id : ids) {
    if (batchCancelRequested) break;
    while (BatchMustWait() && !batchCancelRequested) co_await engine::NextFrame{};
    if (batchCancelRequested) break;
    int index = CatalogIndexOf(id);  // the catalog may have changed while the batch waited
    if (index < 0) continue;
    const Song song = catalog.songs[static_cast<std::size_t>(index)];
    // A start request may have installed this song while the batch waited.
    if (!SongOpen(song) || SongReady(song)) continue;
    co_await InstallSong(song);
    // The first failure ends the batch: if the third of five songs fails, two stay installed and
    // the last two are not tried.
    if (!packages->Ready(song)) {
      failed = true;
      break;
    }
  }
  batchDownloading = false;
  // A cancel request takes precedence over a failure in the message.
  downloadMessage = batchCancelRequested ? "Downloads pausiert · mit Alle laden fortsetzen"
                    : failed             ? "Downloads warten auf Verbindung. Alle laden versucht es erneut."
                                         : "Alle freigespielten Songs sind offline bereit.";
}

TikoDownloadButton* TikoGame::BindDownloadButton(engine::Button& button, const Song& song, bool hero) {
  auto* bound = button.Owner().AddComponent<TikoDownloadButton>();
  bound->SongId = song.id;
  bound->Hero = hero;
  // The id and the hero flag are set before Initialise runs. UpdateAccessButtons later drops the
  // entry once its handle yields null.
  bound->Initialise();
  downloadButtons.emplace_back(bound);
  return bound;
}

void TikoGame::UpdateAccessButton(TikoDownloadButton& bound) {
  int index = CatalogIndexOf(bound.SongId);
  if (index < 0) return;
  const Song& song = catalog.songs[static_cast<std::size_t>(index)];
  bool pendingHere = launchPending && launchId == song.id;
  std::string text;
  float progress = 0;
  bool loading = false, queued = false;
  // An active download outranks a waiting one, and both outrank the hero label. Half percents
  // round to even, so a progress of 0.125 shows 12 %.
  if (packages != nullptr && packages->Busy && packages->ActiveId == song.id) {
    text = "Wird geladen · " + std::to_string(static_cast<int>(RoundHalfEven(packages->Progress * 100.0))) + " %";
    loading = true;
    progress = packages->Progress;
    queued = pendingHere;
  } else if (pendingHere) {
    text = "Download wartet …";
    queued = true;
  } else if (bound.Hero) {
    text = HeroActionLabel(song);
  }
  bool ready = SongReady(song);
  bound.Show(text, progress, loading || queued, preparing || queued, ready);
  if (ready && bound.Availability != nullptr) bound.Availability->SetText(bound.ReadyCaption);
}

void TikoGame::UpdateAccessButtons() {
  // Walking backwards keeps erasing harmless to the loop: only entries already visited move down.
  for (std::size_t i = downloadButtons.size(); i-- > 0;) {
    TikoDownloadButton* bound = downloadButtons[i].Get();
    if (bound == nullptr) {
      downloadButtons.erase(downloadButtons.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A hidden button stays in the list and is refreshed again once it is active.
    if (!bound->IsActiveAndEnabled()) continue;
    UpdateAccessButton(*bound);
  }
  UpdateExploreStatus();
  UpdateBatchControls();
  if (shellPage == "home" && homeGoalLine != nullptr && !downloadMessage.empty())
    homeGoalLine->SetText(downloadMessage);
}

void TikoGame::UpdateBatchControls() {
  if (batchButton != nullptr) {
    // While a batch runs, the short circuit skips counting through the whole catalog on each
    // refresh.
    bool missing = !batchDownloading && MissingOpenPackages() > 0;
    std::string text = batchDownloading ? "Alle laden · läuft" : missing ? "Alle laden" : "Alles offline bereit";
    engine::Text* caption = batchButton->Owner().GetComponentInChildren<engine::Text>();
    if (caption != nullptr && caption->GetText() != text) caption->SetText(text);
    batchButton->SetInteractable(!batchDownloading && missing);
  }
  if (batchStatus != nullptr)
    batchStatus->SetText(packages != nullptr && packages->Busy ? packages->Message : downloadMessage);
}

void TikoGame::UpdatePackage() {
  double now = engine::Time::RealTime();
  if (now >= nextAccessUpdate) {
    nextAccessUpdate = now + kAccessRefreshSeconds;
    UpdateAccessButtons();
  }
  // This page is updated on every call, outside the ten-per-second limit.
  if (shellPage == "package") UpdatePackagePage();
}

}  // namespace tiko
