/*
 * Tests the backup text of a profile from encoding through decoding, along with the recovery file
 * and the handover of device identity on a restore. Encode wraps the profile as a payload string
 * inside an envelope that carries a digest of that string, and Decode checks the envelope first
 * and the profile inside it afterwards. The refusal tests therefore take one good backup and break
 * it at a chosen layer: WithEnvelope changes the outer object only, while edits through
 * WithPayload get past the digest and reach the later checks. Refusal turns the outcome of a
 * Decode into a string, so that a whole table of cases can be compared by message.
 */
#include <gtest/gtest.h>

#include "base/Files.h"
#include "base/Json.h"
#include "base/TempFolder.h"
#include "profile/BackupEdits.h"
#include "profile/ProfileTestClock.h"
#include "profile/ProfileTestData.h"
#include "profile/TikoProfileArchive.h"

namespace tiko {
namespace {

using test::WithPayload;

using test::ProfileAt;

// A populated profile that Encode accepts. Populate has to run first, because the lines after it
// overwrite single fields and index into competitionPending, which must already hold an entry.
struct Backup {
  ProfileAt at;
  Backup() {
    test::Populate(at.profile);
    // A pending action makes Encode throw, so it is cleared here; the tests that need one set it
    // again.
    at.profile.arenaPending = {};
    // The client, voucher and tx get recognisable texts so that the round-trip test can search the
    // backup for them.
    at.profile.arenaClient = "abcabcabcabcabcabcabcabcabcabcab";
    at.profile.loungeReviveVoucher = "voucher-context";
    at.profile.competitionPending[0].tx = "queuedqueuedqueuedqueuedqueued00";
    // Decode accepts versions 14 and 15, so a backup at 15 passes without migration.
    at.profile.version = 15;
  }
  // Encodes afresh on each call, so changes a test makes to the profile beforehand are included,
  // and a pending action throws from here.
  std::string Text() { return TikoProfileArchive::Encode(at.profile); }
};

// Only InvalidOperation becomes a message. InvalidData, which malformed JSON raises, passes
// through and fails the calling test, so the tests for broken JSON call Decode themselves.
std::string Refusal(std::string_view text) {
  TempFolder folder;
  DateTime created;
  try {
    TikoProfileArchive::Decode(text, created, folder.Path());
  } catch (const InvalidOperation& error) {
    return error.what();
  }
  return "accepted";
}

// The digest is not recomputed. An edit of the payload made here leaves the old sha256 in place,
// and that is how the "edited payload" case gets a mismatch from one added space.
std::string WithEnvelope(const std::string& backup, const std::function<void(JsonValue&)>& edit) {
  JsonValue envelope = JsonParse(backup);
  edit(envelope);
  return JsonDump(envelope, true);
}

TEST(TikoProfileArchive, RoundTripKeepsTheProgressAndDropsTheDeviceIdentity) {
  Backup backup;
  std::string text = backup.Text();
  // These texts hold only letters and hyphens, which JSON escaping leaves alone, so a search of
  // the outer text also finds them inside the escaped payload string.
  for (const char* secret : {"abcabcabcabcabcabcabcabcabcabcab", "eeeeeeeeeeeeeeeeeeee", "Nachtfalke",
                             "voucher-context", "queuedqueued", "posted"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  JsonValue envelope = JsonParse(text);
  EXPECT_EQ(envelope["schema"], 1);
  EXPECT_EQ(envelope["game"], "de.ostrabel.tiko");
  // An exact time can be expected because it comes from the fixture's clock and not from the wall
  // clock; Encode itself is given no time.
  EXPECT_EQ(envelope["created"], "2026-11-18T12:00:00.0000000Z");
  // Compares the order of the keys as well as their names. The order is not alphabetical, so it
  // holds only while the JSON object keeps its keys as they were inserted.
  EXPECT_EQ(std::vector<std::string>({"schema", "game", "created", "payload", "sha256"}), [&] {
    std::vector<std::string> keys;
    for (auto& [key, value] : envelope.items()) keys.push_back(key);
    return keys;
  }());

  TempFolder other;
  DateTime created;
  auto restored = TikoProfileArchive::Decode(text, created, other.Path());
  EXPECT_EQ(created, DateTime::FromParts(2026, 11, 18, 12, 0, 0, DateTimeKind::Utc));
  // This is the alias a new profile starts with: identity fields come back as defaults, not as
  // blanks or as the source's values.
  EXPECT_EQ(restored->arenaAlias, "Flow-Artist");
  EXPECT_TRUE(restored->arenaToken.empty());
  EXPECT_TRUE(restored->arenaHistory.empty());
  EXPECT_TRUE(restored->competitionPending.empty());
  EXPECT_TRUE(restored->loungeReviveVoucher.empty());
  EXPECT_EQ(restored->records, backup.at.profile.records);
  EXPECT_EQ(restored->xp, backup.at.profile.xp);
  EXPECT_EQ(restored->rewards.size(), backup.at.profile.rewards.size() + 0);
  // The source is left as it was.
  EXPECT_EQ(backup.at.profile.arenaAlias, "Nachtfalke");
}

TEST(TikoProfileArchive, APendingActionBlocksTheBackup) {
  Backup backup;
  // The values are kind, json, tx and cost. Encode must refuse while such an action is open.
  backup.at.profile.arenaPending = {"wish", "{}", "0123456789abcdef0123456789abcdef", 20};
  try {
    backup.Text();
    // Reached only when Encode returned normally. The try block is used instead of EXPECT_THROW
    // because the message is checked too.
    FAIL();
  } catch (const InvalidOperation& error) {
    EXPECT_STREQ(error.what(), "Bitte zuerst die ausstehende Live-Aktion abschließen.");
  }
}

TEST(TikoProfileArchive, SizeLimitIsInclusive) {
  Backup backup;
  std::string text = backup.Text();
  // Guards the subtraction below: the sizes are unsigned, so a longer text would wrap to an
  // enormous padding count.
  ASSERT_LT(text.size(), TikoProfileArchive::MaxBytes);
  // JSON allows blanks after the last brace and the digest covers only the payload, so padding
  // changes the size and nothing else. That leaves the limit as the sole reason for a refusal.
  std::string exact = text + std::string(TikoProfileArchive::MaxBytes - text.size(), ' ');
  EXPECT_EQ(Refusal(exact), "accepted");
  EXPECT_EQ(Refusal(exact + " "), "Keine gültige ZELM-Sicherung.");
  // Text made only of whitespace gets the same message as empty or oversized text, not the JSON
  // reader's parse error.
  EXPECT_EQ(Refusal("   \n"), "Keine gültige ZELM-Sicherung.");
  EXPECT_EQ(Refusal(""), "Keine gültige ZELM-Sicherung.");
}

TEST(TikoProfileArchive, EachRefusalWithItsMessage) {
  Backup backup;
  std::string text = backup.Text();
  // Stands for faults of the envelope: schema, game, payload, digest and date.
  const std::string incomplete = "Diese Datei ist keine vollständige ZELM-Sicherung.";
  // Stands for faults of the profile as a whole; faults inside single records, runs or competition
  // entries have messages of their own.
  const std::string incompatible = "Der gesicherte Spielstand ist nicht kompatibel.";
  // Each row breaks one thing in the same good backup, so the message shows which check fired.
  // Several rows sit just past a limit whose last good value EdgeValuesThatPass covers: 100.01
  // against 100, and a key of 241 characters against 240. Versions 13 and 16 enclose the accepted
  // 14 and 15.
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"null envelope", "null", incomplete},
      {"schema 2", WithEnvelope(text, [](JsonValue& e) { e["schema"] = 2; }), incomplete},
      {"other game", WithEnvelope(text, [](JsonValue& e) { e["game"] = "de.ostrabel.other"; }), incomplete},
      {"empty payload", WithEnvelope(text, [](JsonValue& e) { e["payload"] = ""; }), incomplete},
      {"edited payload", WithEnvelope(text, [](JsonValue& e) { e["payload"] = e["payload"].get<std::string>() + " "; }),
       incomplete},
      {"upper-case digest",
       WithEnvelope(text,
                    [](JsonValue& e) {
                      // The upper-case digest is the same number in hex, so its refusal shows that
                      // the comparison is by character. The cast to unsigned char is needed
                      // because toupper is undefined for negative values.
                      std::string digest = e["sha256"];
                      for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                      e["sha256"] = digest;
                    }),
       incomplete},
      {"bad date", WithEnvelope(text, [](JsonValue& e) { e["created"] = "gestern"; }), incomplete},
      {"null payload profile", WithPayload(text, [](JsonValue& p) { p = nullptr; }), incompatible},
      {"pending action", WithPayload(text, [](JsonValue& p) { p["arenaPending"]["tx"] = "x"; }), incompatible},
      {"version 13", WithPayload(text, [](JsonValue& p) { p["version"] = 13; }), incompatible},
      {"version 16", WithPayload(text, [](JsonValue& p) { p["version"] = 16; }), incompatible},
      {"no records", WithPayload(text, [](JsonValue& p) { p.erase("records"); }), incompatible},
      {"no runs", WithPayload(text, [](JsonValue& p) { p["runs"] = nullptr; }), incompatible},
      {"negative xp", WithPayload(text, [](JsonValue& p) { p["xp"] = -1; }), incompatible},
      {"negative balance", WithPayload(text, [](JsonValue& p) { p["vBalance"] = -1; }), incompatible},
      {"token", WithPayload(text, [](JsonValue& p) { p["arenaToken"] = std::string(64, 'a'); }), incompatible},
      {"client", WithPayload(text, [](JsonValue& p) { p["arenaClient"] = "0123456789abcdef0123456789abcdef"; }),
       incompatible},
      {"competition entry",
       WithPayload(text, [](JsonValue& p) { p["competitionPending"] = JsonValue::array({JsonValue::object()}); }),
       "Die Sicherung enthält eine fremde Online-Wertung."},
      {"accuracy 100.01", WithPayload(text, [](JsonValue& p) { p["records"][0]["best_accuracy"] = 100.01; }),
       "Die Sicherung enthält ungültige Rekorde."},
      {"key of 241", WithPayload(text, [](JsonValue& p) { p["records"][0]["key"] = std::string(241, 'k'); }),
       "Die Sicherung enthält ungültige Rekorde."},
      {"empty key", WithPayload(text, [](JsonValue& p) { p["records"][0]["key"] = ""; }),
       "Die Sicherung enthält ungültige Rekorde."},
      {"null record", WithPayload(text, [](JsonValue& p) { p["records"][0] = nullptr; }),
       "Die Sicherung enthält ungültige Rekorde."},
      {"negative score", WithPayload(text, [](JsonValue& p) { p["records"][0]["score"] = -1; }),
       "Die Sicherung enthält ungültige Rekorde."},
      {"run without id", WithPayload(text, [](JsonValue& p) { p["runs"][0].erase("id"); }),
       "Die Sicherung enthält ungültige Auftritte."},
      {"run accuracy", WithPayload(text, [](JsonValue& p) { p["runs"][0]["accuracy"] = 101; }),
       "Die Sicherung enthält ungültige Auftritte."},
  };
  // The row's name is streamed because a failure would otherwise show only the two messages, which
  // many rows share.
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.text), c.message) << c.name;
}

TEST(TikoProfileArchive, EdgeValuesThatPass) {
  Backup backup;
  std::string text = backup.Text();
  EXPECT_EQ(Refusal(WithPayload(text, [](JsonValue& p) { p["records"][0]["best_accuracy"] = 100.0; })), "accepted");
  EXPECT_EQ(Refusal(WithPayload(text, [](JsonValue& p) { p["records"][0]["key"] = std::string(240, 'k'); })),
            "accepted");
  // A run may have an empty key although a record may not.
  EXPECT_EQ(Refusal(WithPayload(text, [](JsonValue& p) { p["runs"][0]["key"] = ""; })), "accepted");
  // A null list counts as no entries here, whereas null runs are refused.
  EXPECT_EQ(Refusal(WithPayload(text, [](JsonValue& p) { p["competitionPending"] = nullptr; })), "accepted");
}

TEST(TikoProfileArchive, VersionFourteenIsMigratedAndNumbersAreBounded) {
  Backup backup;
  // 2147483000 still fits a 32-bit integer, whose maximum is 2147483647, so the numbers can be
  // read and it is the bound of 1,000,000,000 that changes them. The offset of 0.9 comes down to
  // 0.3 in the same way.
  std::string text = WithPayload(backup.Text(), [](JsonValue& p) {
    p["version"] = 14;
    p["vBalance"] = 2147483000;
    p["xp"] = 2147483000;
    p["offset"] = 0.9;
  });
  TempFolder folder;
  DateTime created;
  auto p = TikoProfileArchive::Decode(text, created, folder.Path());
  EXPECT_EQ(p->version, 15);
  EXPECT_EQ(p->vBalance, 1'000'000'000);
  EXPECT_EQ(p->xp, 1'000'000'000);
  EXPECT_FLOAT_EQ(p->offset, 0.3f);
}

TEST(TikoProfileArchive, MalformedJsonFailsWithTheReadersError) {
  TempFolder folder;
  DateTime created;
  // The type matters: InvalidData marks text the JSON reader could not parse, InvalidOperation a
  // readable backup that was refused.
  EXPECT_THROW(TikoProfileArchive::Decode("{ not json", created, folder.Path()), InvalidData);
}

// The reader's error is passed on, without the reader's quote of the text where it stopped: that
// may be a token, of this device or of anyone's.
TEST(TikoProfileArchive, TheReadersErrorNeverQuotesTheText) {
  const std::string token = TikoProfile::NewArenaToken();
  // Unlike WithPayload, this wraps any raw text, even broken JSON, in an envelope with a matching
  // digest, so that the outer parse and the digest check pass and the inner parse is the one that
  // fails.
  auto withPayload = [](const std::string& payload) {
    TikoProfileArchive::Envelope envelope;
    envelope.created = "2026-11-18T12:00:00.0000000Z";
    envelope.payload = payload;
    envelope.sha256 = TikoProfileArchive::Hash(payload);
    return JsonWrite(envelope, true);
  };
  struct Case {
    const char* name;
    std::string text;
  };
  // Two rows fail in the outer text and two in the payload. JSON forbids raw control characters
  // inside strings; writing the envelope escapes the one in the payload, so it is raw again only
  // when the payload itself is parsed.
  const Case cases[] = {
      {"backup cut off in a text", R"({"schema": 1, "payload": ")" + token},
      {"control character after a text", R"({"schema": 1, "payload": ")" + token + "\x01\"}"},
      {"payload cut off in the token", withPayload(R"({"arenaToken": ")" + token)},
      {"control character in the payload", withPayload(R"({"records": [], "arenaToken": ")" + token + "\x02\"}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    DateTime created;
    try {
      TikoProfileArchive::Decode(c.text, created, folder.Path());
      ADD_FAILURE() << "accepted";
    } catch (const InvalidData& error) {
      std::string message = error.what();
      EXPECT_NE(message.find("parse error"), std::string::npos) << message;
      // Looking for the first 16 of the token's 64 characters also catches a quote that was
      // shortened.
      EXPECT_EQ(message.find(token.substr(0, 16)), std::string::npos) << message;
    }
  }
}

TEST(TikoProfileArchive, RecoveryFileReadsBackAndReplacesTheOldOne) {
  Backup backup;
  std::string path = backup.at.folder / "tiko-before-restore.json";
  // The old content is not JSON, so the write has to replace it without needing to read it.
  WriteText(path, "old");
  TikoProfileArchive::WriteRecovery(backup.at.profile, path);
  std::string content = ReadText(path, 8 * 1024 * 1024);
  DateTime created;
  EXPECT_NO_THROW(TikoProfileArchive::Decode(content, created, backup.at.folder.Path()));
  // No copy of the replaced file stays behind, unlike after a profile save, which keeps a
  // ".previous".
  EXPECT_FALSE(FileExists(path + ".previous"));
  EXPECT_FALSE(FileExists(path + ".next"));

  backup.at.profile.arenaPending = {"wish", "{}", "0123456789abcdef0123456789abcdef", 20};
  // The refusal has to come before the file is touched, since the recovery file from the first
  // write must survive it.
  EXPECT_THROW(TikoProfileArchive::WriteRecovery(backup.at.profile, path), InvalidOperation);
  EXPECT_EQ(ReadText(path, 8 * 1024 * 1024), content);
}

TEST(TikoProfileArchive, RetainDeviceIdentity) {
  Backup device;
  TikoProfile restored(device.at.folder.Path());
  // The restored profile gets a pending action of its own to show that it is cleared, not kept.
  restored.arenaPending = {"wish", "{}", "x", 1};
  // The first argument receives the identity and the second supplies it; swapping them would put
  // the backup's blank identity on the device.
  TikoProfileArchive::RetainDeviceIdentity(restored, device.at.profile);
  EXPECT_EQ(restored.arenaClient, device.at.profile.arenaClient);
  EXPECT_EQ(restored.arenaToken, device.at.profile.arenaToken);
  EXPECT_EQ(restored.arenaAlias, "Nachtfalke");
  EXPECT_EQ(restored.arenaHistory, device.at.profile.arenaHistory);
  EXPECT_EQ(restored.competitionPending.size(), 1u);
  EXPECT_EQ(restored.arenaPending, ArenaPending{});

  device.at.profile.arenaPending = {"wish", "{}", "0123456789abcdef0123456789abcdef", 20};
  // An open action on the device blocks the restore, just as it blocks a backup.
  EXPECT_THROW(TikoProfileArchive::RetainDeviceIdentity(restored, device.at.profile), InvalidOperation);
}

TEST(TikoProfileArchive, Finite) {
  EXPECT_TRUE(TikoProfileArchive::Finite(0));
  // NaN compares false with everything, so a range check such as "below 0 or above 100" would let
  // it through; it needs this separate test.
  EXPECT_FALSE(TikoProfileArchive::Finite(std::nan("")));
  EXPECT_FALSE(TikoProfileArchive::Finite(-INFINITY));
}

}  // namespace
}  // namespace tiko
