// The one back operation of every page, overlay and run (system back key, Escape, header back
// buttons): a pure decision over a snapshot of the moment, then the case's action. During a run
// the stale page key never decides: failure presentation, preparation and run come right after
// the overlays (cases 1 to 10), before any page case.

#include <array>

#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

struct PageCase {
  int number;
  const char* page;
};

// Page cases 11 to 35 and 38 to 42, by the page key that selects them.
constexpr std::array<PageCase, 33> kPageCases{{
    {11, "collection-filters"},
    {11, "collection-chapters"},
    {12, "weekly"},
    {13, "explore"},
    {16, "restore-save"},
    {17, "save-transfer"},
    {18, "storage"},
    {18, "remove-song"},
    {19, "wallet"},
    {20, "backstage"},
    {21, "trophies"},
    {22, "streak"},
    {23, "catalog"},
    {24, "songgate"},
    {25, "package"},
    {26, "chapter"},
    {27, "practice"},
    {27, "welcome"},
    {28, "stage-rewards"},
    {29, "progress-history"},
    {30, "collection-genres"},
    {31, "genres"},
    {32, "discovery"},
    {33, "songbook"},
    {34, "leaderboard"},
    {35, "song"},
    {38, "detail"},
    {39, "result"},
    {40, "help"},
    {41, "graphics"},
    {41, "calibration"},
    {42, "home"},
    {43, "home"},
}};

}  // namespace

int TikoGame::DecideBack(const BackState& s) {
  const bool overlays[] = {s.playSetup,       s.concertPoster,    s.competitionReward, s.updateNotice,
                           s.resultBroadcast, s.spendModal,       s.radioPicker,       s.arena,
                           s.lounge,          s.resultSavePending};
  for (int i = 0; i < 10; ++i)
    if (overlays[i]) return i + 1;
  // A run decides before the page key it left behind.
  if (s.failureTransition) return 15;
  if (s.preparing) return 36;
  if (s.playing) return 37;
  if ((s.page == "collection" || s.page == "discovery") && s.searchEditing) return 14;
  for (const PageCase& c : kPageCases) {
    if (s.page != c.page) continue;
    if (c.number == 42 && s.songOrigin == "home") continue;
    return c.number;
  }
  return 44;
}

TikoGame::BackState TikoGame::CurrentBackState() const {
  BackState s;
  s.playSetup = playSetupOverlay != nullptr;
  s.concertPoster = concertPosterOverlay != nullptr;
  s.competitionReward = competitionReward != nullptr;
  s.updateNotice = updateNotice != nullptr;
  s.resultBroadcast = resultBroadcast != nullptr;
  s.spendModal = spendModal != nullptr;
  s.radioPicker = radioPicker != nullptr;
  s.arena = arenaOverlay != nullptr;
  s.lounge = lounge != nullptr;
  s.resultSavePending = resultSavePending;
  s.failureTransition = failureTransition;
  s.preparing = preparing;
  s.playing = playing;
  s.page = shellPage;
  const engine::InputField* search = (shellPage == "discovery" ? discoverySearch : collectionSearch).Get();
  s.searchEditing = search != nullptr && (search->IsFocused() || engine::Time::UnscaledTime() < collectionEditingUntil);
  s.songOrigin = songOrigin;
  s.listChapter = listChapter;
  return s;
}

void TikoGame::BackFromShell() {
  switch (DecideBack(CurrentBackState())) {
    case 1:
      return ClosePlaySetupIfOpen();
    case 2:
      return CloseConcertPoster();
    case 3:
      return CloseCompetitionReward();
    case 4:
      return CloseAppUpdate();
    case 5:
      // A phone's back first closes the keyboard: an edit of the name only ends.
      if (BroadcastNameEdited()) return broadcastAlias->DeactivateInputField();
      return CloseResultBroadcast();
    case 6:
      return CloseSpendConfirmation();
    case 7:
      if (RadioSearchEdited()) return radioSearch->DeactivateInputField();
      return CloseRadioPicker();
    case 8:
      if (ArenaNameEdited()) return arenaName->DeactivateInputField();
      return CloseArenaBack();
    case 9:
      return CancelLiveLounge();
    case 10:
      return ResultSaveScreen(false);
    case 11:
    case 18:
    case 23:
    case 30:
    case 32:
      return Collection();
    case 12:
      return CloseWeekly();
    case 13:
      return CloseExplore();
    case 14:
      // Only the edit ends (the search stays on the page); the field keeps the typed query.
      if (auto* events = engine::EventSystem::Current()) events->SetSelected(nullptr);
      collectionEditingUntil = engine::Time::UnscaledTime() + 0.15f;
      return;
    case 15:
    case 43:
      return;
    case 16:
      pendingRestore.reset();
      return SaveTransferScreen();
    case 17:
    case 41:
      return BuildStudioSettings();
    case 19:
      return CloseWallet();
    case 20:
      return CloseBackstage();
    case 21:
    case 22:
    case 28:
    case 29:
      return ProgressScreen();
    case 24:
    case 39:
    case 42:
      return ReturnToSongOrigin();
    case 25:
      if (packages != nullptr) packages->Cancel();
      return Collection();
    case 26:
      return listChapter <= 0 ? ReturnFromTour() : ChapterScreen();
    case 31:
      return Discovery();
    case 33:
      return SongDetails(songDetailsFromResult);
    case 34:
      return BackFromPlayerBoard();
    case 35:
      return BackFromSong();
    case 37:
      return TogglePause();
    case 38:
      return ResultScreen();
    case 40:
      return CloseHelp();
    default:
      return MainMenu();  // 27, 36, 44
  }
}

}  // namespace tiko
