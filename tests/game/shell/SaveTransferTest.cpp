// Save transfer against the desktop stand-in of the transfer activity, on real files in a
// temporary data folder: export, import with its confirmation, the recovery file that undoes a
// restore, and every refusal that must leave the player's save byte for byte as it was.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/platform/TikoAppUpdates.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"
#include "profile/BackupEdits.h"
#include "profile/ProfileTestClock.h"
#include "profile/TikoProfile.h"
#include "profile/TikoProfileArchive.h"

namespace tiko {
namespace {

using test::WithPayload;

constexpr const char* kRejected =
    "Die Datei konnte nicht als ZELM-Spielstand geprüft werden. Dein Spielstand bleibt erhalten.";
// Shown when the file was good but writing failed after the confirmation, unlike kRejected, which
// comes before there is anything to confirm.
constexpr const char* kNotTakenOver =
    "Die Sicherung konnte nicht übernommen werden. Dein bisheriger Spielstand bleibt aktiv.";
// Covers a missing transfer activity as well as a begin or a poll that throws.
constexpr const char* kNotOpened = "Sicherung konnte nicht geöffnet werden. Bitte erneut versuchen.";
constexpr const char* kDeviceClient = "0123456789abcdef0123456789abcdef";
constexpr const char* kPendingTx = "fedcba9876543210fedcba9876543210";

// This device's progress: one record and its arena identity.
void SaveDeviceProfile(const std::string& folder) {
  // FinishSaves comes after Save so that the file is complete before Boot starts the game on the
  // same folder.
  TikoProfile device(folder);
  device.records.push_back({.key = "ketra-lom:easy:r1:score-5", .score = 4100});
  device.vBalance = 75;
  device.arenaAlias = "Nachtfalke";
  device.arenaClient = kDeviceClient;
  device.arenaToken = std::string(64, 'e');
  device.Save();
  TikoProfile::FinishSaves();
}

// Another player's progress with every setting the restore applies away from its default, made
// at 2026-11-18 12:00 UTC.
std::string OtherPlayersBackup() {
  // The profile is only encoded, never saved, so its folder may vanish on return; the backup lives
  // in the returned string.
  TempFolder elsewhere;
  TikoProfile other(elsewhere.Path());
  // A fixed clock makes the date on the confirmation page predictable: 12:00 UTC in November is
  // 13:00 in Berlin.
  other.UseClock(std::make_shared<ManualClock>(DateTime::FromParts(2026, 11, 18, 12, 0, 0, DateTimeKind::Utc)));
  // The same key as the device's record but with 9000 instead of 4100, so a restore that kept the
  // old entry would show.
  other.records.push_back({.key = "ketra-lom:easy:r1:score-5", .score = 9000});
  other.records.push_back({.key = "ketra-lom:normal:r1:score-5", .score = 7000});
  other.records.push_back({.key = "ketra-lom:hard:r1:score-5", .score = 5000});
  other.vBalance = 1234;
  other.volume = 0.4f;
  other.cueVolume = 0.5f;
  other.offset = 0.02f;
  other.approach = 9;  // out of range: normalised on the way in
  other.selectedDifficulty = 2;
  other.stageLyrics = false;
  other.autoUpdateDownload = false;
  other.reducedEffects = true;
  return TikoProfileArchive::Encode(other);
}

// A backup padded with spaces to exactly that many bytes.
std::string Padded(std::string backup, std::size_t bytes) {
  // Trailing spaces are legal JSON whitespace, so the size alone can be the ground for refusal.
  // The backup has to be shorter than `bytes`, since resize would otherwise cut it.
  backup.resize(bytes, ' ');
  return backup;
}

class SaveTransfer : public test::GameTest {
 protected:
  // The save has to be on disk before Start reads the folder. The time zone is fixed because the
  // confirmation page prints local time. The transfer page is opened directly, so a test can press
  // its buttons straight away.
  void Boot(std::vector<std::string> extra = {}) {
    SaveDeviceProfile(folder.Path());
    extra.insert(extra.end(), {"--time-zone", "Europe/Berlin"});
    Start(extra);
    Frame(70);  // past the boot screen's fade
    game->SaveTransferScreen();
    Frame();
  }

  // One path for both directions: an export is written here and an import is read from here.
  std::string PickedFile() const { return folder.Path() + "/transfer/tiko-backup.json"; }
  void Offer(const std::string& text) {
    CreateFolders(folder.Path() + "/transfer");
    WriteText(PickedFile(), text);
  }
  std::string ProfileFile() const { return ReadText(game->profile->PathName(), 1 << 24); }
  // The live profile as JSON. Compared beside ProfileFile, it catches a refused restore that
  // changed the object without saving it.
  std::string Memory() const { return JsonWrite(*game->profile); }

  // ASSERT_NE returns from Press only: a missing button fails the test, yet the caller carries on
  // with its next line.
  void Press(const std::string& name) {
    engine::Object* button = Find(name);
    ASSERT_NE(button, nullptr) << name;
    Tap(*button);
  }
  // Taps "Sicherung öffnen" and lets the stand-in answer.
  void Import(const std::string& text) {
    // The file has to lie in the folder before the tap, and the page with the import button has to
    // be open. The three frames let the game poll the result, so afterwards either the
    // confirmation page or a refusal text is up.
    Offer(text);
    Press("Import save backup");
    Frame(3);
  }
  bool Shows(const std::string& text) const {
    auto texts = game->menu->Owner().GetComponentsInChildren<engine::Text>();
    return std::any_of(texts.begin(), texts.end(), [&](engine::Text* t) { return t->GetText() == text; });
  }
  // Counts since the start of the game, so a test with several transfers sees their sum.
  long Clears() const { return std::count(Picker().calls.begin(), Picker().calls.end(), "clear"); }
  DesktopBridges::Transfer& Picker() const { return *DesktopBridges::Current()->transfer; }
};

TEST_F(SaveTransfer, ExportWritesABackupThatDecodes) {
  Boot();
  // Called directly instead of through the button; true exports and false imports.
  game->BeginSaveTransfer(true);
  Frame();
  EXPECT_TRUE(game->transferBusy) << "the first poll says busy";
  EXPECT_EQ(game->saveTransferMessage, "Wähle die Datei in der Android-Dateiauswahl.");
  EXPECT_FALSE(Find("Export save backup")->GetComponent<engine::Button>()->Interactable()) << "one transfer at a time";
  Frame(3);
  EXPECT_FALSE(game->transferBusy);
  EXPECT_EQ(game->saveTransferMessage, "Sicherung gespeichert · deine Datei ist bereit.");
  EXPECT_TRUE(Shows("Sicherung gespeichert · deine Datei ist bereit."));
  EXPECT_TRUE(Shows("LEVEL 1  ·  75 V  ·  1 Rekord"));
  // A finished export clears the picker's state once; a second clear would mean the same result
  // was handled twice.
  EXPECT_EQ(Clears(), 1);
  // Decoding builds a profile on a folder of its own, which keeps it apart from the live save.
  TempFolder elsewhere;
  DateTime created;
  auto decoded =
      TikoProfileArchive::Decode(ReadText(PickedFile(), TikoProfileArchive::MaxBytes), created, elsewhere.Path());
  ASSERT_EQ(decoded->records.size(), 1u);
  EXPECT_EQ(decoded->records[0].score, 4100);
  EXPECT_TRUE(decoded->arenaToken.empty()) << "the device's credentials never leave it";
  Frame(40);  // past the page reveal
  Screenshot("save-transfer-exported.png");
}

// RecordCount is static, so no game is booted. Only 1 takes the singular; 0 takes the plural like
// 12.
TEST(SaveTransferText, RecordCounts) {
  EXPECT_EQ(TikoGame::RecordCount(1), "1 Rekord");
  EXPECT_EQ(TikoGame::RecordCount(0), "0 Rekorde");
  EXPECT_EQ(TikoGame::RecordCount(12), "12 Rekorde");
}

// One way the file picker can end without a transfer. The flags go to the game's command line at
// Boot, and PrintTo lets a failure show the case's name.
struct PickerCase {
  const char* name;
  std::vector<std::string> flags;
  bool exporting;
  std::string message;
  friend void PrintTo(const PickerCase& c, std::ostream* out) { *out << c.name; }
};

// WithParamInterface adds the parameter to the existing fixture, so the TEST_F tests above and
// below can go on using SaveTransfer without one.
class SaveTransferPicker : public SaveTransfer, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(SaveTransferPicker, EndsWithItsText) {
  const PickerCase& c = GetParam();
  Boot(c.flags);
  std::string before = ProfileFile();
  Press(c.exporting ? "Export save backup" : "Import save backup");
  Frame(3);
  EXPECT_FALSE(game->transferBusy);
  EXPECT_EQ(game->saveTransferMessage, c.message);
  EXPECT_EQ(game->shellPage, "save-transfer");
  // Holds in both directions: a cancelled or refused export must leave no file behind, and the
  // import cases never offer one.
  EXPECT_FALSE(FileExists(PickedFile()));
  EXPECT_EQ(ProfileFile(), before);
  EXPECT_EQ(Clears(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SaveTransferPicker,
    ::testing::Values(PickerCase{"cancelled export",
                                 {"--transfer-cancel"},
                                 true,
                                 "Dateiauswahl abgebrochen · dein Spielstand bleibt erhalten."},
                      PickerCase{"cancelled import",
                                 {"--transfer-cancel"},
                                 false,
                                 "Dateiauswahl abgebrochen · dein Spielstand bleibt erhalten."},
                      PickerCase{"refused write",
                                 {"--transfer-fail-write"},
                                 true,
                                 "Die Sicherung konnte nicht gespeichert werden. Bitte einen anderen Ort wählen."},
                      PickerCase{"no file to open",
                                 {},
                                 false,
                                 "Keine Sicherung gefunden. Lege die Datei in den Übertragungsordner."}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "cancelled export"
      // becomes "cancelled_export".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// Follows one save through restore and undo: 75 V on the device, 1234 V after the first
// confirmation, 75 V again after the second.
TEST_F(SaveTransfer, ImportRestoresAnotherPlayersBackupAndTheRecoveryUndoesIt) {
  Boot();
  // Taken before the import, because it serves twice: as proof that nothing changed before the
  // confirmation, and later as the source of the device's identity.
  std::string deviceFile = ProfileFile();
  std::string backup = OtherPlayersBackup();
  Import(backup);
  ASSERT_EQ(game->shellPage, "restore-save");
  EXPECT_EQ(Clears(), 2) << "cleared after the decode and once the state was handled";
  EXPECT_TRUE(Shows("Sicherung vom 18.11.2026 · 13:00")) << "local time of the game's zone";
  EXPECT_TRUE(Shows("LEVEL 1  ·  1234 V\n3 Rekorde"));
  EXPECT_EQ(ProfileFile(), deviceFile) << "nothing changes before the player confirms";
  Frame(40);
  Screenshot("save-transfer-confirm.png");

  TikoProfile* live = game->profile;
  Press("Confirm save restore");
  EXPECT_EQ(game->profile, live) << "the one profile object stays";
  EXPECT_EQ(game->saveTransferMessage, "Spielstand übernommen · willkommen zurück.");
  EXPECT_EQ(game->shellPage, "save-transfer");
  EXPECT_EQ(game->pendingRestore, nullptr);

  // The profile file is the backup with this device's arena identity.
  TempFolder elsewhere;
  // The expectation is built by the same two steps a restore needs: decode the backup, then put
  // this device's identity over it. The device's side comes from the file text saved earlier, as
  // the live profile has already been replaced by now.
  DateTime created;
  auto expected = TikoProfileArchive::Decode(backup, created, elsewhere.Path());
  TikoProfile device(elsewhere.Path());
  FromJsonInto(JsonParse(deviceFile), device);
  TikoProfileArchive::RetainDeviceIdentity(*expected, device);
  JsonValue file = JsonParse(ProfileFile());
  EXPECT_EQ(file["records"], ToJson(*expected)["records"]);
  // Progress comes from the backup while client, token and alias stay the device's; taking them
  // from the backup would lose the arena account.
  EXPECT_EQ(file["vBalance"], 1234);
  EXPECT_EQ(file["arenaClient"], kDeviceClient);
  EXPECT_EQ(file["arenaToken"], std::string(64, 'e'));
  EXPECT_EQ(file["arenaAlias"], "Nachtfalke");

  // Every setting applied.
  EXPECT_FLOAT_EQ(game->audioClock->MasterGain, 0.4f);
  // The celebration gain is the cue volume times the main volume, here 0.5 × 0.4 = 0.2, so it
  // depends on both restored settings.
  EXPECT_FLOAT_EQ(game->celebration->Gain, 0.5f * 0.4f);
  EXPECT_FLOAT_EQ(static_cast<float>(game->audioClock->Clock.OffsetSeconds), 0.02f);
  // Compared with the profile and not with the 9 in the backup, because the value is brought into
  // range on the way in.
  EXPECT_FLOAT_EQ(game->stage->ApproachSeconds, game->profile->approach);
  EXPECT_LT(game->profile->approach, 9) << "normalised";
  EXPECT_TRUE(game->stage->ReducedEffects);
  EXPECT_EQ(game->difficulty, 2);
  EXPECT_FALSE(game->Owner().GetComponent<TikoStageLyrics>()->Enabled);
  EXPECT_FALSE(game->appUpdates->Automatic) << "a restored refusal of automatic downloads holds at once";

  // The recovery file holds the device's progress; taking it over brings it back.
  ASSERT_TRUE(FileExists(game->RecoveryPath()));
  // The recovery file takes the same path as an imported one, confirmation page included.
  Press("Review prior save");
  ASSERT_EQ(game->shellPage, "restore-save");
  EXPECT_TRUE(Shows("LEVEL 1  ·  75 V\n1 Rekord"));
  Press("Confirm save restore");
  EXPECT_EQ(game->saveTransferMessage, "Spielstand übernommen · willkommen zurück.");
  ASSERT_EQ(game->profile->records.size(), 1u);
  EXPECT_EQ(game->profile->records[0].score, 4100);
  EXPECT_EQ(game->profile->arenaClient, kDeviceClient);
  DateTime recovered;
  // The two saves have changed places: taking over the recovery file wrote the save it replaced
  // into that file, so the undo can itself be undone.
  auto restoredBefore = TikoProfileArchive::Decode(ReadText(game->RecoveryPath(), TikoProfileArchive::MaxBytes),
                                                   recovered, elsewhere.Path());
  EXPECT_EQ(restoredBefore->vBalance, 1234) << "the restored one became the recovery file";
}

TEST_F(SaveTransfer, RefusedFilesLeaveTheSaveUntouched) {
  Boot();
  std::string backup = OtherPlayersBackup();
  JsonValue changed = JsonParse(backup);
  // Swapping the first digit for 'a', or for 'b' if it was 'a', always changes the digest and
  // keeps it the same length and in hexadecimal.
  std::string digest = changed["sha256"];
  digest[0] = digest[0] == 'a' ? 'b' : 'a';
  changed["sha256"] = digest;
  // Never saved; it only supplies the JSON of one default queue entry in the form the profile
  // itself writes.
  TikoProfile queued(folder.Path());
  queued.competitionPending.resize(1);
  JsonValue entry = ToJson(queued)["competitionPending"];
  const std::string tooLarge = "Die gewählte Datei ist zu groß für eine Sicherung.";  // the picker refuses it unread
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // The last two cases mark two separate limits. With MaxBytes at 4,194,304, a file of 4,194,305
  // bytes still gets past the picker and is refused by the check behind it with kRejected; one
  // byte more is refused by the picker with its own text.
  const std::vector<Case> cases{
      {"garbage", "das ist kein Spielstand {", kRejected},
      {"truncated", backup.substr(0, backup.size() / 2), kRejected},
      {"changed digest", JsonDump(changed, true), kRejected},
      {"version 13", WithPayload(backup, [](JsonValue& p) { p["version"] = 13; }), kRejected},
      {"queued competition entry", WithPayload(backup, [&](JsonValue& p) { p["competitionPending"] = entry; }),
       kRejected},
      {"4,194,305 bytes", Padded(backup, TikoProfileArchive::MaxBytes + 1), kRejected},
      {"4 MiB + 2", Padded(backup, TikoProfileArchive::MaxBytes + 2), tooLarge},
  };
  // Read once before the loop, so each case is held against the original state, and a change
  // slipping in with one case also fails the ones after it. Each refusal has to end on the
  // transfer page, where the next Import finds its button.
  std::string file = ProfileFile(), memory = Memory();
  for (const Case& c : cases) {
    Import(c.text);
    EXPECT_EQ(game->saveTransferMessage, c.message) << c.name;
    EXPECT_EQ(game->shellPage, "save-transfer") << c.name;
    EXPECT_EQ(game->pendingRestore, nullptr) << c.name;
    EXPECT_EQ(ProfileFile(), file) << c.name;
    EXPECT_EQ(Memory(), memory) << c.name;
  }
  EXPECT_FALSE(FileExists(game->RecoveryPath())) << "no refusal writes a recovery file";
  Frame(40);
  Screenshot("save-transfer-refused.png");

  // Written behind the game's back, so the page is opened again to be built with the recovery file
  // in place. The size is the one that reaches the check behind the picker.
  WriteText(game->RecoveryPath(), Padded(backup, TikoProfileArchive::MaxBytes + 1));
  game->SaveTransferScreen();
  Frame();
  Press("Review prior save");
  EXPECT_EQ(game->saveTransferMessage,
            "Die Rückfallsicherung konnte nicht geprüft werden. Dein aktiver Spielstand bleibt erhalten.");
  EXPECT_EQ(game->pendingRestore, nullptr);
  EXPECT_EQ(ProfileFile(), file);
}

// The backup itself is good here, so both cases reach the confirmation and fail only while
// writing. Memory is compared too, because a profile changed before a failed write would otherwise
// be saved later.
TEST_F(SaveTransfer, AFailedTakeOverKeepsTheSaveInMemoryAndOnDisk) {
  Boot();
  std::string backup = OtherPlayersBackup();
  std::string file = ProfileFile(), memory = Memory();
  struct Case {
    const char* name;
    // mendIt takes back what breakIt did; without it the first obstacle would still be there in
    // the second case and hide what that case tests.
    std::function<void()> breakIt, mendIt;
  };
  // The first case stops the recovery file: a folder under the name of its next copy keeps that
  // copy from being written. The second stops the profile's own save.
  const std::vector<Case> cases{
      {"a folder where the recovery file's next copy goes", [&] { CreateFolders(game->RecoveryPath() + ".next"); },
       [&] { DeleteEmptyFolder(game->RecoveryPath() + ".next"); }},
      {"a save that fails",
       [&] {
         // Throws once the next copy is written, so the failure comes in the middle of the atomic
         // write and the old profile file must still be the one in force.
         game->profile->ObserveSaves([](AtomicWriteStep step) {
           if (step == AtomicWriteStep::NextWritten) throw IoError("profile", "simulated failure");
         });
       },
       [&] { game->profile->ObserveSaves(nullptr); }},
  };
  for (const Case& c : cases) {
    c.breakIt();
    Import(backup);
    ASSERT_EQ(game->shellPage, "restore-save") << c.name;
    Press("Confirm save restore");
    EXPECT_EQ(game->saveTransferMessage, kNotTakenOver) << c.name;
    EXPECT_EQ(ProfileFile(), file) << c.name;
    EXPECT_EQ(Memory(), memory) << c.name;
    c.mendIt();
  }
}

// Breaks the bridge at three points in turn: no activity at all, a poll that throws and a begin
// that throws. Each must leave the game idle with the same text, so that another transfer can be
// started.
TEST_F(SaveTransfer, AThrowingPollEndsTheTransferOnce) {
  Boot();
  Bridge::SetMissing(PlatformClasses::Transfer, true);
  game->BeginSaveTransfer(true);
  EXPECT_FALSE(game->transferBusy) << "without the activity nothing is handed over";
  EXPECT_EQ(game->saveTransferMessage, kNotOpened);
  Bridge::SetMissing(PlatformClasses::Transfer, false);
  game->BeginSaveTransfer(true);
  // Set after the transfer has begun, so begin succeeds and the first poll is what throws.
  Bridge::SetFailing(PlatformClasses::Transfer, "state", true);
  Frame(3);
  EXPECT_FALSE(game->transferBusy);
  EXPECT_EQ(game->saveTransferMessage, kNotOpened);
  // Three frames ran with a throwing poll, yet there is a single clear: the first failure ended
  // the transfer and polling stopped. The attempt without the activity added none.
  EXPECT_EQ(Clears(), 1);
  Bridge::SetFailing(PlatformClasses::Transfer, "state", false);
  Bridge::SetFailing(PlatformClasses::Transfer, "begin", true);
  Press("Import save backup");
  EXPECT_FALSE(game->transferBusy);
  EXPECT_EQ(game->saveTransferMessage, kNotOpened);
}

TEST_F(SaveTransfer, APendingArenaActionBlocksEveryTransfer) {
  Boot();
  game->profile->arenaPending = {"wish", "{}", kPendingTx, 20};
  ASSERT_TRUE(game->profile->HasArenaPending());
  // Boot built the page before the action was pending, so it has to be opened again to show the
  // note and the disabled button.
  game->SaveTransferScreen();
  Frame();
  EXPECT_TRUE(Shows("Live-Aktion läuft · bitte zuerst abschließen."));
  EXPECT_FALSE(Find("Import save backup")->GetComponent<engine::Button>()->Interactable());
  // Direct calls go round the disabled button and show that BeginSaveTransfer refuses by itself;
  // the picker is not called at all, not even to clear it.
  game->BeginSaveTransfer(false);
  game->BeginSaveTransfer(true);
  EXPECT_TRUE(Picker().calls.empty());
  EXPECT_FALSE(game->transferBusy);
}

TEST_F(SaveTransfer, NoTakeOverDuringARunOrItsPreparation) {
  Boot();
  Import(OtherPlayersBackup());
  ASSERT_NE(game->pendingRestore, nullptr);
  std::string file = ProfileFile();
  // Each flag is set alone, so either one must be enough to refuse, and cleared again before a
  // frame can run with it. The pending restore survives the refusal and can still be confirmed
  // afterwards.
  for (bool* flag : {&game->playing, &game->preparing}) {
    *flag = true;
    game->RestoreSave();
    *flag = false;
    EXPECT_NE(game->pendingRestore, nullptr);
    EXPECT_EQ(ProfileFile(), file);
  }
  game->BackFromShell();
  EXPECT_EQ(game->pendingRestore, nullptr) << "back drops a pending restore";
  EXPECT_EQ(game->shellPage, "save-transfer");
}

}  // namespace
}  // namespace tiko
