#pragma once
// The whole saved state of the player in one record, and the rules that read and change it.
//
// The stored fields are public and listed once in Fields; their order is the key order of the file.
// The rules are grouped by feature and defined in their own files: the file and its atomic save
// (TikoProfile.cpp), records, bests and song access (TikoProfileRecords.cpp), achievements and
// chapter rewards (TikoProfileAchievements.cpp).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/Files.h"
#include "core/online/CompetitionSubmission.h"
#include "profile/ArenaPending.h"
#include "profile/ArenaWalletEntry.h"
#include "profile/TikoCatalogState.h"
#include "profile/TikoModeSummary.h"
#include "profile/TikoReach.h"
#include "profile/TikoRecord.h"
#include "profile/TikoRun.h"
#include "profile/TikoSeasonProgress.h"
#include "profile/TikoWeeklyProgress.h"

namespace tiko {

struct ArenaReceipt;
struct ArenaSubmission;
struct BackstageItem;
struct CompetitionReceipt;
class Clock;
class DateTime;
class LiveLoungeSession;

class TikoProfile {
 public:
  static constexpr std::string_view FileName = "tiko-mirel-progress.json";
  // Always open; the first chapter counts how many of them are cleared.
  static constexpr std::array<std::string_view, 3> StarterSongs = {"ketra-lom", "vind-rost", "samo-tirel-eng"};

  // A new profile with the defaults below, kept in dataFolder. Writes nothing. Profiles that share
  // a catalog state (a restored profile and the one it replaces) see the same catalog; without one
  // the profile gets its own.
  explicit TikoProfile(std::string dataFolder, std::shared_ptr<TikoCatalogState> catalog = nullptr);

  // ---- Stored fields, in key order ----
  std::string arenaAlias = "Flow-Artist";
  std::string arenaClient;
  std::string arenaToken;
  ArenaPending arenaPending;
  std::vector<ArenaWalletEntry> arenaHistory;
  std::vector<std::string> unlockedCosmetics;
  std::vector<std::string> encoreSongs;
  std::vector<std::string> vipStages;
  std::vector<std::string> achievements;
  std::vector<std::string> playedSongs;
  std::string equippedNoteSkin = "classic";
  std::string equippedPadSkin = "studio";
  std::string equippedHitEffect = "breath";
  std::string equippedStageTheme = "amber";
  std::string equippedCardFrame = "gold";
  std::string equippedFinish = "vinyl";
  std::int32_t streakDays = 0;
  std::string lastPlayedDay;
  std::string rescueDay;
  std::int32_t rescuePreviousDays = 0;
  std::int32_t maxPerfectPlus = 0;
  std::int32_t completedGigs = 0;
  std::vector<CompetitionSubmission> competitionPending;
  std::vector<std::string> stageWishes;
  std::vector<std::string> customSetlist;
  std::string equippedRoom = "studio";
  std::vector<std::string> unlockedRooms;
  std::int32_t statsConsent = 0;
  std::int32_t version = 15;
  bool stageLyrics = true;
  bool autoUpdateDownload = true;
  std::string branding = "zelm";
  std::int32_t vBalance = 30;
  bool freeRun = false;
  std::string stageTheme = "amber";
  bool arcadeMode = true;
  std::vector<std::string> openedSongs;
  std::vector<TikoRecord> records;
  std::vector<TikoRun> runs;
  std::vector<std::string> favourites;
  std::vector<std::string> rewards;
  std::int32_t xp = 0;
  bool legacyDifficulties = false;
  bool previews = true;
  bool reducedEffects = false;
  bool tutorialSeen = false;
  bool seenSlides = false;
  bool seenSmall = false;
  float previewVolume = 0.65f;
  float cueVolume = 0.65f;
  std::int32_t menuClicks = 0;
  std::string selectedSong = "ketra-lom";
  std::int32_t selectedDifficulty = 0;
  bool haptics = true;
  bool hitAccents = false;
  float hitPunch = 0.65f;
  std::int32_t hapticStyle = 1;
  std::int32_t graphicsQuality = 0;
  bool limitTo60 = false;
  bool showPerformance = false;
  float approach = 1.75f;
  float volume = 1;
  float offset = 0;
  std::vector<TikoReach> reaches;
  TikoSeasonProgress seasonPass;
  std::int64_t loungeNextWalletUtc = 0;
  std::int64_t loungeLastCreditUtc = 0;
  std::int32_t loungeLastCredit = 0;
  std::int32_t loungeLastBonus = 0;
  std::int32_t loungeBalanceBefore = 0;
  std::string loungeReviveVoucher;
  std::string loungeLastOrigin;
  std::string vWish;
  TikoWeeklyProgress weekly;

  template <class F>
  void Fields(F& f) {
    f("arenaAlias", arenaAlias);
    f("arenaClient", arenaClient);
    f("arenaToken", arenaToken);
    f("arenaPending", arenaPending);
    f("arenaHistory", arenaHistory);
    f("unlockedCosmetics", unlockedCosmetics);
    f("encoreSongs", encoreSongs);
    f("vipStages", vipStages);
    f("achievements", achievements);
    f("playedSongs", playedSongs);
    f("equippedNoteSkin", equippedNoteSkin);
    f("equippedPadSkin", equippedPadSkin);
    f("equippedHitEffect", equippedHitEffect);
    f("equippedStageTheme", equippedStageTheme);
    f("equippedCardFrame", equippedCardFrame);
    f("equippedFinish", equippedFinish);
    f("streakDays", streakDays);
    f("lastPlayedDay", lastPlayedDay);
    f("rescueDay", rescueDay);
    f("rescuePreviousDays", rescuePreviousDays);
    f("maxPerfectPlus", maxPerfectPlus);
    f("completedGigs", completedGigs);
    f("competitionPending", competitionPending);
    f("stageWishes", stageWishes);
    f("customSetlist", customSetlist);
    f("equippedRoom", equippedRoom);
    f("unlockedRooms", unlockedRooms);
    f("statsConsent", statsConsent);
    f("version", version);
    f("stageLyrics", stageLyrics);
    f("autoUpdateDownload", autoUpdateDownload);
    f("branding", branding);
    f("vBalance", vBalance);
    f("freeRun", freeRun);
    f("stageTheme", stageTheme);
    f("arcadeMode", arcadeMode);
    f("openedSongs", openedSongs);
    f("records", records);
    f("runs", runs);
    f("favourites", favourites);
    f("rewards", rewards);
    f("xp", xp);
    f("legacyDifficulties", legacyDifficulties);
    f("previews", previews);
    f("reducedEffects", reducedEffects);
    f("tutorialSeen", tutorialSeen);
    f("seenSlides", seenSlides);
    f("seenSmall", seenSmall);
    f("previewVolume", previewVolume);
    f("cueVolume", cueVolume);
    f("menuClicks", menuClicks);
    f("selectedSong", selectedSong);
    f("selectedDifficulty", selectedDifficulty);
    f("haptics", haptics);
    f("hitAccents", hitAccents);
    f("hitPunch", hitPunch);
    f("hapticStyle", hapticStyle);
    f("graphicsQuality", graphicsQuality);
    f("limitTo60", limitTo60);
    f("showPerformance", showPerformance);
    f("approach", approach);
    f("volume", volume);
    f("offset", offset);
    f("reaches", reaches);
    f("seasonPass", seasonPass);
    f("loungeNextWalletUtc", loungeNextWalletUtc);
    f("loungeLastCreditUtc", loungeLastCreditUtc);
    f("loungeLastCredit", loungeLastCredit);
    f("loungeLastBonus", loungeLastBonus);
    f("loungeBalanceBefore", loungeBalanceBefore);
    f("loungeReviveVoucher", loungeReviveVoucher);
    f("loungeLastOrigin", loungeLastOrigin);
    f("vWish", vWish);
    f("weekly", weekly);
  }

  // ---- The file ----
  const std::string& DataFolder() const noexcept { return folder_; }
  // The full path of the profile file.
  std::string PathName() const;
  // Writes the whole profile atomically as compact JSON: the new text goes to ".next", the current
  // file becomes ".previous" (a second name, no copy), and ".next" replaces the file in one rename.
  // Errors of the file system reach the caller; until the rename the file and its ".previous" copy
  // stay complete. When Save returns the new file is in place, so a crash of the app from then on
  // keeps it; its flush to the disk (against a power loss) finishes on a background thread, and a
  // failed flush is raised by the next Save or by FinishSaves.
  void Save();
  // Waits until every save so far is flushed to the disk; raises a failed flush that no later save
  // has raised. For the moments the app may lose power or be ended: going to the background, quitting.
  static void FinishSaves();
  // Tells the next save that the profile file on disk could not be read at load (the profile came
  // from a copy). That save keeps the unreadable file as ".unreadable" and leaves ".previous", the
  // good copy, as it is, instead of overwriting it with the unreadable file.
  void SetFileUnreadable(bool unreadable) noexcept { fileUnreadable_ = unreadable; }
  bool FileUnreadable() const noexcept { return fileUnreadable_; }
  // Tells the next save that the profile was read from ".next", the file of a save that was cut
  // off. That file may be the only good copy, so that save writes its new text under another
  // temporary name and leaves ".next" as it is until the new file is in place.
  void SetReadFromNext(bool fromNext) noexcept { readFromNext_ = fromNext; }
  // Keeps one copy of the file at path under path + suffix; an existing copy is never overwritten.
  // Never fails: errors are logged as warnings.
  static void KeepCopy(const std::string& path, std::string_view suffix);
  // Sees every step of each later save as it is reached (tests interrupt saves with it); the last
  // one, FolderSynced, on the flushing thread, possibly after Save has returned.
  void ObserveSaves(std::function<void(AtomicWriteStep)> observer) { saveObserver_ = std::move(observer); }

  // ---- Arena identity ----
  // A new device client id: one random GUID from the system's cryptographic generator, 32
  // lower-case hex digits.
  static std::string NewArenaClient();
  // A new bearer token: two such GUIDs joined, 64 lower-case hex digits. It is a secret: nothing
  // logs it.
  static std::string NewArenaToken();

  // ---- The once-ledger ----
  // Appends the key to `rewards` and answers true when it was new; false and no change otherwise.
  bool Mark(const std::string& key);
  // Whether the ledger holds the key.
  bool Marked(std::string_view key) const;
  // Whether some ledger key begins with the prefix.
  bool MarkedPrefix(std::string_view prefix) const;
  // Rebuilds the ledger index from `rewards`. Mark and Marked notice a list that was replaced whole
  // (read back from a file or a snapshot) by themselves; code that edits `rewards` in place calls this.
  void ReindexLedger() const;

  // ---- Catalog ----
  const std::shared_ptr<TikoCatalogState>& CatalogState() const noexcept { return catalog_; }
  void UseCatalog(const Catalog* catalog) { catalog_->UseCatalog(catalog); }
  void SetActiveTourSongs(const std::vector<Song>* songs) { catalog_->SetActiveTourSongs(songs); }
  bool CatalogSong(std::string_view id) const { return catalog_->CatalogSong(id); }
  const std::vector<Song>& ActiveTourSongs() const { return catalog_->ActiveTourSongs(); }
  // How many songs of the catalog the player has played.
  std::int32_t PlayedCatalogCount() const;

  // ---- Records and bests ----
  std::int32_t Level() const;
  double SongBest(std::string_view song, std::int32_t difficulty) const;
  std::int32_t SongMedal(std::string_view song, std::int32_t difficulty) const;
  bool Mastered(std::string_view song) const;
  double ChapterBest(std::string_view song) const;
  std::int32_t ChapterClears() const;
  bool FirstSteps() const noexcept { return records.empty(); }
  // The stored record of exactly this key, or none.
  TikoRecord* ExactBest(std::string_view key);
  const TikoRecord* ExactBest(std::string_view key) const;
  std::int32_t ScoreBest(std::string_view key) const;
  // A merged record over all chart revisions of the key's song and difficulty; changing it changes
  // nothing stored.
  std::optional<TikoRecord> Best(std::string_view key) const;
  std::optional<TikoRecord> ModeBest(std::string_view song, std::int32_t difficulty, bool arcade) const;
  TikoModeSummary ModeSummary(std::optional<std::string_view> song, bool arcade) const;

  // ---- Recording ----
  void RecordMemory(const std::string& key, std::int32_t score, double accuracy, std::int32_t combo);
  void Record(const std::string& key, std::int32_t score, double accuracy, std::int32_t combo);
  double Reach(std::string_view key) const;
  // Stores a new furthest point; true when the stored value changed, so that the caller saves.
  bool RememberReach(const std::string& key, double fraction);

  // ---- Access ----
  bool Vip(std::string_view song, std::string_view stage) const;
  bool CanPlay(std::string_view song, std::int32_t difficulty) const;
  bool CanPlayFull(std::string_view song) const;
  bool SongOpen(std::string_view song) const;
  static bool StarterSong(std::string_view song) noexcept;

  // ---- Favourites and stage wishes ----
  bool Favourite(std::string_view song) const;
  void ToggleFavourite(const std::string& song);
  bool StageWished(std::string_view webId) const;
  bool ToggleStageWish(const std::string& webId);

  // ---- Achievements and chapter mastery ----
  bool AchievementReady(std::string_view id) const;
  std::int32_t ClaimAchievements();
  bool ChapterStageClaimed(std::int32_t chapter) const;
  bool ChapterBossClaimed(std::int32_t chapter) const;
  std::int32_t ProfileChapterSongCount(std::int32_t chapter, const std::vector<Song>* songs = nullptr) const;
  std::int32_t ProfileChapterGoldCount(std::int32_t chapter, const std::vector<Song>* songs = nullptr) const;
  std::int32_t ProfileChapterGoalDone(std::int32_t chapter, const std::vector<Song>* songs = nullptr) const;
  std::int32_t ProfileChapterGoalTarget(std::int32_t chapter, const std::vector<Song>* songs = nullptr) const;
  bool ChapterStageReadyForProfile(std::int32_t chapter, const std::vector<Song>* songs = nullptr) const;
  bool ChapterBossReadyForProfile(std::int32_t chapter, const std::vector<Song>* songs = nullptr) const;
  bool BossStageOpen(std::string_view themeId) const;
  std::int32_t ClaimChapterMastery(TikoRun* run, const std::vector<Song>* songs = nullptr);

  // ---- Time ----
  // The clock that says what "now" is for the rules below (the system clock unless one is given).
  void UseClock(std::shared_ptr<const Clock> clock) { clock_ = std::move(clock); }
  const Clock& TimeSource() const;

  // ---- Load, repair and migration ----
  // Gives the app's Android files folder, where the earlier app kept its data; the platform layer
  // supplies it. It may raise: the start-up then goes on without the take-over.
  using FilesFolderSource = std::function<std::string()>;
  // The profile to use: the file, else one of its copies, else a new profile with what the earlier
  // app left in its files folder. Never none; every error is handled inside.
  static std::unique_ptr<TikoProfile> Load(const std::string& dataFolder, const FilesFolderSource& filesFolder,
                                           std::shared_ptr<TikoCatalogState> catalog = nullptr,
                                           const std::shared_ptr<const Clock>& clock = nullptr);
  void RepairAndMigrate();
  void MigrateCurrency();
  void PrepareBackstage();
  void PrepareWeekly();
  void RememberChapter();
  void RememberPlayed(const std::string& song);
  std::int32_t CountGigHistory() const;
  // Takes over the earlier app's settings and records from the folder; never raises.
  void ImportLegacy(const std::string& folder);

  // ---- Purchases and equipment ----
  // Runs the change (and the save with persist) all or nothing: on any error every stored field is
  // put back in place and the error passes on. True when the change and the save succeeded.
  bool BackstageTransaction(const std::function<void()>& change, bool persist);
  bool Owns(std::string_view styleKey) const;
  bool EncoreOpen(std::string_view song) const;
  bool OwnsRoom(std::string_view roomId) const;
  std::string ActiveRoom() const;
  bool OwnsOffer(std::string_view offerKey) const;
  bool BuyCosmetic(const std::string& styleKey, bool persist);
  bool EquipCosmetic(const std::string& styleKey, bool persist);
  bool BuyRoom(const std::string& roomId, bool persist);
  bool EquipRoom(const std::string& roomId, bool persist);
  bool BuyWeeklyOffer(const DateTime& utc, bool persist);
  bool BuyEncore(const std::string& song, bool persist);
  bool BuyVip(const std::string& song, const std::string& step, bool persist);
  bool SpendRevive(const std::string& transactionKey, std::int32_t used, bool persist);

  // ---- Arena wallet, competitions, lounge and wishes ----
  // Makes the client id, token and alias valid and drops a pending action that is not valid.
  void PrepareArenaIdentity(bool persist);
  // A complete pending action: valid transaction id, known kind, matching cost, a request body.
  bool HasArenaPending() const;
  // Spendable V: the balance less what a pending action reserves, never below 0. Every price is
  // compared with it.
  std::int32_t ArenaAvailableV() const;
  bool ArenaShared(std::string_view runId) const;
  bool BeginArena(const std::string& kind, const ArenaSubmission* request, bool persist);
  bool SettleArena(const ArenaReceipt* receipt, bool persist);
  void RejectArena(bool persist);
  bool SettleCompetition(const CompetitionReceipt* receipt, bool persist);
  void BackstageCompetitionReject(const std::string& tx);
  bool LoungeAvailable(std::int64_t utc) const noexcept { return utc >= loungeNextWalletUtc; }
  bool CreditLounge(LiveLoungeSession* session, std::int64_t utc, bool persist);
  bool ConsumeLoungeRevive(const std::string& context, bool persist);
  const BackstageItem* Wish() const;
  bool SetWish(const std::string& styleKey, bool persist);

  // ---- Weekly goals, seasons and streak rescue ----
  // Makes `weekly` the week of the moment; false when the stored week is later (nothing counts then).
  bool EnsureWeekly(const DateTime& utc);
  void CreditWeeklyProgress(TikoRun& run);
  void CreditWeeklyGigProgress(TikoRun& run, const std::vector<Song>& songs);
  std::int32_t CreditWeekRadio(double seconds, const DateTime& utc, std::vector<std::string>& why);
  std::int32_t CreditWeekBonus(std::vector<std::string>& why);
  // The pass of the moment's season, renewed when a later season has begun.
  TikoSeasonProgress& Season(const DateTime& utc);
  std::int32_t CreditSeason(TikoRun& run, std::int32_t points, std::vector<std::string>& why);
  bool WeekGoalDone(std::int32_t goal) const;
  bool WeekAllDone() const;
  // today: the device's local date.
  bool CanRescue(const DateTime& today) const;
  bool RescueStreak(const DateTime& today, bool persist);

  // ---- Run crediting ----
  // Each award credits a run once, all or nothing: on any error, the save included, the profile and
  // the run are put back as they were and the error passes on.
  std::int32_t Award(TikoRun& run, bool persist);
  std::int32_t AwardGig(TikoRun& run, bool persist, const std::vector<Song>* songs);
  void AwardRadio(TikoRun* run, double engagedSeconds, bool persist);
  bool ArtistCrown(std::string_view song) const { return Marked("v:artist:" + std::string(song)); }
  std::int32_t ArtistBounty(TikoRun& run);
  std::string GigRewardDay(std::string_view gigDay) const;
  void CreditRun(TikoRun& run, std::int32_t fromLevel, bool gig);
  // Advances the daily streak with a local moment; answers the day's streak reward in V, 0 when none.
  std::int32_t RecordDay(const DateTime& day);
  void CreditBackstage(TikoRun& run, bool gig);

 private:
  // The ledger index follows `rewards`; it is rebuilt whenever the list was changed other than by
  // Mark (a whole list read back from a file or a snapshot).
  void SyncLedger() const;

  std::string folder_;
  std::shared_ptr<TikoCatalogState> catalog_;
  bool fileUnreadable_ = false;
  bool readFromNext_ = false;
  std::function<void(AtomicWriteStep)> saveObserver_;
  std::string saveText_;  // the text of the last save, its buffer reused by the next
  mutable std::unordered_set<std::string> ledger_;
  mutable std::size_t ledgerSize_ = 0;
  mutable const std::string* ledgerData_ = nullptr;
  mutable std::string ledgerLast_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace tiko
