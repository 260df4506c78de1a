/*
 * Turns a profile into a backup text and back, by wrapping the profile's JSON as a string inside a
 * small envelope with a digest and a creation time. Encode works on a stripped copy, while Decode
 * checks the envelope first, then the payload's values, and only then lets the profile repair and
 * migrate itself. WriteRecovery runs both in a row before it touches the disk. After a restore,
 * RetainDeviceIdentity has to put back what the backup leaves out, before the restored profile
 * replaces the device's own. Refusals are thrown as InvalidOperation.
 */
#include "profile/TikoProfileArchive.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/Numbers.h"
#include "base/Sha256.h"
#include "base/Text.h"
#include "base/TimeZone.h"
#include "core/online/ArenaRules.h"
#include "profile/ProfileJson.h"
#include "profile/TikoProfileSnapshot.h"

namespace tiko {
namespace {

constexpr std::string_view kFinishPending = "Bitte zuerst die ausstehende Live-Aktion abschließen.";
constexpr std::string_view kNotBackup = "Keine gültige ZELM-Sicherung.";
constexpr std::string_view kIncomplete = "Diese Datei ist keine vollständige ZELM-Sicherung.";
constexpr std::string_view kIncompatible = "Der gesicherte Spielstand ist nicht kompatibel.";
constexpr std::string_view kForeignEntry = "Die Sicherung enthält eine fremde Online-Wertung.";
constexpr std::string_view kBadRecords = "Die Sicherung enthält ungültige Rekorde.";
constexpr std::string_view kBadRuns = "Die Sicherung enthält ungültige Auftritte.";
constexpr std::size_t kMaxRecords = 20000;
constexpr std::size_t kMaxRuns = 10000;
// Counted in UTF-16 units, not bytes, so an umlaut counts as one.
constexpr std::size_t kMaxKeyLength = 240;

[[noreturn]] void Refuse(std::string_view message) { throw InvalidOperation(std::string(message)); }

void Require(bool condition, std::string_view message) {
  if (!condition) Refuse(message);
}

// The device's online identity and unfinished online actions never leave the device.
void StripDeviceFields(TikoProfile& profile) {
  profile.arenaToken.clear();
  profile.arenaClient.clear();
  // The alias falls back to the first listed one instead of becoming empty.
  profile.arenaAlias = std::string(ArenaRules::Aliases[0]);
  profile.arenaPending = ArenaPending{};
  profile.arenaHistory.clear();
  profile.competitionPending.clear();
  profile.loungeReviveVoucher.clear();
}

// Both ends are allowed, 0 and 100; NaN and infinities fail.
bool Percent(double value) { return IsFinite(value) && value >= 0 && value <= 100; }

// Every element of a listed array is an object (no null entries).
bool AllObjects(const JsonValue& list) {
  for (const JsonValue& item : list)
    if (!item.is_object()) return false;
  return true;
}

// The text may be empty; only a missing key or another JSON type fails.
bool PresentText(const JsonValue& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string();
}

// Needs both forms of the payload: the profile for its values, and the raw JSON for what the typed
// fields cannot show, such as a missing list or a run without an id.
void CheckProfile(const TikoProfile& p, const JsonValue& value) {
  const auto& pending = p.arenaPending;
  Require(pending.kind.empty() && pending.json.empty() && pending.tx.empty() && pending.cost == 0, kIncompatible);
  auto records = value.find("records");
  auto runs = value.find("runs");
  bool listsPresent = records != value.end() && records->is_array() && runs != value.end() && runs->is_array();
  // Must come before the checks of the list entries: these dereference both iterators, which is
  // only valid once the lists are known to be present. Versions 14 and 15 pass, 13 and 16 are
  // refused.
  Require(p.version >= 14 && p.version <= 15 && listsPresent, kIncompatible);
  Require(p.records.size() <= kMaxRecords && p.runs.size() <= kMaxRuns && p.xp >= 0 && p.vBalance >= 0, kIncompatible);
  Require(IsFinite(p.volume) && IsFinite(p.previewVolume) && IsFinite(p.offset) && IsFinite(p.approach), kIncompatible);
  // Encode clears these fields, so a payload that carries an identity did not come from it
  // unchanged.
  Require(p.arenaClient.empty() && p.arenaToken.empty(), kIncompatible);
  Require(p.competitionPending.empty(), kForeignEntry);
  Require(AllObjects(*records), kBadRecords);
  for (const TikoRecord& record : p.records) {
    Require(!record.key.empty() && Utf16Length(record.key) <= kMaxKeyLength, kBadRecords);
    Require(record.score >= 0 && record.combo >= 0, kBadRecords);
    Require(Percent(record.accuracy) && Percent(record.best_accuracy), kBadRecords);
  }
  Require(AllObjects(*runs), kBadRuns);
  // Checked on the raw JSON, as both texts must be present there.
  for (const JsonValue& run : *runs) Require(PresentText(run, "id") && PresentText(run, "key"), kBadRuns);
  for (const TikoRun& run : p.runs) Require(Percent(run.accuracy) && IsFinite(run.meanError), kBadRuns);
}

}  // namespace

std::string TikoProfileArchive::Hash(std::string_view value) { return Sha256Hex(value); }

bool TikoProfileArchive::Finite(double value) noexcept { return IsFinite(value); }

// The source is const and is copied by way of its JSON, so stripping the identity touches only the
// copy.
std::string TikoProfileArchive::Encode(const TikoProfile& source) {
  if (source.HasArenaPending()) Refuse(kFinishPending);
  TikoProfile copy(source.DataFolder(), source.CatalogState());
  FromJsonInto(ToJson(source), copy);
  StripDeviceFields(copy);
  Envelope envelope;
  // The payload is stored as a text, not as nested JSON. The digest therefore covers exact bytes
  // and does not depend on the indentation of the envelope.
  envelope.payload = JsonWrite(copy);
  envelope.created = FormatRoundTrip(source.TimeSource().UtcNow().WithKind(DateTimeKind::Utc));
  // The digest finds damage in transit or storage. It is no seal: anyone can edit the payload and
  // write a matching digest, so it never proves where a backup came from; the checks of Decode are
  // what keeps impossible values out.
  envelope.sha256 = Hash(envelope.payload);
  std::string text = JsonWrite(envelope, true);
  // Measures the finished text with its indentation and escaped quotes, the same size Decode
  // compares with the limit; exactly 4194304 bytes still pass.
  if (text.size() > MaxBytes) Refuse("Der Spielstand ist zu groß für eine Sicherung.");
  return text;
}

std::unique_ptr<TikoProfile> TikoProfileArchive::Decode(std::string_view text, DateTime& created,
                                                        const std::string& dataFolder,
                                                        std::shared_ptr<TikoCatalogState> catalog) {
  // The size is checked before parsing, so an oversized text costs no parsing work.
  Require(!IsBlank(text) && text.size() <= MaxBytes, kNotBackup);
  JsonValue outer = ParseSecretJson(text);
  Require(!outer.is_null(), kIncomplete);
  Envelope envelope;
  FromJsonInto(outer, envelope);
  Require(envelope.schema == 1 && envelope.game == Game && !envelope.payload.empty(), kIncomplete);
  // A matching digest only says the payload arrived as it was written (see Encode).
  Require(envelope.sha256 == Hash(envelope.payload), kIncomplete);
  auto when = TryParseRoundTrip(envelope.created, *TimeZone::Utc());
  Require(when.has_value(), kIncomplete);

  JsonValue value = ParseSecretJson(envelope.payload);
  Require(value.is_object(), kIncompatible);
  auto profile = std::make_unique<TikoProfile>(dataFolder, std::move(catalog));
  // Has to run before the payload is read in; afterwards it would wipe the values just restored.
  ZeroStoredFields(*profile);
  FromJsonInto(value, *profile);
  profile->ReindexLedger();
  // Runs before the migration, so the checks see the values as they were stored, including the
  // version number.
  CheckProfile(*profile, value);
  profile->arenaPending = ArenaPending{};
  profile->RepairAndMigrate();
  // Set only after everything has passed; when Decode throws, the caller's value stays as it was.
  created = *when;
  return profile;
}

void TikoProfileArchive::WriteRecovery(const TikoProfile& current, const std::string& path) {
  std::string content = Encode(current);
  DateTime created;
  // A trial read whose result is dropped. If the backup cannot be read back, this throws before
  // the file at path is written.
  Decode(content, created, current.DataFolder(), current.CatalogState());
  AtomicWriteOptions options;
  options.keepPrevious = false;
  WriteTextAtomic(path, content, options);
}

// The restored profile takes over the device's identity, history and unsent competition entries,
// none of which a backup contains. The pending check comes first, so a refusal leaves the restored
// profile unchanged.
void TikoProfileArchive::RetainDeviceIdentity(TikoProfile& restored, const TikoProfile& device) {
  if (device.HasArenaPending()) Refuse(kFinishPending);
  restored.arenaClient = device.arenaClient;
  restored.arenaToken = device.arenaToken;
  restored.arenaAlias = device.arenaAlias;
  restored.arenaHistory = device.arenaHistory;
  restored.arenaPending = ArenaPending{};
  restored.competitionPending = device.competitionPending;
}

}  // namespace tiko
