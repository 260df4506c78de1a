// Start-up in three moves: the boot screen on creation, every service in one frame, then the
// boot video finished and the boot screen taken away. Also Fail, the one failure page, and the
// reactions to pause and focus.

#include <algorithm>

#include "base/Clock.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/TimeZone.h"
#include "core/catalog/AppUpdateRules.h"
#include "core/catalog/GameServer.h"
#include "core/online/LiveLoungeSession.h"
#include "core/practice/ApproachPolicy.h"
#include "core/time/FramePolicy.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/text/Font.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/input/TikoInput.h"
#include "game/library/TikoAlbumAtelier.h"
#include "game/library/TikoPackages.h"
#include "game/library/TikoPreview.h"
#include "game/online/TikoArenaClient.h"
#include "game/platform/Bridge.h"
#include "game/platform/TikoAppUpdates.h"
#include "game/platform/TikoDisplaySurface.h"
#include "game/platform/TikoHaptics.h"
#include "game/platform/TikoNativeBoot.h"
#include "game/platform/desktop/DesktopBridges.h"
#include "game/results/TikoShareCard.h"
#include "game/run/TikoCountdownPop.h"
#include "game/shell/LateOrder.h"
#include "game/shell/TikoBootScreen.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoMenuAudio.h"
#include "game/ui/TikoMenuStudio.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr engine::Color kCameraClear{0.018f, 0.025f, 0.03f, 1};

// The player's clock in the zone of the settings; an unknown zone is a warning, not a failed start.
std::shared_ptr<const Clock> PlayerClock() {
  const std::string& zone = engine::App::Current()->Settings().timeZone;
  // An empty setting asks for the system's zone and is no reason for a warning.
  if (zone.empty()) return std::make_shared<SystemClock>();
  try {
    return std::make_shared<SystemClock>(TimeZone::Find(zone));
  } catch (const std::exception& error) {
    LogWarning("Zeitzone \"" + zone + "\" unbekannt, die des Systems gilt: " + error.what());
    return std::make_shared<SystemClock>();
  }
}

// Boot hands this to the profile load as a function, not as a finished path, which leaves the
// platform call to the load.
std::string FilesFolder() {
  auto context = Bridge::Find(PlatformClasses::Context);
  return Bridge::Call<std::string>(*context, "filesDir");
}

}  // namespace

void TikoGame::Create() {
  SetLateOrder(LateOrder::Game);
  bootScreen = TikoBootScreen::Show();
  StartRoutine(BootRoutine());
  // Keeps this behaviour's per-frame work off while the services do not exist yet. The boot
  // routine has to run on regardless, since it is what enables the behaviour again, and it does so
  // only after a successful Boot.
  SetEnabled(false);
}

engine::Routine TikoGame::BootRoutine() {
  co_await engine::NextFrame{};
  co_await engine::EndOfFrame{};
  // The end of a frame comes before it is presented: the build waits for the next frame, so the
  // boot screen is on screen while everything is built behind it.
  co_await engine::NextFrame{};
  // Runs to its end within this frame and catches standard exceptions itself; booted is the only
  // sign of success, and the boot screen is taken away in either case.
  Boot();
  if (booted) SetEnabled(true);
  // Another whole frame passes first, so the page just built has had a frame before what covers it
  // goes.
  co_await engine::NextFrame{};
  co_await engine::EndOfFrame{};
  TikoNativeBoot::Finish();
  if (bootScreen != nullptr) {
    // If the native boot is still showing after Finish, the boot screen goes at once; otherwise it
    // goes through Leave.
    if (TikoNativeBoot::IsShowing())
      bootScreen->HideNow();
    else
      bootScreen->Leave();
  }
  bootScreen = nullptr;
}

void TikoGame::Boot() {
  // The order below carries dependencies: the profile comes first because branding, stage, audio
  // and canvas read it, the camera precedes the stage that takes it, and the canvas precedes the
  // pages. A standard exception from any step lands in the one catch at the end.
  try {
    engine::App& app = *engine::App::Current();
    engine::Application::SetTargetFrameRate(FramePolicy::Target(engine::Screen::CurrentRefreshRate().Value()));
    engine::Application::SetVsyncCount(0);
    engine::Graphics::SetMainTargetSamples(0);
    engine::Application::SetSleepTimeout(-1);
    Owner().AddComponent<TikoDisplaySurface>();
    ownedProfile = TikoProfile::Load(app.DataPath(), FilesFolder, nullptr, PlayerClock());
    // ownedProfile keeps the object alive; profile is the plain pointer used from here on and must
    // not outlive it.
    profile = ownedProfile.get();
    TikoBranding::Select(profile->branding);
    TikoNativeBoot::Progress(0.05f);
    haptics = Owner().AddComponent<TikoHaptics>();
    engine::Object* sounds = engine::Object::Create("Celebration audio", &Owner());
    celebration = sounds->AddComponent<TikoCelebrationAudio>();
    celebration->Load();  // a cue that failed to load when it woke stops the boot here
    menuAudio = sounds->AddComponent<TikoMenuAudio>();
    font = engine::Font::Load("Tiko/Fonts/Barlow-Medium");
    bold = engine::Font::Load("Tiko/Fonts/Barlow-Bold");
    // Without the bundled text an empty JSON object is parsed, so the parser gets valid input even
    // then. The profile receives the catalogue's address only after the saved one has been loaded
    // too.
    catalog = JsonRead<Catalog>(engine::Resources::LoadText("Tiko/catalog").value_or("{}"));
    LoadSavedCatalog();
    profile->UseCatalog(&catalog);
    TikoNativeBoot::Progress(0.15f);
    engine::Object* cameraObject = engine::Object::Create("TIKO Camera");
    sceneCamera = cameraObject->AddComponent<engine::Camera>();
    sceneCamera->isMain = true;
    // The hero's ateliers keep their models on their own layer, drawn by their own cameras only.
    sceneCamera->cullingMask = ~(1u << TikoAlbumAtelier::kLayer);
    sceneCamera->clearMode = engine::ClearMode::Color;
    sceneCamera->backgroundColor = kCameraClear;
    stage = Owner().AddComponent<TikoStage>();
    stage->Build(sceneCamera);
    stage->PlaceCamera();
    TikoNativeBoot::Progress(0.27f);
    stage->ApproachSeconds = ApproachPolicy::Normalize(profile->approach);
    audioClock = Owner().AddComponent<TikoAudioClock>();
    audioFocus = Owner().AddComponent<TikoAudioFocus>();
    audioClock->Clock.OffsetSeconds = profile->offset;
    audioClock->MasterGain = profile->volume;
    input = Owner().AddComponent<TikoInput>();
    // Both questions go to the stage when they are asked, so the input keeps no copy of the
    // board's geometry. A lane counts as a quarter of the board's width in pixels.
    input->ResolveLane = [this](engine::Vector2 point) { return stage->LaneAt(point.x, point.y); };
    input->LanePixels = [this] { return stage->BoardPixels() * 0.25f; };
    // The same request serves pages and runs: BackFromShell decides by the current state, so it
    // toggles the pause during a run and goes back from a page otherwise.
    input->PauseRequested.Subscribe([this] { BackFromShell(); });
    // Too many taps end the run on the failure page. After a completed boot its button leads back
    // to the menu.
    input->Overflow.Subscribe([this] { Fail("Zu viele Eingaben. Bitte erneut starten."); });
    receiveTap = [this](const TikoInput::TapEvent& tap) { ReceiveTap(tap); };
    audioClock->OutputChanged.Subscribe([this] {
      // A calibration taken on the old output no longer holds, whatever is going on, so this comes
      // before the cases. A lounge goes before a run; with neither, nothing needs pausing.
      calibrationSourceValid = false;
      if (lounge)
        PauseLiveLounge();
      else if (playing)
        PauseForSystem("Audioausgabe geändert. Prüfe den Abgleich.");
    });
    // From here on the menu exists, so a later error can be shown on the failure page; an earlier
    // one is only logged and kept in errorMessage. The performance component below also needs the
    // finished canvas.
    BuildCanvas();
    TikoNativeBoot::Progress(0.4f);
    performance = Owner().AddComponent<TikoPerformance>();
    performance->Configure(sceneCamera, canvas, profile->graphicsQuality, profile->limitTo60);
    packages = Owner().AddComponent<TikoPackages>(app.DataPath(),
                                                  GameServer{app.Settings().serverHost, app.Settings().serverPort});
    packages->Installed.Subscribe([this](const Song& song) { InstalledSong(song); });
    LoadInstalledSongs();
    TikoNativeBoot::Progress(0.58f);
    RememberPlayableSongs();
    InitialiseShell();
    // Must follow InitialiseShell, which sets the selected song, the difficulty and the preview
    // player.
    MainMenu();
    TikoNativeBoot::Progress(0.85f);
    shareCard = Owner().AddComponent<TikoShareCard>();
    shareCard->dataFolder = app.DataPath();
    InitialiseArena();
    InitialiseCompetition();
    InitialiseAppUpdates();
    // Set only after the services above were built; the failure page's button and the pause and
    // focus handlers rely on it. An exception from the lines below still sets it back to false.
    booted = true;
    TikoNativeBoot::Progress(0.92f);
    // The welcome is for new players only: someone with records is not sent there, even if the
    // tutorial was never marked as seen.
    if (!profile->tutorialSeen && profile->records.empty()) Welcome();
    // Runs as a routine of its own, so the start does not wait for the refresh to complete.
    StartRoutine(RefreshCatalog(true, std::nullopt));
  } catch (const std::exception& error) {
    booted = false;
    LogFailure("Start-up failed", error);
    errorMessage = error.what();
    // Fail needs a menu to draw its page on; before BuildCanvas the log is all there is.
    if (menu != nullptr) Fail(TikoBranding::Title() + " konnte nicht starten: " + error.what());
    SetEnabled(false);
  }
}

void TikoGame::BuildCanvas() {
  engine::Object* canvasObject = engine::Object::Create("TIKO interface");
  // Gives the object its RectTransform; the GetComponent calls below dereference it without a
  // check.
  engine::RectTransform::Of(*canvasObject);
  canvas = canvasObject->AddComponent<engine::Canvas>();
  // Sizes are written for a portrait screen of 1080 by 1920 and follow the height alone: at 2400
  // pixels of height one unit is 2400 / 1920 = 1.25 pixels, however wide the screen is.
  canvas->referenceResolution = {1080, 1920};
  canvas->matchWidthOrHeight = 1;
  engine::Object::Create("Input UI")->AddComponent<engine::EventSystem>();

  menu =
      Panel("Song selection", *canvas->Owner().GetComponent<engine::RectTransform>(), {0.025f, 0.045f, 0.055f, 0.88f});
  Anchor(*menu, 0.06f, 0.06f, 0.94f, 0.94f);
  auto* column = menu->Owner().AddComponent<engine::VerticalLayoutGroup>();
  column->padding = {30, 30, 25, 25};
  column->spacing = 14;
  column->childControlHeight = true;
  column->childForceExpandHeight = false;
  column->childControlWidth = true;
  column->childForceExpandWidth = true;
  menuStudio = TikoMenuStudio::Attach(*canvas, *menu);

  engine::RectTransform& root = *canvas->Owner().GetComponent<engine::RectTransform>();
  hud = Panel("Performance", root, {0, 0, 0, 0});
  Anchor(*hud, 0, 0, 1, 1);
  // The HUD panel spans the whole canvas, so as a raycast target it would catch touches meant for
  // what lies behind it. The pause button has its own graphic and stays tappable.
  if (auto* image = hud->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
  menuStudio->Hud = hud;
  // Reads the page at the moment of asking, so a page change counts without telling the studio.
  menuStudio->AllowGrowth = [this] { return shellPage != "result"; };
  scoreText = Label("", *hud, 34);
  Anchor(*engine::RectTransform::Of(scoreText->Owner()), 0.05f, 0.86f, 0.73f, 0.96f);
  feedbackText = Label("", *hud, 36);
  feedbackText->SetAlignment(engine::TextAnchor::MiddleRight);
  Anchor(*engine::RectTransform::Of(feedbackText->Owner()), 0.64f, 0.815f, 0.96f, 0.855f);
  feedbackText->SetFontSize(26);
  timeText = Label("", *hud, 32);
  Anchor(*engine::RectTransform::Of(timeText->Owner()), 0.72f, 0.86f, 0.96f, 0.92f);
  performanceText = Label("", *hud, 24);
  performanceText->SetAlignment(engine::TextAnchor::MiddleCenter);
  Anchor(*engine::RectTransform::Of(performanceText->Owner()), 0.08f, 0.015f, 0.92f, 0.045f);
  engine::Button* pause = Button("Ⅱ", *hud, [this] { TogglePause(); });
  hudPause = engine::RectTransform::Of(pause->Owner());
  Anchor(*hudPause, 0.79f, 0.92f, 0.96f, 0.97f);
  FinishPanel(*hudPause, false);
  JourneyHud();
  BuildArtistPace();
  BuildHitFeedback();
  BuildStageMoments();
  BuildStageLyrics();
  if (songProgressTrack != nullptr) FinishPanel(*songProgressTrack, false);
  BuildCompactHud();
  resumeText = Label("", *hud, 76);
  resumeText->Owner().SetName("Resume countdown");
  resumeText->SetAlignment(engine::TextAnchor::MiddleCenter);
  Anchor(*engine::RectTransform::Of(resumeText->Owner()), 0.35f, 0.68f, 0.65f, 0.78f);
  TikoCountdownPop::Attach(*resumeText, bold);
  BuildRewindHud();
  // The HUD is built in full once and then hidden, so a run only has to switch it on.
  // LayoutInterface comes last because the parts it may place must exist.
  hud->Owner().SetActive(false);
  LayoutInterface();
}

void TikoGame::InitialiseShell() {
  bold = engine::Font::Load("Tiko/Fonts/Barlow-Bold");
  songPreview = Owner().AddComponent<TikoPreview>();
  songPreview->server =
      GameServer{engine::App::Current()->Settings().serverHost, engine::App::Current()->Settings().serverPort}.Origin();
  songPreview->Configure(profile->previews, profile->previewVolume);
  stage->ReducedEffects = profile->reducedEffects;
  stage->SetTheme(profile->stageTheme);
  ApplyBackstage();
  // A test can make the start fail here by setting a text. The canvas already exists, so the
  // failure page appears with that text in it.
  if (!FailShellForTest.empty()) throw std::runtime_error(FailShellForTest);
  // Without the text the connections keep their default value and the start goes on.
  if (auto links = engine::Resources::LoadText("Tiko/connections")) connections = JsonRead<SongConnections>(*links);
  // Song 0 stays selected when the saved id is not in the catalogue, for instance after a song was
  // dropped. An empty catalogue also leaves 0, so the index alone does not prove that a song
  // exists.
  songIndex = 0;
  for (std::size_t i = 0; i < catalog.songs.size(); ++i) {
    if (catalog.songs[i].id == profile->selectedSong) {
      songIndex = static_cast<std::int32_t>(i);
      break;
    }
  }
  // A saved value outside the four difficulties is pulled to the nearest one: 7 becomes 3 and -1
  // becomes 0.
  difficulty = std::clamp(profile->selectedDifficulty, 0, 3);
}

void TikoGame::InitialiseAppUpdates() {
  appUpdates = Owner().AddComponent<TikoAppUpdates>();
  // The callbacks are set before Initialise, so they are ready should it call them. This one keeps
  // update work out of a run and its preparation.
  appUpdates->CanWork = [this] { return !playing && !preparing; };
  appUpdates->CanNotify = [this] {
    // Overlays are collected into one flag, while the page key goes to the rule separately. An
    // update notice that is already open counts as blocking, so a second one is not laid over it.
    bool blocked = lounge != nullptr || arenaOverlay != nullptr || shellPage == "backstage" || spendModal != nullptr ||
                   updateNotice != nullptr;
    return AppUpdateRules::CanNotify(playing, preparing, blocked, shellPage);
  };
  appUpdates->Changed = [this] { RefreshUpdateUI(); };
  appUpdates->Notify = [this] { ShowAppUpdate(); };
  appUpdates->Visibility = [this] { UpdateAppNoticeVisibility(); };
  appUpdates->Initialise(profile->autoUpdateDownload);
  BuildHomeUpdateButton();
}

void TikoGame::Fail(const std::string& message) {
  preparing = false;
  // The raised token lets a preparation still under way notice that it is out of date, so it need
  // not be stopped directly.
  ++prepareToken;
  ClearDailyGig();
  errorMessage = message;
  LogError(message);
  // Fail can be called from a half-finished boot, so each service is checked before use. Input and
  // sound stop before the page is built.
  if (input != nullptr) input->SetAccepting(false);
  if (audioClock != nullptr) audioClock->Stop();
  playing = false;
  // Without a menu the state is already reset and the error logged; only the page is left out.
  if (menu == nullptr) return;
  ClearMenu();
  Label(message, *menu, 36);
  Button("Zur Songauswahl", *menu, [this] {
    // Half-built services must not open home: a failed boot keeps its failure page.
    if (!booted) {
      LogWarning("Die Songauswahl bleibt zu: der Start ist fehlgeschlagen.");
      return;
    }
    errorMessage = "";
    MainMenu();
  });
}

void TikoGame::OnApplicationPause(bool paused) {
  // The app may be ended in the background: every save so far must reach the disk first.
  if (paused) FinishPendingSaves();
  if (!booted) return;
  // A lounge handles the pause alone and returns, so the launch, run and preview handling below
  // never touches it. On the way back its foreground flag follows the focus, because a resumed app
  // need not have it yet.
  if (lounge) {
    if (paused) {
      loungeForeground = false;
      PauseLiveLounge();
    } else {
      loungeForeground = engine::Application::IsFocused();
    }
    return;
  }
  if (!paused) return;
  // A launch still waiting is dropped, and the raised token makes its late results recognisable as
  // stale. Otherwise a song could start when the player returns.
  launchId.reset();
  launchPending = false;
  ++launchToken;
  // A run is paused and can go on, a preparation is given up for the menu, and on other pages only
  // the songbook and the preview fall silent.
  if (playing) {
    PauseForSystem("Pausiert · Anruf oder Systemton");
  } else if (preparing) {
    MainMenu();
  } else {
    PauseSongbook();
    if (songPreview != nullptr) songPreview->Stop(true);
  }
}

void TikoGame::OnApplicationFocus(bool focused) {
  if (!booted) return;
  if (lounge) {
    loungeForeground = focused;
    if (!focused) PauseLiveLounge();
    return;
  }
  // Losing focus is milder than a pause: a waiting launch stays, and a preparation is not sent to
  // the menu, it only reaches the branch that silences songbook and preview. Regaining focus
  // changes nothing outside a lounge.
  if (focused) return;
  if (playing) {
    PauseForSystem("Pausiert · Anruf oder Systemton");
  } else {
    PauseSongbook();
    if (songPreview != nullptr) songPreview->Stop(true);
  }
}

void TikoGame::FinishPendingSaves() {
  // A failed save is logged and goes no further, so the pause handler still runs its remaining
  // steps and pauses the run.
  try {
    TikoProfile::FinishSaves();
  } catch (const std::exception& error) {
    LogWarning(std::string("Spielstand konnte nicht gesichert werden: ") + error.what());
  }
}

}  // namespace tiko
