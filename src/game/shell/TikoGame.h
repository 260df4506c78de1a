#pragma once
// The game's one scene component: the owner of every service component, of the interface canvas
// with its menu and HUD roots, of the profile and the catalog in memory, and of all page and run
// state. Its fields are grouped in feature blocks; its methods are declared here by feature and
// defined in that feature's folder (ui/ for the interface builders, results/ for the result
// pages, run/ for the HUD builders, ...).

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Time.h"
#include "core/catalog/Catalog.h"
#include "core/catalog/DiscoveryCatalog.h"
#include "core/catalog/ExploreCandidate.h"
#include "core/catalog/GameServer.h"
#include "core/catalog/SongConnections.h"
#include "core/catalog/SongFeed.h"
#include "core/chart/ChartData.h"
#include "core/lyrics/LyricData.h"
#include "core/online/ArenaRadioCatalog.h"
#include "core/online/ArenaReceipt.h"
#include "core/online/ArenaState.h"
#include "core/online/ArenaSubmission.h"
#include "core/online/CompetitionBoard.h"
#include "core/online/CompetitionReceipt.h"
#include "core/online/CompetitionSubmission.h"
#include "core/online/ScorePoint.h"
#include "core/practice/PracticeLedger.h"
#include "core/practice/PracticeReview.h"
#include "core/practice/TimingMeasurement.h"
#include "core/progression/PlayerGoalKind.h"
#include "core/session/HitFeel.h"
#include "core/session/SectionPerformance.h"
#include "core/session/WeakPassage.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/ui/text/TextLayout.h"
#include "game/input/TikoInput.h"
#include "game/online/radio/TikoLiveRadio.h"
#include "profile/ArenaPending.h"
#include "profile/ArtistMark.h"
#include "profile/TikoArtistChallenge.h"
#include "profile/TikoRecord.h"
#include "profile/TikoRun.h"

namespace engine {
class AudioClip;
class Button;
class Camera;
class Canvas;
class CanvasGroup;
class Font;
class Image;
class InputField;
class Object;
class RawImage;
class RenderTexture;
class Texture;
class RectTransform;
class Renderer;
class ScrollRect;
class Text;
class Texture2D;
struct Sprite;
}  // namespace engine

namespace tiko {

class LiveLoungeSession;
class MedleyPlan;
struct TikoRecord;
struct BackstageItem;
struct ListeningRoom;
class TikoTurntablePreview;
class TikoStylePortrait;
struct ChapterMasteryRule;
struct TikoAchievement;
struct StageTheme;
class PracticeWindow;
class PlatformClass;
class RhythmSession;
class TikoAppUpdates;
class TikoHudGlass;
class TikoHeroCarousel;
class TikoHeroCaptionMotion;
class TikoCoverLink;
class TikoComboDigits;
class TikoFlawlessCrown;
class TikoHudRing;
class TikoSeasonNavBadge;
struct ArtistMark;
struct ChapterMasteryRule;
struct TikoSeasonProgress;
class DateTime;
class TikoArenaClient;
class TikoAudioClock;
class TikoAudioFocus;
class TikoBootScreen;
class TikoCelebrationAudio;
class TikoDownloadButton;
class TikoGlyph;
class TikoHaptics;
class TikoMenuAudio;
class TikoMenuStudio;
class TikoPackages;
class TikoPerformance;
class TikoPreview;
class TikoRewardMotion;
class TikoFailureMotion;
class TikoRecordView;
class TikoProfile;
struct Judgement;
class TikoShareCard;
class TikoSongMap;
class TikoStage;
class TikoVSeal;
class TikoVirtualCollection;
class TikoLoungeAudio;
class TikoLoungeRewardMotion;
class LyricTimeline;

class TikoGame : public engine::Behaviour {
 public:
  TikoGame();
  ~TikoGame() override;

  // One saved place of a list page: its normalised scroll position (1 = top), and how far the
  // anchor row's top edge lay above the viewport's top edge (empty anchor: no row was visible).
  struct ListPlace {
    float position = 1;
    float top = 0;
    std::string anchor;
  };
  // One element of a page with a wide variant: its normal parent and box, and its box in the
  // column it moves into on a wide screen.
  struct HomePlacement {
    engine::Ref<engine::RectTransform> rect;
    engine::RectTransform* parent = nullptr;
    engine::Vector2 min, max;
    bool left = false;
    engine::Vector2 wideMin, wideMax;
  };
  using PresentationPlacement = HomePlacement;
  // What the back key decides on: the overlays, flags and page of the moment.
  struct BackState {
    bool playSetup = false, concertPoster = false, competitionReward = false, updateNotice = false,
         resultBroadcast = false, spendModal = false, radioPicker = false, arena = false, lounge = false,
         resultSavePending = false, failureTransition = false, preparing = false, playing = false;
    std::string page;
    bool searchEditing = false;  // the page's search field exists and is edited, or was just now
    std::string songOrigin;
    std::int32_t listChapter = 0;
  };
  // A normalised rectangle: x, y, width, height.
  struct Box {
    float x = 0, y = 0, width = 0, height = 0;
  };
  // A choice card of the home page's hero (mode or difficulty).
  struct HeroChoice {
    engine::RectTransform* card = nullptr;
    engine::Button* button = nullptr;
  };

  // ---- Static table ----
  static const std::array<const char*, 6> ChapterTitles;
  static constexpr engine::Color32 boardCream{245, 232, 210, 255};
  static constexpr engine::Color32 boardMuted{178, 158, 132, 255};
  static constexpr engine::Color32 boardFill{22, 16, 11, 235};
  static constexpr engine::Color32 boardEdge{150, 115, 70, 255};
  static constexpr engine::Color32 boardHighlight{72, 54, 36, 235};
  static constexpr engine::Color SketchGold{0.914f, 0.71f, 0.416f, 1};
  static constexpr engine::Color SketchCream{0.925f, 0.894f, 0.824f, 1};
  static constexpr engine::Color SketchMuted{0.667f, 0.62f, 0.549f, 1};
  static constexpr engine::Color SketchMiss{1, 0.478f, 0.29f, 1};
  static constexpr engine::Color SketchPage{0.043f, 0.027f, 0.016f, 1};
  static constexpr const char* German = "de-DE";
  static const std::array<const char*, 5> PlayStatKinds;
  // The position of a note kind in PlayStatKinds, or -1 for kinds that are not counted.
  static int PlayStatIndex(const std::string& kind);
  // The title of chapter n (1..6); chapters beyond the table are capped at its length.
  static const char* ChapterTitle(int chapter);
  static int ChapterCount(const Catalog& catalog);

  // ---- Services owned ----
  TikoBootScreen* bootScreen = nullptr;
  TikoHaptics* haptics = nullptr;
  TikoCelebrationAudio* celebration = nullptr;
  TikoMenuAudio* menuAudio = nullptr;
  TikoStage* stage = nullptr;
  TikoAudioClock* audioClock = nullptr;
  TikoAudioFocus* audioFocus = nullptr;
  TikoInput* input = nullptr;
  TikoMenuStudio* menuStudio = nullptr;
  TikoPerformance* performance = nullptr;
  TikoPackages* packages = nullptr;
  TikoPreview* songPreview = nullptr;
  TikoShareCard* shareCard = nullptr;
  TikoAppUpdates* appUpdates = nullptr;

  // ---- Interface roots and shared drawing resources ----
  engine::Canvas* canvas = nullptr;
  engine::RectTransform* menu = nullptr;
  engine::RectTransform* hud = nullptr;
  std::shared_ptr<engine::Font> font, bold;
  std::shared_ptr<engine::Sprite> roundedPanel;
  std::function<void(const TikoInput::TapEvent&)> receiveTap;

  // ---- Data in memory ----
  TikoProfile* profile = nullptr;
  Catalog catalog;
  Catalog embeddedCatalog;
  std::map<std::string, Song> installedSongs;
  std::unique_ptr<RhythmSession> session;
  std::unique_ptr<ChartData> chart;
  std::int32_t songIndex = 0;
  std::int32_t difficulty = 0;
  std::array<std::string, 4> difficultyNames{"Leicht", "Normal", "Schwer", "Extrem"};
  std::array<std::string, 4> difficultyKeys{"easy", "normal", "hard", "extreme"};
  std::map<std::string, std::string> scoreKeys;
  std::string errorMessage;

  // ---- Shared state flags and tokens ----
  bool booted = false, playing = false, paused = false, resuming = false, preparing = false;
  std::int32_t prepareToken = 0;
  bool launchPending = false;
  std::optional<std::string> launchId;
  std::int32_t launchToken = 0;
  bool practice = false, calibrationRun = false, preview = false, radioActive = false;
  std::unique_ptr<LiveLoungeSession> lounge;
  bool gigActive = false, gigResult = false, encoreActive = false;
  float completionUntil = 0;
  bool failureTransition = false, resultSavePending = false, transferBusy = false;
  std::string shellPage = "home";

  // ---- Boot and lifecycle ----
  std::unique_ptr<TikoProfile> ownedProfile;
  engine::Camera* sceneCamera = nullptr;
  engine::Text *scoreText = nullptr, *feedbackText = nullptr, *timeText = nullptr, *performanceText = nullptr,
               *resumeText = nullptr;
  engine::RectTransform* hudPause = nullptr;
  SongConnections connections;
  bool loungeForeground = true;
  std::int32_t layoutWidth = 0, layoutHeight = 0;
  double nextFpsLabel = 0;

  // ---- Overlays (the back key closes the topmost first) ----
  engine::RectTransform* playSetupOverlay = nullptr;
  engine::RectTransform* concertPosterOverlay = nullptr;
  engine::RectTransform* competitionReward = nullptr;
  engine::RectTransform* updateNotice = nullptr;
  engine::RectTransform* resultBroadcast = nullptr;
  engine::RectTransform* spendModal = nullptr;
  engine::RectTransform* radioPicker = nullptr;
  engine::RectTransform* arenaOverlay = nullptr;
  // The search field of the page shown (collection or discovery); null once the page is gone.
  engine::Ref<engine::InputField> collectionSearch;
  float collectionEditingUntil = 0;
  bool songDetailsFromResult = false, songDetailsFromDiscovery = false;

  // ---- Shell and list places (page shell) ----
  std::map<std::string, ListPlace> listPlaces;
  std::string listPlaceKey;
  engine::ScrollRect* shellScroll = nullptr;
  std::string songOrigin = "home", tourParent = "home", helpOrigin = "settings";
  std::int32_t listChapter = 0, originChapter = 0, progressTab = 0, originProgressTab = 0;

  // ---- Save transfer (shell/SaveTransfer.cpp) ----
  std::string saveTransferMessage;
  // A decoded backup waiting for the player's confirmation, and when it was made (UTC).
  std::unique_ptr<TikoProfile> pendingRestore;
  DateTime pendingRestoreDate;
  std::shared_ptr<PlatformClass> transferBridge;
  void SaveTransferScreen();
  void BeginSaveTransfer(bool exporting);
  void UpdateSaveTransfer();
  void ReviewRecovery();
  void ConfirmRestoreScreen();
  void RestoreSave();
  // The restored profile's settings into the services that hold copies of them.
  void ApplyRestoredSettings();
  static std::string RecordCount(std::int32_t count);
  std::string RecoveryPath() const;

  // ---- Pause timing map (ui/PauseTimingMap.cpp) ----
  // The stretch the pause page offers to practise; a seek on its map chooses another.
  struct PauseSelection {
    double from = 0, to = 0;
    std::string title;
  };
  PauseSelection pauseSelection;
  double pauseDuration = 1;
  TikoSongMap* pauseMap = nullptr;
  engine::Text* pauseSectionHeader = nullptr;
  engine::Text* pausePracticeCaption = nullptr;
  void PlacePauseTimingMap(engine::RectTransform& card, const Song* song, double time, double duration);
  void SeekPauseMap(double seconds);
  std::string PauseSpan() const;
  std::string PausePracticeText() const;

  // ---- Palette ----
  engine::Color cream{0.96f, 0.93f, 0.86f, 1};
  engine::Color gold{0.91f, 0.73f, 0.46f, 1};
  engine::Color ink{0.035f, 0.047f, 0.055f, 1};
  engine::Color muted;
  engine::Color panelColor;

  // ---- Pending launch and downloads ----
  std::string downloadMessage;
  std::string catalogMessage = "Neue Spiellevel kannst du hier hinzufügen.";
  std::map<std::string, std::shared_ptr<engine::Texture2D>> songCovers;
  std::set<std::string> loadingCovers;
  float automaticCatalogAt = -1000;

  // ---- Artist marks and studio ----
  std::map<std::string, ArtistMark> updatedArtistMarks;
  // Keys whose mark could not be found or rebuilt: asked again they answer none, warned once.
  std::set<std::string> missingArtistMarks;
  std::unique_ptr<TikoArtistChallenge> artistMarks;
  std::vector<std::string> studioChoices;
  std::string previewedStageTheme;
  std::int32_t trophyPreviewRank = 3;
  std::string backstageSelection = "note:classic";
  std::string backstageMessage;
  std::string backstageOrigin = "home";
  std::int32_t backstageTab = 0;

  // ---- Run and HUD ----
  struct CarriedFinger {
    int contact = 0, lane = 0;
    double until = 0;
  };
  std::vector<CarriedFinger> carriedFingers;
  float runRate = 1;
  float comboMomentAge = -1;
  double practiceFrom = -1, practiceUntil = -1;
  TimingMeasurement timingMeasurement;
  std::vector<bool> measuredStarts;
  bool FirstMeasure(int note);
  std::deque<std::string> headerNotices;
  std::int32_t lastSection = -1;
  std::vector<engine::RectTransform*> sectionMarkers;
  std::vector<ScorePoint> runTrace;
  std::int32_t heardTier = 1;
  std::int32_t shownScore = -1, shownCombo = -1, shownSeconds = -1, shownJudged = -1;
  HitFeel hitFeel;
  std::array<engine::Image*, 8> flowSegments{};
  std::array<engine::RectTransform*, 4> timingTrail{};
  std::array<float, 4> timingHistory{};
  float TimingPosition = 0.5f;
  std::int32_t shownTier = -1;
  std::array<TikoGlyph*, 4> medalEarned{};
  std::int32_t lastAnnouncedSection = -1;
  PracticeLedger practiceLedger;
  float practiceTempo = 1;
  std::string reviveError;
  float hudRewindStarted = -100;
  std::array<float, 4> medalFlashes{};
  double entranceStarted = -100;
  std::string startCue;
  bool calibrationSourceValid = false;
  engine::Image* medalProgress = nullptr;
  engine::RectTransform* songProgressTrack = nullptr;
  TikoSongMap* hudWaveMap = nullptr;

  // ---- Radio ----
  std::string radioQuery;
  std::int32_t radioShown = 40;
  // One pair per radio track in the client's order; a row is built the first time it is shown.
  std::vector<std::pair<ArenaTrack, engine::RectTransform*>> radioPickerRows;
  // The folded search text of each row ("title genre"), made once when the picker opens.
  std::vector<std::string> radioPickerKeys;
  double radioLastHit = -100, radioUnderflowAt = -1;
  std::string radioLastTitle, radioLastCover;
  std::int32_t radioLastPlayableIndex = -1;
  std::string radioActiveAccent = "#E8BA75";
  std::string radioActiveWebId;
  struct OrdinalIgnoreCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::set<std::string, OrdinalIgnoreCase> radioPlayedTitles;
  std::vector<double> radioBeats, radioKicks;
  std::string radioSummary;

  // ---- Radio jam (online/radio/RadioJamStart.cpp, RadioJam.cpp, RadioJamHud.cpp, RadioJamEnd.cpp) ----
  // A recognised song's chart as it is fed into the session: its notes, beats and kicks go in
  // frame by frame as far as the ring holds its audio, so a track change ends it where it is.
  struct RadioFeed {
    RadioChartCue cue;
    double earliest = 0;
    std::size_t note = 0, beat = 0, kick = 0;
  };
  std::unique_ptr<TikoLiveRadio> liveRadio;
  // Test switch: the jam's radio decodes its local stems on the calling thread (TikoLiveRadio's
  // LoadStemsNow), so runs under a virtual clock stay identical.
  bool radioStemsNow = false;
  bool radioClaimed = false;
  std::optional<TikoRun> radioReceipt;
  double radioFinishedSeconds = 0;
  std::string radioRunId;
  double radioEngaged = 0, radioLastAt = 0;
  double radioNextPulseRefresh = 0;
  std::deque<RadioChartCue> radioLyricsQueue;
  std::optional<RadioChartCue> radioLyricCue;
  bool radioLyricsBound = false;
  // Ring time at which the bound cue's lyrics end: its chart's end, or where its feed was cut.
  double radioLyricEnd = 0;
  std::optional<RadioFeed> radioFeed;
  std::vector<NoteData> radioIncoming;  // kept so a steady frame reuses its storage
  std::string radioShownLine;           // the radio's text line as the lyric band shows it
  bool radioLineShown = false;
  engine::Text* radioSource = nullptr;
  int radioSourcePlace = -1;  // where the source line was put: 0 glass card, 1 HUD, 2 wide edge
  std::string radioSummaryNext;
  float radioNextSummary = 0;
  engine::Image* radioLamp = nullptr;
  bool radioLyricRow = false;
  void BeginRadio(bool forceLocal);
  engine::Routine RadioStart(bool forceLocal, std::int32_t token);
  engine::Text* RadioLoadingPage();
  void StartRadioJam();
  std::vector<RadioTrack> RadioFallbacks();
  void AttachRadioSession();
  void UpdateRadio();
  void AppendDetectedNotes(double heard);
  void DrainRadioCharts();
  void StartRadioFeed(RadioChartCue cue);
  void EndRadioFeed();
  void FeedRadioChart();
  void FollowRadioLyrics(double now);
  void TickRadioLyrics(double heard);
  void RefreshRadioBeats();
  // Sorts the times in place; keeps each one more than 0.06 s after the one kept before it.
  static std::vector<double> OrderedRadioPulses(std::vector<double>& values);
  static void OrderedRadioPulses(std::vector<double>& values, std::vector<double>& kept);
  std::array<std::shared_ptr<std::vector<double>>, 2> radioBeatLists, radioKickLists;
  std::shared_ptr<const std::vector<double>> RadioPulseList(std::array<std::shared_ptr<std::vector<double>>, 2>& lists,
                                                            std::vector<double>& values);
  void SetRadioLyricRow(bool on);
  void NoteRadioTitle(const std::string& title);
  void UpdateRadioHud(double heard);
  void UpdateRadioSource();
  void PlaceRadioSource(bool wide);
  void UpdateRadioLamp();
  // Active seconds a frame adds: its length up to 0.25 s, while a hit lies less than 10 s back
  // and no resume count-down runs.
  static double RadioActiveDelta(double heard, double lastAt, double lastHit, bool countingDown);
  // The source line: note source, difficulty and 2 V per whole active minute.
  static std::string RadioSourceLine(bool charted, bool wide, const std::string& level, double engaged);
  void RadioPauseScreen(const std::string& message);
  TikoRun RadioRunRecord() const;
  // Claims and credits the jam; false when the credit failed (the claim undone, the jam paused
  // with the failure's text).
  bool CreditRadio();
  void PlayRadioSongOnStage(std::int32_t idx);
  void ClearRadio();

  // ---- Radio lobby and covers (online/radio/RadioLobby.cpp, RadioCovers.cpp, RadioResult.cpp) ----
  // The radio's cover outlives the pages (with radioActiveAccent and radioActiveWebId above);
  // radio-only covers are held in songCovers under "radio:" + web id.
  std::shared_ptr<engine::Texture> radioActiveCover;
  engine::Ref<engine::RawImage> radioLobbyCoverImage;
  void RadioLobbyScreen();
  void RadioLobbyTexts(engine::RectTransform& page);
  void RadioDifficultyButtons(engine::RectTransform& page, bool extremeOpen);
  bool RadioExtremeOpen() const;
  engine::Routine FetchRadioLobbyStatus();
  // The catalog index of the song the radio plays (without a title: the bound charted song, the
  // radio's title or the last one seen), or -1.
  std::int32_t FindRadioPlayableSongIndex(const std::optional<std::string>& rawTitle = std::nullopt) const;
  std::int32_t CatalogSongTitled(const std::string& title) const;
  // The radio's title without the artist prefix; without a title the live radio's, else the last seen.
  std::string RadioCleanTitle(const std::optional<std::string>& rawTitle) const;
  // A title without quotes of any kind, its white space runs as one blank, trimmed.
  static std::string RadioTitleKey(std::string_view title);
  // Whether part occurs in text as whole words, ignoring case.
  static bool ContainsWholeWords(std::string_view text, std::string_view part);
  void UpdateRadioCover(const std::string& rawTitle, const std::string& coverPath);
  // Uses the song's own cover when the title names a catalog song with one; true when shown.
  bool ShowSongRadioCover(std::int32_t index);
  std::string ResolveRadioCoverWebId(const std::string& rawTitle, const std::string& coverPath);
  std::string DiscoveryWebIdTitled(const std::string& cleanTitle);
  bool RadioCoverOwnsStage() const;
  void ShowRadioCover(const std::shared_ptr<engine::Texture>& texture, const std::string& accent);
  void ApplyRadioBackdropTexture(const std::shared_ptr<engine::Texture>& texture);
  engine::Routine LoadRadioCover(std::string cacheKey, std::string webId, std::string accent);
  void RadioResultScreen();
  void RadioResultSummary(engine::RectTransform& page, const TikoRun& run);
  void RadioResultRewards(engine::RectTransform& page, const TikoRun& run);
  void RadioResultButtons(engine::RectTransform& page, const TikoRun& run);
  void RadioStat(engine::RectTransform& parent, const std::string& value, const std::string& caption, float x);

  // ---- Daily gig and setlists (online/gig/DailyGig*.cpp, online/gig/GigLobby.cpp, online/gig/CustomSetlist.cpp) ----
  // The running gig; gigSongs lives with the result save, which credits it.
  std::shared_ptr<const MedleyPlan> gigPlan;
  std::vector<std::shared_ptr<engine::AudioClip>> gigOwnedClips;
  std::int32_t gigSegment = 0;
  bool gigBanner = false;  // the segment banner holds the stage moment
  std::string gigDay;
  std::string gigCompetitionPlan;  // empty: none
  engine::Text* gigLoading = nullptr;
  // What the lobby prepared; it outlives the page, the gig reads it at its start.
  std::vector<Song> lobbySongs;
  std::vector<ChartData> lobbyCharts;  // three, or empty for none
  std::shared_ptr<const MedleyPlan> lobbyPlan;
  std::string lobbyDay;
  std::int32_t lobbyDifficulty = 0;
  std::string lobbyCompetitionPlan;  // empty: none
  engine::Text *lobbyInfo = nullptr, *lobbyBest = nullptr;
  std::array<engine::Text*, 3> lobbyHooks{};
  std::array<TikoSongMap*, 3> lobbyWaves{};
  std::array<engine::Button*, 3> lobbyLevels{};
  engine::Button* lobbyStart = nullptr;
  std::array<std::int32_t, 3> customSetlistSlots{0, 1, 2};
  std::int32_t activeSetlistSlot = 0;
  std::int32_t customSetlistChapter = 0;
  // Starts the gig's step-wise start (the routine is kept by the game).
  void BeginDailyGig(bool fromLobby);
  engine::Routine DailyGigStart(bool fromLobby);
  void GigLoadingPage(const std::vector<Song>& songs);
  // Waits for one stem clip that the start already began decoding; false after a Fail or a cancel.
  engine::Routine AwaitGigStem(std::shared_ptr<engine::AudioClip> clip, std::int32_t token, bool& ready);
  void StartGigRun(const std::vector<Song>& songs);
  void UpdateDailyGig();
  void EnterGigSegment(int n);
  void FinishDailyGig();
  TikoRun GigRunRecord(const TikoRecord* best) const;
  void ClearDailyGig();
  void PracticeGigSection(const SongSection& section);
  // Restarts the gig that played last: a custom gig from the lobby's copies, a daily one afresh.
  void RestartDailyGig();
  std::vector<Song> DailySongs() const;
  void DailyGigLobbyScreen();
  void RenderGigLobby();
  void GigLobbySong(engine::RectTransform& poster, const Song& song, int i);
  void GigLobbyLevels(engine::RectTransform& page);
  bool LobbyLevelOpen(std::int32_t level) const;
  void ChooseLobbyLevel(std::int32_t level);
  void ShowLobbyLevel();
  std::string LobbyBonusLine() const;
  std::string LobbyBestLine() const;
  void StartLobbyGig();
  engine::Routine ReloadDailySetlist();
  engine::Routine DownloadDailySetlist();
  void ReopenGigLobby();
  std::string GigSongsSubtitle() const;
  TikoSongMap* SongWaveStrip(engine::RectTransform& parent, const std::string& name, const Song* song, float x, float y,
                             float w, float h, double winStart, double winEnd);
  std::vector<std::int32_t> CustomSetlistCandidates(std::int32_t chapter);
  std::vector<std::int32_t> UnlockedChapterSongs(std::int32_t chapter);
  void OpenCustomSetlistBuilder(std::int32_t chapter);
  void EnsureCustomSetlistValid(std::int32_t chapter);
  void SaveCustomSetlistChoice();
  void CustomSetlistScreen();
  void CustomSetlistSlot(engine::RectTransform& frame, int i);
  void CustomSetlistRow(engine::RectTransform& list, std::int32_t index);
  void BuildCustomSetlistPresetRow(engine::RectTransform& list);
  void PickCustomSetlistSong(std::int32_t index);
  void ApplyCustomSetlistPreset(const std::string& kind);
  std::int32_t PresetScore(const std::string& kind, const Song& song, const std::set<std::string>& genres) const;
  void RandomizeCustomSetlist();
  void OpenCustomSetlistLobby();
  // The modes page lives with the radio pages (online/radio/RadioLobby.cpp).
  void ModesScreen();

  // ---- Discovery and explore ----
  std::string discoveryGenre = "Alle Genres";
  std::string discoveryQuery;
  float lastStageWishFetch = -1000;
  std::map<std::string, std::shared_ptr<engine::Texture2D>> discoveredCovers;
  std::map<std::string, int> communityStageWishes;
  std::string exploreOrigin = "home";
  std::int32_t exploreShelf = 0;
  engine::Text* exploreStatus = nullptr;
  std::string exploreExplanation;
  engine::Text *homeWish = nullptr, *homeWishHint = nullptr;
  // (library/Explore.cpp, library/ExploreCompass.cpp, library/ExploreGoals.cpp)
  struct ChapterMasteryCount {
    int mastered = 0, songs = 0;
  };
  void OpenExplore();
  std::vector<ExploreCandidate> ExploreCandidates(std::int32_t shelf);
  ExploreCandidate ExploreCandidateFor(const Song& song, int index, bool gold);
  void ReachForGold(const Song& song, ExploreCandidate& candidate);
  std::string PreferredGenre() const;
  std::string ExploreReason(const ExploreCandidate& candidate) const;
  void StartExplore(const ExploreCandidate& candidate);
  static std::string KeyRevision(const std::string& key);
  static const ArtistMark* ExploreMark(const std::string& song, int level, bool arcade);
  int WeeklyGoalsReached();
  void UpdateExploreStatus();
  void ExploreWeeklyEntry(engine::RectTransform& page);
  void ExploreTabs(engine::RectTransform& page);
  void ExploreEmptyRow(engine::RectTransform& list);
  void ExploreRow(engine::RectTransform& list, const ExploreCandidate& candidate);
  ChapterMasteryCount CountChapterMastery(int chapter) const;
  int CrownTargetSong(int chapter);
  std::int32_t BestCrownTargetChapter(std::int32_t& songOut);
  bool CrownsLeftLocked();
  void BuildExploreCrownCompass(engine::RectTransform& list);
  void CrownCompassDone(engine::RectTransform& row);
  PlayerGoalKind GoalForSong(const Song& song);
  std::string GoalCaption(const Song& song);
  std::string FirstRunCaption(const Song& song);
  std::string GoldCaption(const Song& song);
  void PlayResultFocus(std::int32_t goal);
  engine::RectTransform* BuildPlayInvitation(engine::RectTransform& body);
  void RefreshPlayInvitation();
  void StartFirstPractice();
  void BuildFirstPracticeNext(engine::RectTransform& body);

  // ---- Progress, wallet and weekly ----
  std::string weeklyOrigin = "progress";
  std::string walletOrigin = "home";
  std::string walletMessage;
  engine::RectTransform* progressWish = nullptr;

  // ---- Home page ----
  std::array<engine::RawImage*, 3> heroArt{};
  std::array<engine::Button*, 2> heroModes{};
  std::array<engine::Button*, 4> heroDifficulties{};
  std::array<TikoGlyph*, 4> heroLocks{};
  std::array<HeroChoice, 2> modeChoices{};
  std::array<HeroChoice, 4> difficultyChoices{};
  std::vector<HomePlacement> homePlacements;
  std::vector<PresentationPlacement> presentationPlacements;
  engine::RectTransform* homeBody = nullptr;
  TikoHeroCarousel* heroCarousel = nullptr;
  TikoHeroCaptionMotion* heroCaption = nullptr;
  engine::RectTransform* homeCoverColumn = nullptr;
  engine::RectTransform* homePlayColumn = nullptr;
  engine::RectTransform* homeLowerGlass = nullptr;
  engine::RectTransform* homeWavePanel = nullptr;
  engine::RectTransform* homeLinksButton = nullptr;
  TikoGlyph* previewIcon = nullptr;
  engine::Text* previewLabel = nullptr;
  std::vector<engine::Image*> waveBars;
  std::vector<engine::Image*> waveImages;
  std::vector<float> waveHeights;
  // The hero's widgets, cleared with the menu (ClearHomeWidgets).
  std::optional<std::string> heroSongId;
  std::int32_t homeMode = 0;
  std::array<engine::RectTransform*, 3> heroCards{};
  std::array<engine::CanvasGroup*, 3> heroShades{};
  engine::Text* heroLevelLabel = nullptr;
  engine::RectTransform* heroAlbumVeil = nullptr;
  engine::RectTransform* heroCoverLock = nullptr;
  engine::Text* heroCoverLockSub = nullptr;
  TikoGlyph* heroHeart = nullptr;
  engine::Text* heroTitle = nullptr;
  engine::Text* heroRecord = nullptr;
  engine::Text* heroGoal = nullptr;
  engine::Button* homeSetup = nullptr;
  engine::Button* heroPlay = nullptr;
  engine::Button* homePractice = nullptr;
  engine::Button* homeHelp = nullptr;
  engine::Button* homeStudio = nullptr;
  engine::Button* homeMore = nullptr;
  engine::Text* homeSongLabel = nullptr;
  engine::Button* homeRadioTeaser = nullptr;

  // ---- Arena ----
  // The Live-Arena overlay (online/ArenaPage.cpp): what its last build showed, compared each frame.
  engine::RectTransform *arenaFrame = nullptr, *arenaBody = nullptr;
  engine::ScrollRect* arenaScroll = nullptr;
  engine::Ref<engine::ScrollRect> arenaPriorScroll;
  engine::Ref<engine::Text> arenaPriorHeader;  // the V header below the overlay, given back on close
  engine::Text *arenaStatus = nullptr, *arenaBalance = nullptr, *arenaChatStatus = nullptr;
  engine::InputField* arenaName = nullptr;
  std::int32_t arenaSection = 0;  // 0 all folded, 1 wishes, 2 ticker, 3 name and account, 4 mission
  std::int32_t arenaSongIndex = 0;
  double arenaNextRefresh = 0;  // unscaled seconds
  // Held, not only compared: a freed state's address may come back for the next one.
  std::shared_ptr<const ArenaState> arenaShownState;
  ArenaPending arenaShownPending;
  bool arenaShownBusy = false;
  std::string arenaShownMessage;
  TikoLoungeRewardMotion* arenaReward = nullptr;  // the shout's V plate while it plays
  std::optional<ArenaTrack> wishedTrack;          // the picked radio track, kept until the app ends
  // The name field or the picker's search was edited until this unscaled time (the back key that
  // ended the edit may arrive after the field handled it).
  float arenaEditingUntil = -1, radioSearchEditingUntil = -1;
  // The chat line's inputs when it was last written: it is rewritten only when they change.
  const ArenaState* arenaChatShownState = nullptr;
  bool arenaChatShownFresh = false;
  std::int32_t arenaChatShownWait = -1;
  // The radio wish picker (online/RadioWishPicker.cpp).
  engine::InputField* radioSearch = nullptr;
  engine::RectTransform *radioPickerList = nullptr, *radioMoreRow = nullptr;
  TikoArenaClient* arenaClient = nullptr;
  std::int32_t communityTotalWishes = 0;
  bool stageWishesSyncing = false, stageWishesSyncedOnce = false;

  // ---- Play statistics ----
  std::array<std::int32_t, 5> statHits{}, statMisses{};
  double statsFirstMiss = -1, statsLast = -1;
  std::string statsRun, statsSent;
  engine::RectTransform* statsModal = nullptr;
  // The end each run reported first (once per run, whatever the consent).
  std::set<std::string> sentPlayStats;
  std::vector<std::string> sentPlayStatReasons;

  // ---- Collection ----
  std::string collectionFilter = "Alle";
  std::string collectionQuery;
  std::vector<std::pair<std::string, engine::RectTransform*>> collectionRows;  // song id, bound card
  std::array<engine::Button*, 4> collectionFilters{};
  std::string collectionGenre;
  std::map<std::string, engine::RawImage*> songListCovers;
  // ---- Collection page, filters and cards (library/Collection*.cpp) ----
  // One pooled card of the collection list; the pool rebinds it to other songs as the list moves.
  struct CollectionCard {
    std::int32_t Index = -1;
    engine::RawImage* Art = nullptr;
    engine::Text *Title = nullptr, *Genre = nullptr, *Record = nullptr, *Goal = nullptr;
    engine::RectTransform* LockBadge = nullptr;
    engine::Button* Play = nullptr;
  };
  std::map<engine::RectTransform*, CollectionCard> pooledCards;
  std::int32_t collectionChapter = 0;
  engine::Text* collectionCount = nullptr;
  engine::Text* collectionEmpty = nullptr;
  TikoVirtualCollection* virtualCollection = nullptr;
  void CollectionFilterScreen();
  void ApplyCollectionFilter();
  std::vector<std::int32_t> FilterCollection();
  std::string CollectionSummary() const;
  std::string CollectionGoalCaption(const Song& song);
  std::string SongCardRecord(const Song& song, bool open) const;
  void BuildVirtualCollection(engine::RectTransform& list, engine::RectTransform& empty, engine::RectTransform& footer);
  engine::RectTransform* CreateCollectionCard(engine::RectTransform& list);
  void BindCollectionCard(engine::RectTransform& row, std::int32_t index);
  void CollectionCopyInset(engine::Text& text, float bottom, float top, float right);
  void CollectionSearchPanel(engine::RectTransform& page);
  void CollectionChapters();
  void CollectionGenres();
  void ChooseCollectionFilters(const std::function<void()>& change);
  void SelectSong(std::int32_t index);
  void SelectListSong(std::int32_t index, engine::RawImage* cover);
  void SelectClaritySong(std::int32_t index, engine::RawImage* cover);
  void QueueListCover(engine::RawImage* cover);
  engine::Text* LibraryCopy(const std::string& text, engine::RectTransform& parent, int size, float x, float y, float w,
                            float h, bool emphasis);
  engine::Button* LibraryRoute(engine::RectTransform& parent, const std::string& name, const std::string& title,
                               const std::string& description, std::function<void()> action, float y, float h,
                               bool selected);
  static void CalmLibrarySurface(engine::RectTransform& surface, bool transparent);
  // ---- Song page and outside links (library/SongDetails.cpp) ----
  engine::Text* externalStatus = nullptr;
  void ShowSongDetails(const Song& song, bool fromResult);
  SongConnection ConnectionOf(const Song& song) const;
  void SongLinkButtons(engine::RectTransform& page, const Song& song, const SongConnection& link);
  engine::Text* LinkButton(engine::RectTransform& page, const std::string& name, const std::string& caption,
                           const std::string& address, float y);
  void OpenSongLink(const std::string& url);
  void RankBackdrop(engine::RectTransform& body, std::int32_t rank);
  void BuildDualRecords(engine::RectTransform& parent, const std::string& song, float y, float height);
  void MedalCell(engine::RectTransform& panel, const std::string& song, int level, bool arcade, bool playable);
  // Points below 1000 in full, from 1000 on as whole thousands and "k".
  static std::string MedalPoints(std::int32_t points);
  void SoundCredits();
  // ---- Discovery: the artist's whole catalogue (library/Discovery.cpp; covers in library/Artwork.cpp) ----
  // The list, read once from "Tiko/discovery" on first use (an unreadable one: no tracks).
  std::optional<DiscoveryCatalog> discovery;
  std::int32_t discoveryPage = 0;
  bool discoveryOnlyWished = false, discoverySortTopWishes = false;
  engine::Ref<engine::Text> discoveryStatus;
  engine::Ref<engine::InputField> discoverySearch;
  // The cover image of each track on the page now, for covers that land after a rebuild.
  std::map<std::string, engine::Ref<engine::RawImage>> discoveryCoverTargets;
  std::set<std::string> discoveryCoverLoads;
  std::map<std::string, double> discoveryCoverFailedAt;
  // How many songs the artist's whole catalogue holds.
  std::int32_t DiscoveryCount();
  std::int32_t CommunityWishCount(const std::string& id) const;
  std::vector<const DiscoveryTrack*> FilterDiscovery() const;
  std::string DiscoveryStatusLine() const;
  // The catalog index of the song a track plays, or -1 when it is not playable.
  std::int32_t PlayableTrack(const std::string& id) const;
  void DiscoverySearchPanel(engine::RectTransform& page);
  void DiscoveryFilterButtons(engine::RectTransform& page);
  void DiscoveryModeButton(const std::string& name, const std::string& caption, bool& mode, bool& other,
                           engine::RectTransform& page, float x);
  void DiscoveryRow(engine::RectTransform& list, const DiscoveryTrack& track);
  void DiscoveryWishButton(engine::RectTransform& row, const DiscoveryTrack& track);
  void DiscoveryPager(engine::RectTransform& page, std::size_t passing, std::int32_t pages);
  void DiscoveryLinks(engine::RectTransform& page);
  // Applies a change of query, filter or page and rebuilds the page from its top.
  void ChangeDiscovery(const std::function<void()>& change);
  void ToggleStageWish(const std::string& id);
  void GenrePicker();
  std::vector<std::string> DiscoveryGenres() const;
  static bool DiscoveryCoverAllowed(const std::string& path);
  void ShowDiscoveryCover(engine::RawImage& image, const DiscoveryTrack& track);
  engine::Routine DiscoveryCover(DiscoveryTrack track);
  // The genre a song is listed and filtered under.
  static std::string ListedGenre(const Song& song);

  // ---- Songbook (library/Songbook.cpp) ----
  std::optional<Song> bookSong;  // none while no songbook shows
  LyricData bookLyrics;
  engine::Ref<TikoSongMap> bookMap;
  engine::Ref<engine::Text> bookStatus, bookStudioLabel;
  std::array<engine::Ref<engine::Button>, 3> bookMixButtons{};
  engine::Ref<engine::Button> bookTempoButton;
  std::vector<engine::Ref<engine::Image>> bookRows;  // one face per listed line
  std::vector<int> bookPhrases;                      // the phrase index of each listed line
  std::int32_t bookPhrase = -1;                      // the lit line; -1 none
  bool bookAudible = false;
  // Whether the songbook holds audio focus, and whether it changed the clock's mix or rate.
  bool bookHeldFocus = false, bookSetMonitor = false;
  double bookNext = 0;
  engine::RoutineHandle bookLoading;
  std::int32_t bookToken = 0;
  void SongbookScreen();
  // The song's lyrics, checked; raises InvalidData with the German text the page shows.
  static LyricData SongbookLyrics(const Song& song);
  // The phrases that get a line: shown, not ad-lib, not blank.
  static std::vector<int> SongbookRows(const LyricData& lyrics);
  static float SongbookRowHeight(const std::string& text);
  std::string SongbookHeading(const Song& song, std::int32_t level) const;
  void SongbookDownloadOffer(engine::RectTransform& page, const Song& song);
  void SongbookBackButton(engine::RectTransform& page, const std::string& caption, float y, float h);
  void SongbookLine(engine::RectTransform& list, int index);
  void SongbookControls(engine::RectTransform& page, const Song& song);
  void BuildSongbookStudioRow(engine::RectTransform& list);
  void RefreshSongbookStudioRow();
  std::string BookTempoPercent() const;
  void ChangeBookTempo();
  void SeekBook(double seconds);
  engine::Routine PlayBook(double seconds, std::int32_t token);
  void StartBookAudio(double seconds);
  void TickSongbook();
  std::int32_t BookRowAt(double seconds) const;
  void LightBookRow(std::int32_t row);
  // "Hörprobe stoppen", and the song's end: silent again, the sound given back.
  void StopBookListening();
  void ReleaseBookFocus();
  void PracticeBook(int index);
  // The practised passage of a line: at least 4 s, never past the song's end.
  static std::pair<double, double> PracticePassage(double start, double end, double duration);
  engine::Routine DownloadBook(Song song);

  // ---- Offline storage ----
  std::string storageMessage;

  // ---- Boot and lifecycle (shell/Boot.cpp) ----
  // The scene's creation step, run once by the game's start: shows the boot screen, starts the
  // boot routine and disables the component until the boot has built everything.
  void Create();
  void Boot();
  void BuildCanvas();
  void InitialiseShell();
  void InitialiseAppUpdates();
  void Fail(const std::string& message);
  // A switch for tests: the message a step of InitialiseShell fails with (empty: none).
  static inline std::string FailShellForTest;

  // ---- Page shell (shell/PageShell.cpp) ----
  // The title a page key shows, and whether the page has the navigation bar.
  struct PageEntry {
    const char* key;
    const char* title;
    bool nav;
  };
  static const std::array<PageEntry, 50> Pages;
  static const PageEntry* FindPage(const std::string& key);
  // The tab lit for a page: 0..3, or -1 for none.
  static int LitTab(const std::string& page);
  engine::RectTransform* Shell(const std::string& title, const std::string& page, bool nav);
  void Navigation(engine::RectTransform& parent, const std::string& page);
  // The standard page header: title line, level chip, V badge (returned), page title and rule.
  engine::Text* ShellHeader(engine::RectTransform& content, const std::string& title);
  void UpdateShell();
  void ClearMenu();
  void Settings();
  // Saves the profile; a failure is logged and reported as false.
  bool SaveSettings();
  std::string ModeName() const;

  // ---- Back key (shell/BackKey.cpp) ----
  void BackFromShell();
  // The case (1..44) that acts for a state: the first whose condition holds.
  static int DecideBack(const BackState& state);
  BackState CurrentBackState() const;

  // ---- Responsive layout (shell/Layout.cpp) ----
  static bool IsWide(int width, int height);
  static Box MenuBoundsFor(float screenWidth, float screenHeight, engine::Rect safe, bool spread);
  Box CurrentMenuBounds() const;
  void LayoutInterface();
  void LayoutMenuBounds();
  void HomePlace(engine::RectTransform* rect, bool left, float x, float y, float w, float h);
  void PresentationPlace(engine::RectTransform* rect, bool left, float x, float y, float w, float h);
  void PresentationColumns(engine::RectTransform& body, bool result);
  void ReflowHome();
  void ReflowPresentation();
  engine::RectTransform* presentationBody = nullptr;
  engine::RectTransform* presentationLeft = nullptr;
  engine::RectTransform* presentationRight = nullptr;

  // ---- List places and song origins (shell/ListPlaces.cpp) ----
  void SaveListPlace();
  void RestoreListPlace(const std::string& key);
  // Drops a saved place (the collection's, when its filter changes the rows).
  void ForgetListPlace(const std::string& key);
  void CompleteListCover();
  void CaptureSongOrigin();
  void CaptureTourParent();
  std::string SongReturnLabel() const;
  void ReturnToSongOrigin();
  void ReturnFromTour();
  void BackFromSong();
  double PlayDuration(const Song& song) const;

  // ---- Home page (library/Home.cpp, library/HomeHero.cpp) ----
  void MainMenu();
  void Welcome();
  void ClearHomeWidgets();
  void BuildHomeHeader(engine::RectTransform& page);
  void BuildHeroCovers(engine::RectTransform& page);
  void BuildCoverMount(engine::RectTransform& carousel, int step);
  void BuildCoverControls(engine::RectTransform& page);
  void BuildCoverBadges();
  void BuildHeroActions(engine::RectTransform& page);
  void BuildHomeLinks(engine::RectTransform& page);
  engine::Button* QuietAction(const std::string& name, const std::string& text, engine::RectTransform& page,
                              std::function<void()> action, Box box, int size);
  void QuietHomeButton(engine::Button& button, int size);
  bool HomeSelectionAvailable(const Song* song) const;
  void PrepareHomeLayout(engine::RectTransform& body);
  void UpdateHomeRadioTeaser();
  std::string RadioTeaserLine() const;
  void ToggleFavourite();
  // The catalog index card `step` (-1, 0, 1) shows; -1 for an empty catalog.
  static int CardSongIndex(int selected, int step, int count);
  // The selected song: songIndex when it lies in the catalog, else the first song; none when empty.
  const Song* HeroSong() const;
  void SelectHeroStep(int step);
  // Lands a swipe still springing on home, so what starts now is the song it was heading for.
  void CompleteHeroSelection();
  void WireHeroCarousel(engine::RectTransform& page);
  void BindCoverGesture(engine::Object& frame, int step);
  void HeroCoverTap(int step);
  void RefreshHero();
  void RefreshHeroSong(const Song& song);
  void RefreshHeroPlay(const Song& song, bool open, bool available);
  std::string HeroRecordText();
  std::string HeroLockLine(const Song& song) const;
  std::optional<std::string> NewNoteKinds(const Song& song) const;
  std::string HomeSetupCaption() const;
  void RefreshPlaySetupSummary();
  static float NormalizedWaveBar(const std::vector<float>* waveform, int index);
  std::shared_ptr<const std::vector<double>> MenuBeats(const Song& song) const;
  // ---- Play setup sheet (library/PlaySetup.cpp) ----
  engine::RectTransform* playSetupSheet = nullptr;
  bool playSetupShowsMore = false;
  engine::Button* homeRadio = nullptr;
  engine::Button* homeGig = nullptr;
  void OpenPlaySetup();
  void OpenMorePlayModes();
  void OpenPlaySheet(bool more);
  void ReflowPlaySetup();
  void BuildPlaySetupContent();
  void BuildMoreModes(engine::RectTransform& sheet);
  void BuildPlayChoices(engine::RectTransform& sheet, const Song& song, bool open);
  engine::Button* PlaySetupChoice(const std::string& name, const std::string& title, const std::string& explanation,
                                  bool selected, bool available, std::function<void()> choose, Box box);
  void SelectPlayMode(bool arcade);
  void SelectPlayDifficulty(std::int32_t level);
  std::string RadioModeLine() const;
  std::string GigModeLine() const;
  void ModeIcon(engine::Button* choice, const std::string& glyph);
  void SelectHomeSong(std::int32_t index);
  void StartHomeSong();

  // ---- Song library as far as the shell needs it (library/*.cpp) ----
  void LoadSavedCatalog();
  void LoadInstalledSongs();
  void RememberPlayableSongs();
  engine::Routine RefreshCatalog(bool quiet, std::optional<std::string> address);
  void Collection();
  void CloseExplore();
  void SongDetails(bool fromResult);
  void Discovery();
  void ExploreScreen();
  void PauseSongbook();
  void StopSongbook();
  // The cover that flies between pages (library/CoverTransition.cpp): taken before the shell leaves a
  // page, landed on the new page's anchor cover, or sent into the stage when a run starts.
  void CaptureCoverLink(const std::string& page);
  // Photographs a shown cover as the start of the next flight; false without a menu to fly over.
  bool SnapshotCover(const engine::RawImage& cover);
  void CompleteCoverLink(engine::RawImage* target);
  void CancelCoverLink();
  void CoverToStage();
  bool CarriesAlbumDisplay(const engine::RawImage* cover) const;
  std::shared_ptr<engine::Texture> coverSnapshot;
  std::optional<std::string> coverSnapshotSong;
  engine::Rect coverOrigin;
  engine::Ref<TikoCoverLink> coverLink;
  bool queuedListCover = false;
  // Frees cover memory before a page is built (library/Artwork.cpp).
  void TrimSongArtwork();
  void ClosePlaySetupIfOpen();

  // ---- Arena client and stage wishes (online/Arena.cpp) ----
  void InitialiseArena();
  engine::Routine SyncStageWishes(bool postCurrent);
  void ApplyStageWishResponse(const std::string& json);

  // ---- Play statistics (online/PlayStatistics.cpp) ----
  void ResetPlayStats(const std::string& run);
  void SendPlayStats(const std::string& reason);
  std::string PlayStatsJson(const std::string& end) const;
  engine::Routine PostPlayStats(std::string record);
  void MaybeAskPlayStats();
  void AnswerPlayStats(std::int32_t consent);

  // ---- Competitions, leaderboards and bounty (online/Competition.cpp, online/PlayerBoard.cpp) ----
  // Also here: InitialiseCompetition, TickCompetition, ResetCompetitionTrace, QueueCompetition,
  // PlayerLeaderboard, BackFromPlayerBoard, CloseCompetitionReward and ShowBountyPace.
  double nextTrace = 0;  // audio time of the next score-trace sample
  double nextCompetitionRefresh = 0, nextCompetitionRetry = 0, nextHuntRefresh = 0;  // real time
  std::int32_t waitingBountyReward = 0;                                              // V won by records, not shown yet
  std::int32_t boardToken = 0;  // raised for every leaderboard page built
  bool boardReturnResult = false, boardIsDaily = false;
  void BookBountyReward(const CompetitionReceipt& receipt);
  void TickCompetitionIdle();
  // Seconds between two score-trace samples of a run ending at `runEnd`: at most 47 points.
  static double TraceSpacing(double runEnd);
  bool CompetitionEligible(const TikoRun& run) const;
  std::optional<CompetitionSubmission> CompetitionRecord(const TikoRun& run);
  void ShowCompetitionReward(std::int32_t earned);
  void WidenSongBoard(engine::RectTransform& body);
  void ShowBoard(engine::Text& status, engine::RectTransform& list, const std::string& songId,
                 const std::optional<CompetitionBoard>& board);
  void PodiumRow(engine::RectTransform& list, const CompetitionEntry& entry);
  void SongBoardRows(engine::RectTransform& list, std::span<const CompetitionEntry> entries, const ArtistMark* mark,
                     std::int32_t best);
  engine::RectTransform* BoardRow(engine::RectTransform& list, const std::string& name, const std::string& place,
                                  const std::string& title, const std::string& tag, std::int32_t score, bool artist);
  void OpenGigLobbyPage();

  // ---- Result broadcast and arena submissions (online/ResultBroadcast.cpp) ----
  // Also here: CloseResultBroadcast. `resultBroadcast` is the open overlay.
  static constexpr const char* RadioBlocked =
      "Radio-Berichte sind am Server noch nicht freigegeben. Dein Ergebnis bleibt gespeichert.";
  engine::RectTransform* resultBroadcastSafe = nullptr;
  engine::Text *broadcastStatus = nullptr, *broadcastReward = nullptr;
  engine::Button* broadcastSend = nullptr;
  engine::InputField* broadcastAlias = nullptr;
  bool broadcastAttempted = false, broadcastReturnArena = false;
  double broadcastNextRefresh = 0;  // real time
  // The name field was edited until this unscaled time: the back key that ended the edit may
  // arrive after it (the field handles the key first).
  float broadcastEditingUntil = -1;
  bool BroadcastNameEdited() const;
  bool RadioReportEligible() const;
  bool RadioReportsSupported() const;
  bool PendingResultBroadcast() const;
  ArenaSubmission ShoutSubmission() const;
  void SubmitArena(const std::string& kind);
  void SubmitArenaResult();
  void ShareArenaResult();
  void ConfirmResultBroadcast();
  bool ResultBroadcastOpen() const;
  void OpenResultBroadcast();
  void FollowMenu(engine::RectTransform& layer) const;
  std::string BroadcastStatusLine(bool shared, bool pending, bool nameOk, bool radioBlocked) const;
  void RefreshResultBroadcast();
  void UpdateResultBroadcast();
  void BuildResultArena(engine::RectTransform& body);
  void ArenaSettled(const ArenaReceipt& receipt, std::int32_t before);
  // The wish or bounty request for the selected radio track, with the arena best behind it.
  ArenaSubmission ArenaActionSubmission() const;
  void BuildArenaPlate(std::int32_t reward, std::int32_t before);
  void CloseArenaPlate();
  // A V credit counted up on `card`: the seal fills, the amount counts, the header follows, and
  // hidden 36 x 36 seals on `layer` (which takes no touches) fly into the header.
  TikoLoungeRewardMotion* AddCreditMotion(engine::RectTransform& card, TikoVSeal& seal, engine::Text& amount,
                                          engine::Text* header, std::int32_t before, std::int32_t earned,
                                          engine::RectTransform& layer);
  void BuildArenaEntry(engine::RectTransform& list);
  void InitialiseCompetition();
  void CloseResultBroadcast();
  void CloseCompetitionReward();
  void BackFromPlayerBoard();

  // ---- Live-Arena page (online/ArenaPage.cpp, online/ArenaSections.cpp, online/ArenaShared.cpp) ----
  bool ArenaOpen() const { return arenaOverlay != nullptr; }
  void OpenArenaTab();
  void OpenArena();
  void CloseArena();
  // The back key and the header's back button: closes the overlay and leaves the arena tab's bare page.
  void CloseArenaBack();
  void UpdateArena();
  void LayoutArenaBounds();
  void BuildArena();
  void ToggleArenaSection(std::int32_t n);
  bool ArenaChanged() const;
  bool ArenaNameEdited() const;
  void RefreshArenaStatus();
  void BuildArenaHeader(engine::RectTransform& body, bool nav);
  void BuildArenaFooter(engine::RectTransform& body, bool nav, bool report);
  void BuildArenaProgramme(engine::RectTransform& list, const ArenaState* state);
  void BuildArenaLastResult(engine::RectTransform& list);
  void ArenaSection(engine::RectTransform& list, std::int32_t n);
  void BuildArenaTicker(engine::RectTransform& list, const ArenaState* state);
  void BuildArenaIdentity(engine::RectTransform& list);
  void EndArenaNameEdit(const std::string& text, bool cancelled);
  void BuildArenaMission(engine::RectTransform& list, const ArenaState* state);
  engine::Text* ArenaCopy(const std::string& text, engine::RectTransform& parent, int size, float x, float y, float w,
                          float h, bool strong);
  // A muted, readable line: the page's explanations and hints.
  engine::Text* ArenaNote(const std::string& text, engine::RectTransform& parent, int size, float x, float y, float w,
                          float h);
  static void ArenaReadable(engine::Text& label, int maximum);
  static void ArenaQuietButton(engine::Button& button, int size);
  // The catalog song the page starts from, or none.
  const Song* ArenaSong() const;
  const Song* CatalogSongById(const std::string& id) const;
  bool ArenaResultEligible() const;
  std::string ChatReadiness() const;
  std::string ChatPreview() const;
  void BuildArenaWalletReceipts(engine::RectTransform& list);
  ArenaTrack SelectedRadioTrack() const;
  std::optional<TikoRecord> ArenaBest(const std::string& songId) const;
  std::string ArenaWishAvailability(std::int32_t cost) const;
  bool ArenaBountyAvailable(std::string& explanation);
  void EnterArenaBounty();
  void StartBountyHunt();

  // ---- Radio wish picker (online/RadioWishPicker.cpp) ----
  void BuildArenaWishes(engine::RectTransform& list, const ArenaState* state);
  void BuildArenaWishAction(engine::RectTransform& list, const ArenaTrack& track);
  void BuildArenaBountyAction(engine::RectTransform& list, const ArenaTrack& track);
  void BuildArenaLiveBounty(engine::RectTransform& list, const ArenaRadio& radio);
  void SelectRadioTrack();
  void FilterRadioPicker();
  void CloseRadioPicker();
  engine::RectTransform* BuildRadioRow(std::size_t index);
  void PickRadioTrack(const ArenaTrack& track);
  bool RadioSearchEdited() const;

  // ---- Listening lounge (online/lounge/) ----
  TikoLoungeAudio* loungeAudio = nullptr;
  TikoLoungeRewardMotion* loungeReward = nullptr;
  Song loungeSong;
  std::shared_ptr<const std::vector<double>> loungeBeats;  // seconds of the audio file, ascending
  std::shared_ptr<const LyricTimeline> loungeLyrics;
  engine::Text *loungeTimer = nullptr, *loungeStatus = nullptr, *loungeRadio = nullptr, *loungeGroove = nullptr,
               *loungeLine = nullptr, *loungeNext = nullptr;
  engine::RectTransform *loungeProgress = nullptr, *loungeGrooveFill = nullptr;
  engine::Button *loungeTap = nullptr, *loungeCancel = nullptr;
  bool loungePaused = false, loungeClosing = false;
  std::int32_t loungeTicket = 0;
  std::int32_t loungePhrase = -2, loungeWord = -2;
  engine::RoutineHandle loungeLoading;
  bool LoungeOpen() const { return lounge != nullptr; }
  void OpenLiveLounge(bool revive);
  void UpdateLiveLounge();
  void PauseLiveLounge();
  void ResumeLiveLounge();
  void LoungeTap();
  void CompleteLiveLounge();
  void BuildLoungeCredit();
  engine::Routine ReturnFromLounge();
  void RestoreLoungeRunStage();
  void UpdateLoungeLyrics(double source, bool audible);
  void CancelLiveLounge();
  void CloseLiveLoungeSilently();
  engine::Routine LoadLounge(std::int32_t ticket, std::string bed, std::string drums, bool local, double start);
  engine::Routine LoungeRadioHint(std::int32_t ticket);
  void UpdateLoungeWalletCard();
  // The song a lounge plays and where it starts (seconds of its audio file); false when none is ready.
  bool LoungeChoice(bool revive, Song& song, double& start);
  void BuildLoungePage(const Song& song);
  // Reads the chart's beats and the lyrics of the lounge's song; throws for a chart that cannot be read.
  void ReadLoungeData(const Song& song);
  void LoungeTapCaption(const std::string& text, bool reacts);
  bool UnmuteLounge();
  // The daily gig's part of a revive lounge: the failed segment's song and the source second where
  // the run broke off (online/lounge/LoungeGig.cpp).
  bool GigLoungeChoice(Song& song, double& start) const;
  // The gig song of the segment the run stands in; none outside a gig.
  const Song* GigSegmentSong() const;

  // ---- Run state (run/RunStart.cpp); see also the shared flags and the run and HUD block ----
  bool introRun = false, introRequested = false, encoreRequested = false;
  float completionStarted = 0;
  bool completionPaused = false, failureEnding = false, abortedRun = false, reviveBusy = false;
  bool calibrationApplied = false;
  std::int32_t revivesUsed = 0;
  double runStart = 0, endTime = 0, runOffset = 0;
  std::string loadedSong, loadedAudioKey;
  std::int32_t runBestScore = 0, runBestMedal = 0;
  float nextProgressUpdate = 0;
  std::string runId;
  std::int32_t plusCount = 0, perfectCount = 0, goodCount = 0, earlyCount = 0, lateCount = 0, errorSamples = 0;
  double sumError = 0;
  std::int32_t bookMix = 0;
  // The chart the session judges: only the run's notes (a practice window's in training).
  std::unique_ptr<ChartData> runChart;
  std::string hudSong;
  std::string lastPauseReason;
  bool entranceReady = false;

  // ---- Run start (run/RunStart.cpp) ----
  engine::Routine Begin(bool training, bool calibration);
  // Loads the selected song's stems into the audio clock. A failure shows the failure page, or with
  // `failurePage` false is only logged and left in `errorMessage` for the caller's own status line.
  engine::Routine LoadAudio(std::int32_t token, bool failurePage = true);
  void StemsFailed(const std::string& message, bool failurePage);
  // A start for a locked song shows its gate, one whose files are not ready the package page.
  bool ShowGateOrPackage(const Song& song);
  // The start's second step: chart, session, HUD, clock and count-in; throws when any fails.
  void PrepareRun(const Song& song, bool training);
  void StopGameplay();
  void SongPreparation();
  static std::int32_t LevelFor(const Song* song, std::int32_t level);
  ChartData ReadChart(const Song& song, std::int32_t level);
  ChartData ReadChart(const Song& song, std::int32_t level, bool full);
  // The chart text of a playable variant: from its ready package folder, else its built-in lists.
  std::optional<std::string> VariantChartText(const Song& variant, std::int32_t level, bool full);
  void BindStageLyrics(const Song& song, double shift, double from, double to);
  std::string CompletedRecordKey() const;
  static std::string AudioKey(const Song& song);
  std::string RecordKey();
  std::int32_t ModeMedal(const std::string& song, std::int32_t level);
  void RetryResult();
  engine::Routine RevealStage();
  void StartRunStatistics();
  bool LastStartWasInstant() const { return lastStartWasInstant_; }
  void LastStartWasInstant(bool value) { lastStartWasInstant_ = value; }
  const Song* SelectedSong() const;

  // ---- Frame loop, judging response and pause (run/FrameLoop.cpp) ----
  void ReceiveTap(const TikoInput::TapEvent& tap);
  void Judged(const Judgement& j);
  void CountPlayStat(const Judgement& j);
  void TrackJudgement(const Judgement& j);
  void CountGrade(Grade grade);
  void ChordHaptic();
  void Haptic(int pattern);
  void AdoptCarriedFingers();
  // Presses carried fingers whose lane has a press due at the frame's judgement time t.
  void TickCarriedFingers(double t);
  void PauseForSystem(const std::string& message);
  void TogglePause();
  void ShowPause(const std::string& message);
  void PauseScreen(const std::string& message);
  std::string PauseRunStatus() const;
  const SongSection* CurrentPracticeSection(double time) const;
  // One frame of a playing run, steps 6 to 16 of the driver, at the times read once.
  void DriveRun(double judgement, double visual);

  // ---- Entrance, completion and finish (run/StageMoments.cpp) ----
  engine::RectTransform* momentRoot = nullptr;
  engine::CanvasGroup* momentAlpha = nullptr;
  engine::Text *momentTitle = nullptr, *momentDetail = nullptr;
  engine::RectTransform* momentMedal = nullptr;
  bool finaleEntered = false, finaleBroken = false;
  std::int32_t finaleMisses = 0, liveMedal = 0;
  std::int32_t previousLevel = 0, previousV = 0;
  void StartEntrance();
  void UpdateStageMoments();
  void CancelEntrance();
  void ResetStageMoments();
  void ResetStageMomentLines();
  static void StageMomentLine(engine::Text& line, float age, float start);
  bool EntranceVisible() const;
  void StartCompletion();
  void UpdateCompletion();
  void Finish();
  void TickGoldFinale(double now);
  bool GoldFinaleWon() const;
  std::int32_t RunScore() const;
  std::int32_t RunMaximum() const;
  void UpdateLiveScore();

  // ---- Run neighbours (online/Competition.cpp, library/InstalledSongs.cpp, run/HudNotices.cpp) ----
  void TickCompetition();
  void ResetCompetitionTrace();
  bool SongReady(const Song& song) const;
  void ShowNotice(const std::string& text, float seconds);

  // ---- Knock-out, failure sequence, revive and rewind (run/Failure*.cpp, run/RewindBanner.cpp) ----
  static constexpr float GatherFrom = 0.9f;
  static constexpr float GatherSeconds = 0.4f;
  engine::RoutineHandle failureRoutine;
  TikoFailureMotion* failureMotion = nullptr;
  engine::Ref<engine::RectTransform> failureOverlay;
  double failureVisualTime = 0;
  float failureDuration = 0;
  bool exitRunning = false;
  engine::Ref<engine::RectTransform> reviveRoot;
  engine::Ref<TikoRecordView> reviveRecord;
  engine::Ref<engine::CanvasGroup> reviveHeading, revivePercent, reviveControls;
  engine::Text *reviveHeadline = nullptr, *reviveSub = nullptr;
  engine::Ref<TikoRecordView> resultRecord;
  engine::RectTransform *hudRewindPanel = nullptr, *hudRewindFill = nullptr, *hudRewindHead = nullptr;
  engine::Text *hudRewindTitle = nullptr, *hudRewindSub = nullptr;
  engine::CanvasGroup* hudRewindGroup = nullptr;
  double hudRewindFrom = 0, hudRewindTo = 0;
  void KnockOut();
  void PresentFailure(bool ending);
  engine::Routine FailureSequence();
  void CancelFailurePresentation();
  // The sequence is over or stopped: its flags cleared, the overlay with its motion gone.
  void EndFailureOverlay();
  void ShowRevive(bool soft);
  void ReviveRun();
  void PracticeFailure();
  void PracticeGigFailure(double t);
  // The practice window around a spot at `source` seconds of a time line `length` long: 30 s with
  // the spot in the middle where the line allows.
  static std::pair<double, double> SpotWindow(double source, double length);
  void RestartFailedRun();
  void EndFailedRun();
  engine::Routine ExitRecordSequence();
  void ResetRevive();
  void StartRewindHud(double fromTime, double toTime);
  void UpdateRewindHud(float progressOverride);
  void ClearRewindHud();
  float RunProgress(double failAt) const;
  engine::Vector3 RecordWorldTarget() const;
  std::int32_t ReachBeforePercent() const;
  std::string ReachLine(double failTime) const;
  bool LoungeReviveReady() const;
  bool ReachTracked() const;
  std::string LoungeContext() const;
  // The jam's end, credited once (online/radio/RadioJamEnd.cpp).
  void EndRadio();

  // ---- Revive page and failed-run result (run/RevivePage.cpp, run/FailedResult.cpp) ----
  static constexpr float SketchW = 1080, SketchH = 2400, PxToUnits = 0.8f;
  std::shared_ptr<engine::RenderTexture> stageBlur;
  static void SketchRect(engine::RectTransform& rect, engine::Vector2 min, engine::Vector2 max, float x0, float y0,
                         float x1, float y1);
  engine::RectTransform* SketchPanel(const std::string& name, engine::RectTransform& parent, engine::Vector2 min,
                                     engine::Vector2 max, float x0, float y0, float x1, float y1);
  engine::Text* SketchText(const std::string& text, engine::RectTransform& parent, engine::Vector2 min,
                           engine::Vector2 max, float px, bool strong, engine::Color color, float x0, float y0,
                           float x1, float y1, engine::TextAnchor align);
  TikoRecordView* SketchRecord(const std::string& name, engine::RectTransform& parent, engine::Vector2 min,
                               engine::Vector2 max, float cx, float cy, float half);
  engine::Button* SketchButton(engine::RectTransform& parent, engine::Vector2 min, engine::Vector2 max, float x0,
                               float y0, float x1, float y1, const std::string& title, const std::string& sub,
                               float titlePx, const std::string& icon, std::function<void()> action, bool primary);
  void CoinLabel(engine::Button& button, const std::string& before, std::int32_t cost);
  engine::Vector2 ContentMin() const;
  engine::Vector2 ContentMax() const;
  std::shared_ptr<engine::Texture> CaptureStageBlur();
  static std::shared_ptr<engine::Texture2D> RevivePageFade();
  void BuildReviveStage(engine::RectTransform& body, bool soft);
  void BuildReviveControls(engine::RectTransform& controls);
  std::string ReviveSubLine(double failTime, float progress) const;
  // The song of the failed run: the loaded chart's song, whatever index the pages moved to since.
  const Song* FailedSong() const;
  void FailedResultPanel(const std::string& name, engine::RectTransform& body, engine::Vector2 min, engine::Vector2 max,
                         float x0, float y0, float x1, float y1);
  void FailedTimingMap(engine::RectTransform& body, engine::Vector2 min, engine::Vector2 max, double duration,
                       double failTime);
  static std::int32_t SketchFont(float px);

  // ---- Practice (run/Practice.cpp) ----
  const TikoProfile* practiceOwner = nullptr;
  std::optional<PracticeReview> practiceReview;
  std::string practiceKey;
  double practiceNoteStart = 0, practiceNoteEnd = 0;
  engine::Ref<TikoSongMap> practiceWaveMap;  // the practice page's rhythm map while it shows
  void PracticeScreen();
  void SelectPractice(double start, double end);
  void PracticeAndStart(double start, double end);
  void SetPracticeTempo(float tempo);
  void CyclePracticeTempo(const std::function<void()>& refresh);
  void SetBookMix(std::int32_t mix);
  // The slice a tap at `second` of a map `span` long picks: 25 s from there, starting at least 8 s
  // before the end.
  static std::pair<double, double> PracticeMapSelection(double second, double span);
  static std::int32_t CountSection(const ChartData& data, const SongSection& section);
  void BuildPracticeMap(engine::RectTransform& page, const ChartData& data, const Song& song);
  void BuildPracticeTempoRow(engine::RectTransform& list, const std::function<void()>& refresh);
  void MakeRowTap(engine::RectTransform& row, std::function<void()> action);
  void BindPracticeReview(const Song& song, const PracticeWindow* window);
  void CompletePracticeReview();
  void BuildPracticeNext(engine::RectTransform& body);
  void ApplyPracticeToSong();
  static std::string ReplayFocusLabel(PlayerGoalKind goal);
  std::string GoalRecordKey(const Song& song);

  // ---- Coaching (run/Coaching.cpp) ----
  struct CoachSelection {
    double start = 0, end = 0;
    std::string title;
  };
  std::optional<SectionPerformance> sectionPerformance;
  std::string coachSong;
  std::int32_t coachDifficulty = 0;
  void BeginCoaching(const std::vector<NoteData>& notes);
  bool HasCoaching() const;
  void PracticeSection(const SectionResult& section);
  void CoachMapRow(engine::RectTransform& list, const Song* song, const std::vector<SectionResult>& sections,
                   const CoachSelection& first, double duration);
  void CoachSectionRow(engine::RectTransform& list, const SectionResult& section);

  // ---- Calibration (run/Calibration.cpp) ----
  engine::Button* smartCalibrationButton = nullptr;
  // The one way the offset changes: ±0.3 s, whole milliseconds (ties to even), into the profile's
  // float and the clock; SetOffset also saves and says whether the save held.
  void UseOffset(double seconds);
  bool SetOffset(double seconds);
  static std::string OffsetLabel(double offset);
  void StartGuidedCalibration();
  void Calibration();
  void AdjustCalibration(double delta);
  bool CanApplyCalibration() const;
  std::string CalibrationActionLabel() const;
  void ApplyCalibration();
  double SmartCalibrationOffset() const;
  bool CanApplySmartCalibration() const;
  std::string SmartCalibrationLabel() const;
  void BuildSmartCalibration(engine::RectTransform& body);
  void ApplySmartCalibration();
  std::string TimingSummary() const;

  // ---- Results as far as the shell needs it (results/ResultPages.cpp) ----
  void ApplyBackstage();
  void CloseConcertPoster();
  void CloseWeekly();
  void CloseWallet();
  void CloseBackstage();
  void ChapterScreen();
  void ChapterDetail(int chapter);
  // The live season ring and tier pill on the navigation's progress button (results/ProgressTabBadge.cpp).
  void AddSeasonNavBadge(engine::RectTransform& tab);
  TikoSeasonNavBadge* seasonNavBadge = nullptr;
  engine::Text* seasonNavText = nullptr;

  // ---- Settings, graphics and help pages (shell/SettingsPages.cpp, shell/HelpPages.cpp) ----
  void BuildStudioSettings();
  void BuildUpdateSettings(engine::RectTransform& list);
  engine::RectTransform* StudioCard(engine::RectTransform& list, const std::string& name, const std::string& number,
                                    float height);
  engine::RectTransform* StudioLine(engine::RectTransform& card, const std::string& name, float top, float height);
  engine::Text* StudioLabel(engine::RectTransform& row, const std::string& text, float width);
  std::vector<engine::Button*> StudioChoices(engine::RectTransform& row, const std::string& name,
                                             const std::vector<std::string>& labels, int selected,
                                             const std::function<void(int)>& choose);
  void StudioToggle(engine::RectTransform& row, const std::string& name, bool initial,
                    const std::function<void(bool)>& changed);
  void StudioSlider(engine::RectTransform& row, const std::string& name, float initial,
                    std::function<void(float)> changed);
  void BuildSoundCard(engine::RectTransform& list);
  void BuildStageSoundCard(engine::RectTransform& list);
  void BuildFeelCard(engine::RectTransform& list);
  void BuildGraphicsCard(engine::RectTransform& list);
  void BuildBrandingCard(engine::RectTransform& list);
  void BuildSaveCard(engine::RectTransform& list);
  void BuildStudioLinks(engine::RectTransform& list);
  // A choice row whose pick writes through apply(index) and saves; a failed save re-applies and
  // re-marks the choice that held before.
  void SettingChoices(engine::RectTransform& row, const std::string& name, const std::vector<std::string>& labels,
                      int selected, std::function<void(int)> apply);
  void SettingToggle(engine::RectTransform& row, const std::string& name, bool initial,
                     std::function<void(bool)> apply);
  void StepOffset(double delta);
  // The stage design strip: one button per open design, the current one lit.
  void StudioThemes(engine::RectTransform& row);
  void PaintStudioThemes(engine::RectTransform& cards);
  std::string OffsetLabel() const;
  void TogglePreview();
  void ChangeOffset(double delta);
  static float StepVolume(float value);
  // Saves a settings change; a failed save logs, runs restore (the value before the change back
  // into the field, its service and its control) and shows the failure in "Settings status".
  bool CommitSetting(const std::function<void()>& restore);
  void ShowSettingsMessage();
  std::string settingsMessage;
  // Set by a control's change action when its save failed: the choice (a toggle: 0 off, 1 on)
  // the control shows again instead of the one pressed.
  std::optional<int> keptChoice;
  void Setting(engine::RectTransform& list, const std::string& title, const std::string& value,
               std::function<void()> action);
  void GraphicsSettings();
  void OpenHelp(const std::string& origin);
  void HowToPlay();
  void CloseHelp();
  void CloseAppUpdate();
  // (shell/UpdateNotice.cpp)
  void BuildHomeUpdateButton();
  void UpdateAppNoticeVisibility();
  std::string UpdateCaption() const;
  void RefreshUpdateUI();
  void ShowAppUpdate();
  engine::Button* homeUpdateButton = nullptr;
  engine::Text* updateNoticeTitle = nullptr;
  engine::Text* updateNoticeStatus = nullptr;
  engine::Button* updateNoticeAction = nullptr;
  // The settings page's status line: a page change destroys it while update checks go on.
  engine::Ref<engine::Text> updateSettingsStatus;
  std::int32_t updateLayoutWidth = 0, updateLayoutHeight = 0;

  // ---- Interface builders: text, panels and buttons (ui/Builders.cpp) ----
  static void Anchor(engine::RectTransform& rect, float minX, float minY, float maxX, float maxY);
  static void Anchor(engine::RectTransform& rect, engine::Vector2 min, engine::Vector2 max);
  engine::Text* Label(const std::string& value, engine::RectTransform& parent, int size);
  engine::Text* Copy(const std::string& text, engine::RectTransform& parent, int size, float x, float y, float w,
                     float h, bool strong, engine::TextAnchor align);
  static engine::Text* Fixed(engine::Text* text);
  engine::RectTransform* Panel(const std::string& name, engine::RectTransform& parent, engine::Color color);
  engine::RectTransform* FixedPanel(const std::string& name, engine::RectTransform& parent, engine::Color color,
                                    float x, float y, float w, float h);
  engine::RectTransform* Row(engine::RectTransform& parent, const std::string& name, float height);
  engine::RectTransform* ArenaCalmRow(engine::RectTransform& list, const std::string& name, float height);
  engine::Button* Button(const std::string& value, engine::RectTransform& parent, std::function<void()> action);
  engine::Button* ActionButton(const std::string& text, engine::RectTransform& parent, std::function<void()> action,
                               float x, float y, float w, float h, bool primary);
  engine::Button* IconButton(const std::string& name, const std::string& glyph, engine::RectTransform& parent,
                             std::function<void()> action, float x, float y, float w, float h);
  TikoGlyph* Glyph(const std::string& symbol, engine::RectTransform& parent, engine::Color color, float x, float y,
                   float w, float h);
  engine::InputField* PlainInput(engine::RectTransform& parent, const std::string& name, const std::string& value,
                                 const std::string& hint, int limit, float x, float y, float w, float h);
  void Outline(engine::RectTransform& target, engine::Color color, float width, float radius);
  void PageCard(engine::RectTransform& content, bool nav);
  static std::string Duration(double seconds);
  static engine::RectTransform* NamedRect(engine::RectTransform& body, const std::string& name);
  // The shared rounded panel picture (made on first use).
  const std::shared_ptr<engine::Sprite>& RoundedPanel();
  static std::shared_ptr<engine::Sprite> MakeRoundedPanel();

  // ---- Menu clicks (page shell) ----
  void MenuClick(engine::Button& b);
  float MenuClickGain() const;
  // The click sound a button makes: "back", "primary" or "tap".
  std::string ClickSound(engine::Button& b) const;

  // ---- Interface builders: surfaces, badges and scrollers (ui/Surfaces.cpp) ----
  void FinishPanel(engine::RectTransform& parent, bool primary);
  static void DressMenuSurface(engine::RectTransform& surface, bool focal);
  void FlatSketchSurface(engine::RectTransform& surface, engine::Color fill);
  engine::Text* MenuKicker(const std::string& text, engine::RectTransform& parent, float x, float y, float w, float h);
  void ProgressHeading(engine::RectTransform& list, const std::string& title, const std::string& subtitle);
  engine::Text* CurrencyBadge(engine::RectTransform& body, float x, float y, float w);
  engine::RawImage* CoverArt(engine::RectTransform& parent, const Song& song, float x, float y, float w, float h);
  void AddBackdrop(engine::RectTransform& parent, const Song* song, float alpha);
  engine::RectTransform* Scroller(engine::RectTransform& parent, float bottom, float top);
  engine::Text* currencyHeader = nullptr;
  engine::Ref<engine::RawImage> menuAnchorCover;
  bool reducedEffects() const;

  // ---- Catalog refresh and saved catalog (library/CatalogRefresh.cpp, library/CatalogScreen.cpp) ----
  std::optional<SongFeed> savedFeed;
  std::string latestVersion;
  std::string updateUrl;
  std::int32_t feedRevision = 0;
  bool catalogBusy = false;
  engine::Text* catalogStatus = nullptr;
  engine::Button* refreshCatalogButton = nullptr;
  // The feed request's total limit; tests lower it.
  double feedTimeoutSeconds = 15;
  std::string FeedPath() const;
  // The game's web server as the settings name it.
  static GameServer ConfiguredServer();
  void AutoCatalogCheck();
  bool HasAppUpdate() const;
  std::optional<Song> PendingSongUpdate();
  bool ShouldUpdateAutomatically(const Song& song);
  void CatalogScreen();
  // A button's caption at another font size than the builders give it.
  static void CaptionSize(engine::Button& button, int size);
  // No run plays or prepares, the package store is idle and no manual download is pending.
  bool QuietMoment() const;
  // The feed's text, or the error the page shows.
  engine::Routine FetchFeed(std::string address, std::optional<std::string>& response, std::string& error);
  // Combines, saves and swaps in a fetched feed; false with the error when the feed is refused.
  bool ApplyFeed(const std::string& response, bool& changed, std::string& error);
  engine::Routine UpdatePackagesInBackground(bool& installed, std::string& error);
  engine::Routine RebuildCollectionWhenIdle();

  // ---- Installed songs and playable variants (library/InstalledSongs.cpp) ----
  std::shared_ptr<engine::AudioClip> downloadedBacking, downloadedDrums;
  std::optional<std::string> downloadedId, downloadedRevision;
  std::string InstalledPath() const;
  void SaveInstalledSongs();
  void InstalledSong(Song song);
  Song PlayableSong(const Song& song) const;
  static bool SameAudio(const std::optional<Song>& a, const std::optional<Song>& b);
  Song AudioSong(const Song& song) const;
  engine::Routine LoadDownloadedAudio(Song song, bool failurePage = true);
  void ClearDownloadedAudio();

  // ---- Offline storage (library/StorageScreen.cpp) ----
  std::string PackageRoot() const;
  std::int64_t OfflineBytes(const Song& song) const;
  static std::string Megabytes(std::int64_t bytes);
  void StorageScreen();
  void StorageRow(engine::RectTransform& list, const Song& song);
  void ConfirmRemoveSong(const Song& song);
  void RemoveOfflineSong(const Song& song);

  // ---- Song artwork (library/Artwork.cpp) ----
  // A cover scaled to 512 x 512 RGB, rows bottom first as a texture keeps them.
  struct CoverPixels {
    int side = 0;
    std::vector<std::uint8_t> rows;  // RGB, bottom row first
  };
  // Web ids whose cover download failed, with the real time of the failure.
  std::map<std::string, double> coverFailedAt;
  std::shared_ptr<engine::Texture2D> SongArtwork(const Song& song);
  void BindSongArtwork(engine::RawImage& image, const Song& song);
  static bool ArtworkOwns(const engine::RawImage& image, const std::string& song);
  engine::Routine LoadSongArtwork(engine::Ref<engine::RawImage> target, Song song);
  // Refuses a cover declaring over 4096 pixels on a side undecoded, then decodes and scales it to
  // side x side; raises InvalidData. Runs on a worker.
  static CoverPixels ScaleCover(const std::vector<std::uint8_t>& bytes, int side = 512);
  static std::shared_ptr<engine::Texture2D> CoverTexture(const CoverPixels& cover);
  std::optional<std::string> CoverResource(const Song& song) const;
  std::string CoverCachePath(const std::string& webId) const;
  bool CoverMayLoad(const Song& song) const;
  std::vector<std::uint8_t> ReadCachedCover(const std::string& path);
  engine::Routine DecodeCover(std::vector<std::uint8_t> bytes, std::optional<CoverPixels>& out, int side = 512);
  // The cover of a web id from the file cache (a file that does not decode is deleted), else from
  // the server, whose bytes then fill the cache; out stays empty when neither gives a picture.
  engine::Routine CachedOrFetchedCover(std::string webId, std::optional<CoverPixels>& out);
  // GETs a file of the game's server ("assets/covers/..."); out stays empty on any failure.
  engine::Routine DownloadCover(const std::string& path, std::vector<std::uint8_t>& out);
  void LandCover(const engine::Ref<engine::RawImage>& target, const Song& song,
                 std::shared_ptr<engine::Texture2D> texture);
  static void StoreCover(const std::string& path, const std::vector<std::uint8_t>& bytes);
  // (library/PreviewChoice.cpp)
  std::string PreviewResource(const Song& song) const;
  void PlaySongPreview(const Song& song);
  void PlaySelectedPreview();

  // ---- Song access, chapters and start requests (library/SongAccess.cpp, library/SongGate.cpp) ----
  // Open now; the first time the level and chapter conditions hold, the unlock is recorded and
  // saved (a failed save is warned, the song stays open in memory).
  bool SongOpen(const Song& song);
  static int SongChapter(const Song& song);
  static double ChapterThreshold(int chapter);
  int ChapterDone(int chapter) const;
  int ChapterGoals(int chapter) const;
  // The song to play next so that the target opens, as a catalog index, or -1.
  int ChapterGoalIndex(const Song& target);
  int AvailableDifficulty(const Song& song, int requested) const;
  int NextPlayableSongIndex();
  std::string HeroActionLabel(const Song& song);
  // Ready from installed files and with the catalog record's own stems.
  bool StartsAtOnce(const Song& song) const;
  int CatalogIndexOf(const std::string& id) const;
  void StartCatalogSong(int index);
  void RememberChoice();
  void StartSelected(bool training, bool calibration);
  void RequestSelectedStart(bool training, bool calibration);
  void SongGate(const Song& song);
  double GateProgress(const Song& song) const;
  std::string GateProgressText(const Song& song) const;
  void GateBadge(engine::RectTransform& cover);
  void GateRequirement(engine::RectTransform& page, const Song& song);
  void GateButton(const std::string& text, engine::RectTransform& page, std::function<void()> action, Box box,
                  int size);

  // ---- Chapter rules of the tour (results/ChapterTour.cpp) ----
  int ChapterCount() const { return ChapterCount(catalog); }
  bool ChapterProgressed(int chapter) const;
  std::string SongGoal(const Song& song) const;
  // ---- Tour pages (results/ChapterPages.cpp) ----
  static engine::Color BossTone(const ChapterMasteryRule& rule);
  bool ChapterCrowned(int chapter) const;
  std::string ChapterUnlockRange(int chapter) const;
  // The catalog indices of a chapter's songs by unlock level, ties in catalog order.
  std::vector<int> ChapterSongOrder(int chapter) const;
  static void ToneEdge(engine::RectTransform& row, engine::Color tone);
  engine::Text* TourCopy(const std::string& text, engine::RectTransform& parent, int size, Box box, bool strong,
                         engine::Color colour);
  void ChapterCard(engine::RectTransform& list, int k);
  std::string ChapterHint(int k) const;
  void ChapterShowRow(engine::RectTransform& list, int k);
  std::string ChapterSongStatus(const Song& song, int k, bool open) const;
  static std::string ChapterSongTarget(int k);
  int BestMedal(const Song& song) const;
  void ChapterSongRow(engine::RectTransform& list, int k, int index);
  engine::RawImage* ChapterSongCover(engine::RectTransform& row, const Song& song, bool open);
  void ChapterQuickStart(engine::RectTransform& row, const Song& song, int index, bool open, engine::Text* status,
                         int k);
  void BuildChapterMasteryBanner(engine::RectTransform& list, int chapter);
  void BossStageButton(engine::RectTransform& row, const ChapterMasteryRule& rule, int k);
  void ActivateBossStage(const std::string& id, int k);

  // ---- Downloads and download buttons (library/Downloads.cpp, library/PackageScreen.cpp) ----
  bool batchDownloading = false;
  bool batchCancelRequested = false;
  engine::Ref<engine::Text> batchStatus;
  engine::Ref<engine::Button> batchButton;
  double nextAccessUpdate = 0;
  std::vector<engine::Ref<TikoDownloadButton>> downloadButtons;
  engine::Ref<engine::Text> packageStatus;
  engine::Ref<engine::Button> packageButton;
  // The line under the home page's main button that a download outcome replaces.
  engine::Ref<engine::Text> homeGoalLine;
  // A download-then-start or the batch runs: the catalog refresh waits meanwhile.
  bool ManualDownloads() const;
  void CancelPendingLaunch();
  std::function<bool()> InstallMayActivate();
  engine::Routine InstallSong(const Song& song);
  engine::Routine DownloadAndStart(Song song, std::int32_t level, bool arcade, bool training, bool calibration,
                                   std::int32_t token);
  bool MissingOpenPackage(const Song& song);
  std::int32_t MissingOpenPackages();
  void DownloadAllOpen();
  bool BatchMustWait() const;
  engine::Routine DownloadOpenPackages();
  TikoDownloadButton* BindDownloadButton(engine::Button& button, const Song& song, bool hero);
  void UpdateAccessButton(TikoDownloadButton& bound);
  void UpdateAccessButtons();
  void UpdateBatchControls();
  void UpdatePackage();
  void PackageScreen();
  static std::string PackageSizeLine(const Song& song);
  // The staging folder of the song's revision holds downloaded bytes.
  bool StagedBytes(const Song& song) const;
  std::string PackageStatusText(const Song& song) const;
  std::string PackageButtonText(const Song& song) const;
  void PackageMainAction();
  void UpdatePackagePage();

  // ---- Result save and record keys (results/RecordKeys.cpp, results/ResultSave.cpp) ----
  std::optional<TikoRun> lastRun;
  bool resultSaveGig = false, savingResult = false;
  std::int32_t saveOldRank = 0;
  bool saveHadFull = false, saveHadNormal = false, saveHadHard = false, saveHadExtreme = false, saveHadChapter = false;
  bool rankImproved = false, chapterJustOpened = false;
  std::int32_t newlyClaimedChapterStage = 0, newlyClaimedChapterBoss = 0;
  bool openedFullSong = false, openedNormal = false, openedHard = false, openedExtreme = false;
  std::vector<Song> gigSongs;
  bool customGigActive = false;
  std::int32_t customGigChapter = 0;
  // Songs and levels whose chart could not be read for a record key (warned once each).
  std::set<std::string> unreadableKeyCharts;
  std::string ScoreKey(const std::string& songId, int level);
  std::string ScoreKey(const std::string& songId, int level, bool arcade);
  // Empties the record-key cache: after a package install or removal, an accepted catalog and a
  // restored save, so every key follows the charts installed now.
  void ClearScoreKeys();
  void SaveCompletedResult();
  void StartResultSave(bool gig, std::int32_t oldRank, bool hadFull, bool hadNormal, bool hadHard, bool hadChapter);
  void ResultSaveScreen(bool discard);
  std::optional<Song> ResultSong() const;
  void ResultDetail();

  // ---- Result page (results/ResultPage.cpp) ----
  bool resultSeen = false, newBest = false;
  std::int32_t previousXp = 0;
  TikoRewardMotion* rewardMotion = nullptr;
  void ResultScreen();
  engine::RectTransform* ResultSurface(const std::string& name, engine::RectTransform& parent, float x, float y,
                                       float w, float h);
  void ResultRule(engine::RectTransform& parent, float x, float y, float w);
  std::string ResultHeadline() const;
  std::string PersonalResultInsight() const;
  std::string ResultFocusLine() const;
  // The result page's neighbours: the failed run's page, the competition entry, the coaching
  // detail, the leaderboard and the weekly page.
  void FailedResultScreen();
  void QueueCompetition();
  void CoachDetail();
  void PlayerLeaderboard(bool fromResult, bool daily);
  void OpenWeekly();
  std::string SeasonResultLine() const;
  std::string PracticeInsight() const;
  std::string PracticeReceipt() const;
  std::string CalibrationAdvice() const;
  std::string FocusDetail(const Song& song) const;

  // ---- Result page sections (results/ResultSections.cpp) ----
  engine::RectTransform* BuildResultMedalCeremony(engine::RectTransform& body, const Song* song, const TikoRun* run,
                                                  bool smartShown);
  engine::RectTransform* BuildResultTimingWaveform(engine::RectTransform& body, const Song* song, const TikoRun* run,
                                                   const std::optional<WeakPassage>& weak, bool smartShown);
  engine::RectTransform* BuildResultGigSetlistBanner(engine::RectTransform& body, bool smartShown);
  void BuildResultNextStep(engine::RectTransform& body);
  void PlaceResultSections(engine::RectTransform& body, engine::RectTransform& record, const Song* song,
                           const TikoRun& run);
  // Practises the span of a tap on the result's timing map at song time `time` (seconds).
  void PractiseResultSeek(const std::optional<WeakPassage>& weak, double duration, double time);
  std::int32_t ChapterSongCount(std::int32_t chapter) const;
  std::int32_t ChapterGoldDone(std::int32_t chapter) const;

  // ---- Artist challenge (results/ArtistChallenge.cpp) ----
  struct ArtistRow {
    std::string name;
    std::int32_t score = 0;
    bool artist = false;
  };
  const ArtistMark* ArtistMarkFor(const Song& song);
  std::string ArtistCaption(const Song& song);
  void ArtistLeaderboard(bool fromResult);
  // The five rows of the artist page, highest first (ties keep the artist above the record).
  static std::vector<ArtistRow> ArtistRows(const ArtistMark& mark, std::int32_t best);

  // ---- Share card and preview (results/ResultShare.cpp) ----
  std::shared_ptr<engine::Texture2D> concertPosterTexture;
  engine::Button* BuildResultShare(engine::RectTransform& body, const Song* song, TikoRun& run);
  // The mode line of a result as the share picture names it.
  std::string ShareModeText(const Song* song, const TikoRun& run) const;
  bool ShowPreparedShareCard();
  void OpenConcertPoster(const Song* song, const TikoRun* run);
  // The in-game poster of a result (results/ConcertPoster.cpp).
  void BuildConcertPoster(const Song* song, const TikoRun& run);
  engine::RectTransform* PosterScorePlate(engine::RectTransform& card, const TikoRun& run);
  void PosterBreakdown(engine::RectTransform& card, const TikoRun& run, engine::Color accent);
  void PosterAwardStage(engine::RectTransform& card, int rank, engine::Color accent);
  static std::string PosterSealText(bool training, int rank);

  // ---- Result buttons and focus caption (run/ResultButtons.cpp) ----
  void QuietResultButton(engine::Button& button, int size);
  std::string ResultFocusCaption() const;

  // ---- Medals and rank badges (results/RankBadges.cpp) ----
  engine::RectTransform* RankBadge(engine::RectTransform& parent, int rank, float x, float y, float w, float h);
  static std::string ShortRankTag(int rank);
  static std::string ShortRankCode(int rank);
  void BuildModeOverview(engine::RectTransform& list);

  // ---- Results and progression (results/) ----
  void ProgressScreen();
  void OpenWallet();
  TikoVSeal* AddVSeal(engine::RectTransform& parent, float x, float y, float w, float h);
  void EnsureChapterMasterySettled();

  // ---- Wallet, spend confirmation and saving goal (results/Wallet*.cpp, results/SpendConfirmation.cpp) ----
  engine::Button* walletLoungeButton = nullptr;
  engine::Text* walletLoungeCaption = nullptr;
  void WalletScreen();
  bool WalletFromResult() const;
  // Asks before V are spent; runs confirmed once, only when the player confirms and the available V
  // still cover the cost. The action itself moves the V through the profile's rules.
  void ConfirmV(const std::string& title, const std::string& detail, std::int32_t cost,
                std::function<void()> confirmed);
  void CloseSpendConfirmation();
  void SaveWish(const std::string& key);
  void OpenWishPreview();
  std::string WishCaption() const;
  void BuildLoungeWalletCard(engine::RectTransform& body);
  void BuildLoungeWalletReceipt(engine::RectTransform& list);
  void BuildWalletBalance(engine::RectTransform& body);
  void BuildWalletWish(engine::RectTransform& body);
  void BuildWalletCredit(engine::RectTransform& list);
  void BuildWalletCreditRows(engine::RectTransform& list, const TikoRun& run);
  void BuildNoWalletCredit(engine::RectTransform& list);
  void BuildWalletChances(engine::RectTransform& list);
  const TikoRun* WalletCreditRun() const;
  // ---- Backstage studio (results/Backstage*.cpp) ----
  bool studioTest = false;
  std::shared_ptr<engine::Sprite> studioDisc;
  engine::Text* studioTitle = nullptr;
  engine::Text* studioNotice = nullptr;
  engine::Button* studioWish = nullptr;
  void OpenBackstage();
  void OpenStageSettings();
  void BackstageScreen();
  bool BackstageOpen() const;
  bool BackstageFromResult() const;
  void SwitchStudioCategory(std::int32_t tab);
  void PreviewBackstage(const BackstageItem& item);
  // Runs a purchase or equip of the profile (saving on) and reports it in the notice line; a failed
  // save has changed nothing, and the page is rebuilt from the profile either way.
  void BackstageAction(const std::function<bool()>& action, const std::string& success);
  bool Equipped(const BackstageItem& item) const;
  void RefreshStudioWish();
  void BuildSkinsNavigation(engine::RectTransform& body);
  void BuildStudioWindow(engine::RectTransform& body);
  void BuildStudioTabs(engine::RectTransform& body);
  void BuildStudioList(engine::RectTransform& list);
  void BuildStyleRows(engine::RectTransform& list, const std::string& group);
  void BuildStyleRow(engine::RectTransform& list, const BackstageItem& item);
  void StyleRowAction(const BackstageItem& item);
  void BuildEncoreRows(engine::RectTransform& list);
  void BuildVipRow(engine::RectTransform& list, const Song& song, const std::string& step, const std::string& name);
  std::string StudioTitleText() const;
  const std::shared_ptr<engine::Sprite>& StudioDisc();
  static std::shared_ptr<engine::Sprite> MakeStudioDisc();
  // (results/BackstageStages.cpp)
  std::vector<const StageTheme*> OpenStageThemes() const;
  void PreviewStageTheme(const StageTheme* theme);
  void ChooseStageTheme(const std::string& id, bool endPreview);
  void BuildStageRewards(engine::RectTransform& list);
  void BuildStageQuickPick(engine::RectTransform& list);
  void BuildBossStageRow(engine::RectTransform& list, const ChapterMasteryRule& rule);
  void BuildLevelRewardRow(engine::RectTransform& list, std::int32_t level);
  void StageRewardsScreen();
  static std::string StyleDetail(const BackstageItem& item);
  // (results/BackstageShop.cpp)
  std::string roomPreview;
  TikoTurntablePreview* roomStudioPreview = nullptr;
  void BuildRoomShop(engine::RectTransform& list);
  void BuildWeeklyOffer(engine::RectTransform& list);
  void BuildRoomRow(engine::RectTransform& list, const ListeningRoom& room);
  void PreviewRoom(const std::string& id);
  void RoomAction(const ListeningRoom& room);
  void BuildRoomStudioPreview(engine::RectTransform& frame);
  TikoTurntablePreview* RoomPicture(engine::RectTransform& frame, const std::string& name, const std::string& room,
                                    float aspect, int width, int height);
  // The live window (results/StudioLiveWindow.cpp): the real stage plays a seven-second demo by
  // itself, seen through the studio's own camera into a texture the page shows, while the main
  // camera's mask hides the stage. Camera and texture are made once and kept.
  static constexpr double StudioDemoSeconds = 7;
  engine::Camera* studioCamera = nullptr;
  std::shared_ptr<engine::RenderTexture> studioTexture;
  std::unique_ptr<RhythmSession> studioSession;
  double studioStarted = 0;
  bool studioHapticPreview = false;
  bool studioKeepDemo = false;  // a style preview rebuilds the page around the running demo
  std::uint32_t studioMainMask = 0;
  bool studioMainMasked = false;
  engine::Button* studioFeedback = nullptr;
  static const ChartData& StudioDemoChart();
  // What the demo shows and vibrates for one of its judgements; nothing for a judgement that is
  // neither a hit nor an accepted head.
  struct StudioStrike {
    int lane = 0;
    bool completedHold = false;
    int direction = 0;
    int pattern = 2;
  };
  static std::optional<StudioStrike> StudioStrikeOf(const RhythmSession& demo, const Judgement& judgement);
  void StartStudioTest();
  void PlayStudioFeedback();
  void UpdateStudioPreview();
  void RestoreStudioMask();
  void HideStageFromMainCamera();
  void EnsureStudioCamera();
  void PlayStudioDemo(double songTime);
  void StudioJudged(const Judgement& judgement);
  void BuildStudioFeedback(engine::RectTransform& body);
  // The square miniature of a style item, or the "miss" card without one (results/StyleMiniatures.cpp).
  TikoStylePortrait* StylePortrait(engine::RectTransform& parent, const BackstageItem* item, float x, float y, float w,
                                   float h, const std::string& name = "Material miniature");
  // ---- Progress page, records and history (results/Progress*.cpp) ----
  static std::string LockedSongContext(const Song& song);
  std::string SongCardRecord(const Song& song, std::string& context);
  std::string HistoryTitle(const TikoRun& run) const;
  void HistoryRow(engine::RectTransform& list, const TikoRun& run);
  void ProgressHistory();
  // part / whole clamped to 0..1; 0 for a whole that is not positive.
  static double ShareOf(double part, double whole);
  int ShownProgressTab() const;
  void FillBar(engine::RectTransform& parent, const std::string& track, const std::string& fill,
               engine::Color trackColour, float x, float y, float w, float h, double fraction);
  engine::RectTransform* BuildLevelCard(engine::RectTransform& body);
  std::vector<engine::RectTransform*> BuildProgressTabs(engine::RectTransform& body);
  int ProgressGoalIndex();
  void BuildNextGoalRow(engine::RectTransform& list, int index);
  void BuildClarityProgressOverview(engine::RectTransform& list);
  void BuildTourCard(engine::RectTransform& list, const ChapterMasteryRule& rule);
  void BuildClarityProgressTour(engine::RectTransform& list);
  void BuildEarnedRoutes(engine::RectTransform& list);
  void BuildMasteryRow(engine::RectTransform& list, int index);
  void BuildClarityProgressRecords(engine::RectTransform& list);
  void BuildCareerSummary();
  void PrepareProgressLayout(engine::RectTransform& body, engine::RectTransform& card, engine::RectTransform& list,
                             const std::vector<engine::RectTransform*>& tabs);
  bool ChapterOpen(int chapter) const;
  void BuildSeasonTab(engine::RectTransform& list);
  // ---- Trophy and streak pages (results/TrophyPages.cpp) ----
  struct CareerCounts {
    int mastered = 0, diamonds = 0;
  };
  CareerCounts CountCareer() const;
  void TrophyScreen();
  void BuildTrophyVitrine(engine::RectTransform& body);
  void BuildCareerFigures(engine::RectTransform& vitrine);
  void AchievementRow(engine::RectTransform& list, const TikoAchievement& achievement);
  void ChapterCrownRow(engine::RectTransform& list, const ChapterMasteryRule& rule);
  void StreakScreen();
  // Rescues today's broken streak (saved as one transaction) and reports it on the page.
  void RescueStreak();
  // ---- Weekly page and season tab (results/WeeklyScreen.cpp, results/SeasonTab.cpp) ----
  void WeeklyScreen();
  std::string WeeklyEndText() const;
  void WeeklyGoalRow(engine::RectTransform& list, int goal);
  void StartWeeklySuggestion(int goal);
  static int SeasonPointsInTier(int points);
  void BuildSeasonCard(engine::RectTransform& list, const TikoSeasonProgress& progress, const DateTime& now);
  void SeasonWeekTask(engine::RectTransform& card, int task, const std::string& label, bool done,
                      const std::string& status, double fill, int points);
  void BuildSeasonWeek(engine::RectTransform& list);
  void BuildSeasonExplained(engine::RectTransform& list);
  void SeasonTierRow(engine::RectTransform& list, const TikoSeasonProgress& progress, int k);

  // ---- HUD builders (run/HudBuilders.cpp) ----
  void BuildHitFeedback();
  void JourneyHud();
  void BuildArtistPace();
  void BuildRewindHud();
  void BuildStageLyrics();
  void BuildStageMoments();
  void BuildCompactHud();
  void LayoutCompactHud();

  // ---- Run HUD: score, journey, pace and reach (run/HudScore.cpp, run/HudReach.cpp) ----
  engine::Text *hudSongText = nullptr, *comboText = nullptr, *comboCaption = nullptr, *accuracyText = nullptr,
               *courseText = nullptr, *paceText = nullptr, *artistPace = nullptr;
  engine::RectTransform* songProgress = nullptr;
  engine::RectTransform* artistPaceFill = nullptr;
  engine::RectTransform* hudVeil = nullptr;
  std::shared_ptr<engine::Sprite> hudFade;
  float nextArtistUpdate = 0;
  // The artist's mark of this run's chart, looked up once per run (the look-up builds keys).
  const ArtistMark* runArtistMark = nullptr;
  bool runArtistMarkRead = false;
  double runReachBefore = 0;
  bool reachAnnounced = false;
  std::int32_t sectionMissesAtStart = 0;
  // Kept so the per-judgement texts reuse their storage.
  std::string paceLine, scoreLine, accuracyLine;
  const std::shared_ptr<engine::Sprite>& VerticalFade();
  void UpdateJourney();
  void UpdateStageLyrics();
  void UpdateArtistPace();
  bool ShowBountyPace();
  void BuildSectionMarkers();
  const ArtistMark* ArtistMarkFor();
  void UpdatePace(int judged);
  void AnnounceMedals();
  std::string ReachKey() const;
  bool ReachCounts() const;
  void BeginReach();
  void UpdateReach(double now);
  void RecordReach(double time);
  std::int32_t ReachPercent(double time) const;
  bool ReachIsNewBest(double time) const;

  // ---- Run HUD: hit feedback (run/HudFeedback.cpp) ----
  engine::RectTransform* centralFeedbackRoot = nullptr;
  engine::CanvasGroup* centralBadge = nullptr;
  engine::RectTransform* centralFrame = nullptr;
  engine::Text* centralFeedback = nullptr;
  float centralFeedbackLife = 0;
  bool centralFeedbackHit = false;
  engine::CanvasGroup* timingAlpha = nullptr;
  engine::RectTransform* timingDot = nullptr;
  engine::RectTransform* timingRuler = nullptr;
  std::int32_t timingHistoryCount = 0;
  TikoHudRing* flowRing = nullptr;
  engine::Text *flowLabel = nullptr, *overdriveLabel = nullptr, *flawlessLabel = nullptr;
  TikoFlawlessCrown* flawlessCrown = nullptr;
  float shownFlow = 0;
  bool shownInFlow = false;
  std::int32_t feedbackWidth = 0, feedbackHeight = 0;
  std::string feedbackLine;
  void ShowHitFeedback(const Judgement& j);
  void UpdateHitFeedback();
  void ResetHitFeedback();
  void CheckLiveChorusTransition();
  static std::string ShortSection(const SongSection& s);
  bool FlawlessVisible() const;
  void MoveTimingRuler(double error);
  void UpdateFlowDisplay(float dt);

  // ---- Run HUD: notices, milestones and cues (run/HudNotices.cpp) ----
  engine::RectTransform* noticeCapsule = nullptr;
  engine::CanvasGroup* noticeCapsuleFade = nullptr;
  engine::Text* sectionNotice = nullptr;
  float noticeLife = 0, noticeDuration = 0, comboPulse = 0, sectionLife = 0, comboRingLife = 0, noticeWidth = -1;
  std::int32_t highestMilestone = 0, lastMilestoneCombo = 0, comboMomentEvents = 0;
  void ShowHudNotice(const std::string& text, float duration);
  void UpdateHudNotices();
  void ResetHudNotices();
  void UpdateSectionNotice();
  void PlayLiveStageCue(const std::string& cue, float scale);
  void CheckComboMilestone();
  void PresentComboMilestone(std::int32_t milestone);
  void CelebrateCleanSection(std::int32_t section, std::int32_t bonus, bool hook);
  void ResetComboMoment();
  float ComboRingPulse() const;
  void UpdateNoticeLine(float dt);
  void SuppressComboNotices();
  void HideCapsule();

  // ---- Run HUD: the compact card (run/HudCompact.cpp) ----
  TikoHudGlass* hudGlass = nullptr;
  engine::RectTransform* musicalFlow = nullptr;
  engine::RectTransform *quietStash = nullptr, *quietShade = nullptr;
  bool quietLayout = false, quietPlaced = false;
  std::shared_ptr<engine::Sprite> softBand;
  static void HudMove(engine::RectTransform* rect, engine::RectTransform& parent);
  static void HudFit(engine::Text* text, int min, int max);
  static void HudPlace(engine::RectTransform* rect, float x0, float y0, float x1, float y1);
  const std::shared_ptr<engine::Sprite>& SoftBand();
  bool QuietHud() const;
  engine::RectTransform* MedalBar() const;
  void ApplyQuietParents(bool quiet);
  void LayoutQuietHud(float cardW, float cardH, float fullH, float margin, float hudH, float bottom);
  void LayoutFullHud(float cardW, float cardH, float margin, float bottom);

  // ---- Run HUD: the combo moment (run/HudComboMoment.cpp) ----
  engine::RectTransform* comboMomentRoot = nullptr;
  engine::CanvasGroup* comboMomentAlpha = nullptr;
  TikoComboDigits* comboMomentDigits = nullptr;
  engine::Text *comboMomentCaption = nullptr, *comboMomentDetail = nullptr;
  engine::Vector2 comboMomentBase{};
  std::vector<engine::Renderer*> receptorRenderers;
  void BuildComboMoments();
  void LayoutComboMoment();
  void UpdateComboMoment(float dt);
  float ReceptorsBottom();
  // The HUD's answer to one judgement and its per-frame step, called by the run driver.
  void HudJudged(const Judgement& j);
  void UpdateHud();

 protected:
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override { FinishPendingSaves(); }
  static void FinishPendingSaves();
  void OnApplicationFocus(bool focused) override;

 private:
  engine::Routine BootRoutine();
  bool lastStartWasInstant_ = false;
  tiko::Event<>::Token chordToken_ = 0;
  std::map<std::string, std::string> chartRevisions_;
};

}  // namespace tiko
