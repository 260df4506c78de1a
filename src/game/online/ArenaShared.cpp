// What the arena page shares with the result broadcast, the wish picker and the wallet: whether the
// last result may be published, the chat readiness line, the arena bookings, the selected radio
// track with the player's best behind it, the availability hints, and the start of a bounty hunt.

#include <algorithm>
#include <cstdlib>

#include "core/online/ArenaRules.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/online/TikoArenaClient.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;

// Everything here reads the catalog, the profile and the arena client's cached State and turns
// them into answers or text for the arena pages. The cached state can be absent, so the chat and
// bounty methods check for it before reading. A bounty start goes through EnterArenaBounty, which
// asks ArenaBountyAvailable for a verdict and its explanation, then either closes the arena and
// calls StartBountyHunt or shows the explanation as a notice. StartBountyHunt sets difficulty and
// arcade mode first, since the song is started afterwards.
constexpr std::size_t kReceiptRows = 5;

const char* ReceiptKind(const std::string& kind) {
  if (kind == "shout") return "Score veröffentlicht";
  if (kind == "wish") return "Radio-Wunsch";
  return "Live-Kopfgeld";
}

}  // namespace

// Returns nullptr when arenaSongIndex is negative or past the end of the catalog, so callers must
// check before using the song.
const Song* TikoGame::ArenaSong() const {
  if (arenaSongIndex < 0 || arenaSongIndex >= static_cast<std::int32_t>(catalog.songs.size())) return nullptr;
  return &catalog.songs[static_cast<std::size_t>(arenaSongIndex)];
}

const Song* TikoGame::CatalogSongById(const std::string& id) const {
  int index = id.empty() ? -1 : CatalogIndexOf(id);
  return index >= 0 ? &catalog.songs[static_cast<std::size_t>(index)] : nullptr;
}

// Practice and calibration runs are refused before the run itself is read. A radio run needs
// RadioReportEligible as well, and a score of 0 is not publishable even when the run was
// completed.
bool TikoGame::ArenaResultEligible() const {
  if (!lastRun || practice || calibrationRun) return false;
  const TikoRun& run = *lastRun;
  if (run.aborted || run.encore || run.song == "tages-gig") return false;
  if (run.song == "live-radio" && !RadioReportEligible()) return false;
  return run.score > 0 && ArenaRules::Id(run.id);
}

// ---- Chat readiness ----

std::string TikoGame::ChatReadiness() const {
  if (arenaClient == nullptr || !arenaClient->FreshState())
    return "○ Chat-Status wird geprüft · Arena-Ticker separat verfügbar";
  const std::string state = arenaClient->State ? arenaClient->State->chat.state : "";
  // A wait of 0 while the state still says "cooldown" or "daily_limit" means the countdown has
  // ended but the cached state has not caught up, so those branches announce a new check instead
  // of a duration.
  std::int32_t wait = arenaClient->ChatWaitSeconds();
  if (state == "ready") return "✓ Live-Chat bereit · Veröffentlichung nach Bestätigung";
  if (state == "cooldown")
    return wait > 0 ? "◷ Live-Chat · Sendepause noch " + Duration(wait)
                    : "◷ Sendepause endet · Status wird erneut geprüft";
  if (state == "daily_limit")
    return wait > 0 ? "◷ Chat-Tageslimit · frei in " + Duration(wait)
                    : "◷ Chat-Tageslimit · Status wird erneut geprüft";
  if (state == "quota_paused") return "○ Live-Chat pausiert · API-Tagesbudget erreicht";
  if (state == "no_live_chat") return "○ Livestream-Chat gerade nicht verbunden";
  return "○ Chat-Status nicht verfügbar · Arena-Ticker separat verfügbar";
}

std::string TikoGame::ChatPreview() const {
  return ChatReadiness() +
         "\nDein Ergebnis erscheint im Arena-Ticker. Chat-Status ist eine Momentaufnahme; keine automatische "
         "Warteschlange.";
}

// ---- Bookings ----

void TikoGame::BuildArenaWalletReceipts(RectTransform& list) {
  if (profile->arenaHistory.empty()) return;
  ProgressHeading(list, "DEINE ARENA-BUCHUNGEN", "Bestätigt und gespeichert · keine erneute Auszahlung");
  std::size_t shown = std::min(profile->arenaHistory.size(), kReceiptRows);
  for (std::size_t i = 0; i < shown; ++i) {
    const ArenaWalletEntry& entry = profile->arenaHistory[i];  // newest first
    RectTransform* row = Row(list, "Arena V receipt", 130);
    // The sign is written separately and the amount taken as an absolute value, so -20 reads "−20
    // V" with a true minus sign. Widening before llabs keeps even the smallest 32-bit value
    // representable.
    std::string change = std::string(entry.change > 0 ? "+" : "−") +
                         std::to_string(std::llabs(static_cast<long long>(entry.change))) + " V";
    ArenaCopy(std::string(ReceiptKind(entry.kind)) + " · " + change, *row, 27, 0.045f, 0.65f, 0.91f, 0.25f, true)
        ->SetColor(gold);
    // The song may be empty or missing from the catalog; the row then falls back to a general
    // title instead of being left out.
    const Song* song = CatalogSongById(entry.song);
    ArenaCopy(song != nullptr ? song->title : "Dein Auftritt", *row, 23, 0.045f, 0.34f, 0.91f, 0.24f, false)
        ->SetColor(cream);
    ArenaCopy(std::to_string(entry.before) + " → " + std::to_string(entry.after) + " V · bereits gebucht", *row, 21,
              0.045f, 0.07f, 0.91f, 0.21f, false)
        ->SetColor(muted);
  }
}

// ---- Wishes and bounties ----

ArenaTrack TikoGame::SelectedRadioTrack() const {
  // A wished track wins over the arena selection. Without one, the selected catalog song is looked
  // up in the client's track list, and if it is not listed there a track is built from the catalog
  // data with no cover. With neither wish nor song the result is a default ArenaTrack.
  if (wishedTrack) return *wishedTrack;
  const Song* song = ArenaSong();
  if (song == nullptr) return {};
  for (const ArenaTrack& track : arenaClient->Tracks)
    if (track.id == song->id) return track;
  return ArenaTrack{.id = song->id, .title = song->title, .genre = song->genre, .cover = "", .gameId = song->id};
}

std::optional<TikoRecord> TikoGame::ArenaBest(const std::string& songId) const {
  // The suffix only picks which records count: the current mode's, over every chart revision.
  std::size_t level = static_cast<std::size_t>(std::clamp(difficulty, 0, 3));
  return profile->Best(songId + ":" + difficultyKeys[level] + (profile->arcadeMode ? ":arcade-arena" : ":full-arena"));
}

// The checks run in order of urgency: a running connection, then an unconfirmed action, and only
// then the balance. The text is a hint only; nothing is reserved or booked here.
std::string TikoGame::ArenaWishAvailability(std::int32_t cost) const {
  if (arenaClient->Busy) return "Verbindung läuft. Bitte kurz warten.";
  if (profile->HasArenaPending()) return "Zuerst die unbestätigte Aktion prüfen.";
  std::int32_t available = profile->ArenaAvailableV();
  if (available >= cost) return "Die nächste Ansicht zeigt die Bestätigung.";
  // The subtraction is done in 64 bits so it cannot overflow. With a cost of 50 and 20 V available
  // it reads "Noch 30 V nötig."
  return "Noch " + std::to_string(static_cast<std::int64_t>(cost) - available) + " V nötig.";
}

bool TikoGame::ArenaBountyAvailable(std::string& explanation) {
  // This default text stands whenever a check below returns false without setting its own: no
  // state, a bounty score of 0 or less, or an unsupported difficulty or mode.
  explanation = "Die Herausforderung wird geprüft.";
  const ArenaState* state = arenaClient->State.get();
  if (state == nullptr || state->radio.bounty.score <= 0) return false;
  const ArenaBounty& bounty = state->radio.bounty;
  const Song* song = CatalogSongById(bounty.song);
  if (song == nullptr) {
    explanation = "Dieser Song ist im Spiel noch nicht verfügbar.";
    return false;
  }
  // A key that is not found yields end(), so its distance equals the number of keys and the single
  // test for level > 2 rejects it together with "extreme" at index 3.
  auto key = std::find(difficultyKeys.begin(), difficultyKeys.end(), bounty.difficulty);
  std::ptrdiff_t level = key - difficultyKeys.begin();
  bool arcade = bounty.mode == "arcade";
  if (level > 2 || (!arcade && bounty.mode != "full")) return false;  // unknown, extreme, or another cut
  auto k = static_cast<std::int32_t>(level);
  const std::string& name = difficultyNames[static_cast<std::size_t>(k)];
  if (!SongOpen(*song)) {
    explanation = "Spiele diesen Song zuerst frei.";
    return false;
  }
  if (!profile->CanPlay(song->id, k)) {
    explanation = "Für diese Herausforderung zuerst " + name + " freispielen.";
    return false;
  }
  // Only the full version needs this second unlock; an arcade bounty skips it.
  if (!arcade && !profile->CanPlayFull(song->id)) {
    explanation = "Spiele zuerst den vollen Song frei.";
    return false;
  }
  std::optional<std::string> revision = song->Revision(k, arcade);
  // Both revisions must be known and equal, because scores from different charts are not
  // comparable. A bounty without a revision, or a song without one for this level and mode, ends
  // in the refusal below.
  if (!bounty.revision.empty() && revision && *revision == bounty.revision) {
    explanation = name + " · " + (arcade ? "Arcade" : "Voller Song") + " · kein V-Einsatz";
    return true;
  }
  explanation = "Diese Herausforderung gehört zu einer anderen Partitur.";
  return false;
}

void TikoGame::EnterArenaBounty() {
  std::string explanation;
  if (ArenaBountyAvailable(explanation)) {
    CloseArena();
    return StartBountyHunt();
  }
  // The notice is set before the page is rebuilt, and the arena stays open so the player can read
  // why the hunt did not start.
  arenaClient->Notice(explanation);
  BuildArena();
}

// Checks the state, the score and the song again but not the unlocks or the revision, so callers
// have to consult ArenaBountyAvailable first, as EnterArenaBounty does.
void TikoGame::StartBountyHunt() {
  const ArenaState* state = arenaClient->State.get();
  if (state == nullptr || state->radio.bounty.score <= 0) return;
  const ArenaBounty& bounty = state->radio.bounty;
  int index = CatalogIndexOf(bounty.song);
  if (index < 0) return;
  auto key = std::find(difficultyKeys.begin(), difficultyKeys.end(), bounty.difficulty);
  std::ptrdiff_t level = key - difficultyKeys.begin();
  // An unknown key starts on the first level, "extreme" on the highest a bounty can hold.
  difficulty = key == difficultyKeys.end() ? 0 : std::min(static_cast<std::int32_t>(level), 2);
  profile->arcadeMode = bounty.mode == "arcade";
  // The run reads the score to beat and its pace from the live state; no V is spent.
  StartCatalogSong(index);
}

}  // namespace tiko
