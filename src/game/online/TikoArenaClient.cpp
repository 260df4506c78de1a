/*
 * Fetches the arena state, track list, daily setlist and leaderboards, and sends the profile's
 * pending action and queued records, each as a coroutine that suspends until its answer is in.
 * Reads replace stored data only after their checks pass, so a bad answer leaves the last good
 * data standing. An action runs from Send through SendPending, which registers the device first if
 * needed, to Answered, which passes on to Finish or Reject. FlushCompetition walks the record
 * queue under the same registered flag, with Booked judging each answer. Busy, refreshing and
 * recordingCompetition each keep a second run of their own routine out.
 */
#include "game/online/TikoArenaClient.h"

#include <cmath>

#include "base/Json.h"
#include "base/Log.h"
#include "base/Text.h"
#include "core/online/ArenaRegistration.h"
#include "core/online/StageWishes.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "game/online/FlagGuard.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr std::size_t kPlanLength = 24;
constexpr std::size_t kMessageLength = 240;

const char* const kSending = "Verbindung zur Live-Arena …";
const char* const kOffline = "Offline · keine V abgebucht. Aktion später bestätigen.";
const char* const kNoSession = "Keine Verbindung · keine V abgebucht. Erneut prüfen.";
const char* const kUnreadableReceipt = "Antwort nicht lesbar · keine V abgebucht. Erneut prüfen.";
const char* const kMismatch = "Bestätigung passt nicht · keine V abgebucht.";
const char* const kNotSaved = "Noch nicht gespeichert · Bestätigung erneut prüfen. Dein Konto bleibt erhalten.";
const char* const kRejectNotSaved = "Speichern nicht möglich · Aktion bleibt zur Prüfung vorgemerkt.";
const char* const kSettledDefault = "Aktion bestätigt.";
const char* const kTracksKept = "Radio-Songliste bleibt beim letzten Stand.";

std::shared_ptr<engine::WebRequest> Fetch(engine::WebRequestOptions options) {
  return engine::App::Current()->Web().Send(std::move(options));
}

bool ClientError(int status) { return status >= 400 && status <= 499; }

// A server text the player reads: short, without control or direction characters.
std::string ShownText(const std::string& text, const char* fallback) {
  // The limit counts bytes, so an umlaut in UTF-8 uses two of the 240. A text that is too long is
  // replaced as a whole, not cut, which avoids splitting a character.
  if (text.empty() || text.size() > kMessageLength || HasControlCharacters(text)) return fallback;
  return text;
}

}  // namespace

template <class T>
AnswerRead TikoArenaClient::ReadAnswer(const std::string& body, T& record) {
  // A blank body is told apart from a broken one because callers react differently: Answered shows
  // NoReceipt for the first and the unreadable text for the second.
  if (IsBlank(body)) return AnswerRead::Empty;
  try {
    // JsonRead reports bad input by throwing. The assignment happens only after a full parse, so
    // on Unreadable the caller's record keeps the value it came with.
    record = JsonRead<T>(body);
    return AnswerRead::Read;
  } catch (const std::exception&) {
    return AnswerRead::Unreadable;
  }
}

// The template body lives in this source file, so a record type read from another source file
// needs an explicit instantiation here or the link fails. Types read in this file are instantiated
// by their use.
template AnswerRead TikoArenaClient::ReadAnswer<StageWishResponse>(const std::string&, StageWishResponse&);

double TikoArenaClient::Now() { return engine::Time::RealTime(); }

// Both conditions are needed: a failed refresh clears stateConnected at once, while a state nobody
// refreshed goes stale by age after 65 seconds.
bool TikoArenaClient::FreshState() const { return stateConnected && Now() - stateAt < FreshSeconds; }

std::int32_t TikoArenaClient::ChatWaitSeconds() const {
  if (!State) return 0;
  // Counts the server's wait down from the moment the state arrived. With retryAfter 5, stateAt
  // 100 and a current time of 102.4, 2.6 seconds remain and are shown as 3; once the wait has
  // passed, the max holds the result at 0.
  float wait = static_cast<float>(State->chat.retryAfter) + static_cast<float>(stateAt) - static_cast<float>(Now());
  return static_cast<std::int32_t>(std::max(0.0f, std::ceil(wait)));
}

engine::WebRequestOptions TikoArenaClient::Request(const std::string& path, double timeoutSeconds) {
  const auto& settings = engine::App::Current()->Settings();
  engine::WebRequestOptions options;
  options.url = GameServer{settings.serverHost, settings.serverPort}.Origin() + path;
  options.timeoutSeconds = timeoutSeconds;
  options.maxBytes = MaxAnswerBytes;
  return options;
}

engine::WebRequestOptions TikoArenaClient::Post(const std::string& route, const std::string& json,
                                                const TikoProfile& profile) const {
  auto options = Request("/api/arena/" + route, timeouts.action);
  options.method = "POST";
  options.body = json;
  options.headers = {{"Content-Type", "application/json"}};
  // The headers are assigned as a whole just above, so the identity has to be added afterwards or
  // it would be overwritten.
  AddIdentity(options, profile.arenaClient, profile.arenaToken);
  return options;
}

void TikoArenaClient::AddIdentity(engine::WebRequestOptions& options, const std::string& client,
                                  const std::string& token) {
  options.headers.push_back({"X-Arena-Client", client});
  options.headers.push_back({"Authorization", "Bearer " + token});
}

std::string TikoArenaClient::BoardPath(const std::string& song, const std::string& level, const std::string& mode) {
  std::string path = "/api/arena/leaderboard?song=" + PercentEncode(song) + "&difficulty=" + level + "&mode=" + mode;
  // Only daily boards carry the medley version; other modes get the path without it.
  if (mode == "daily") path += "&medleyVersion=2";
  return path;
}

// ---- State, tracks, day, boards ----

void TikoArenaClient::AcceptState(const ArenaState& state) {
  stateConnected = true;
  // Pages still holding the previous shared pointer keep a valid, unchanged state, because
  // acceptance swaps the pointer and does not edit the object.
  State = std::make_shared<const ArenaState>(state);
  stateAt = Now();
  // A connection text of an earlier refresh no longer holds once the arena answered.
  for (const char* text : {Unreadable, Unavailable, LastKnown, Offline})
    if (Message == text) Message.clear();
}

engine::Routine TikoArenaClient::Refresh() {
  // A call during a running refresh returns at once and skips the track list too; it does not wait
  // for the first one to finish.
  if (refreshing) co_return;
  {
    FlagGuard guard(refreshing);
    auto request = Fetch(Request("/api/arena/state", timeouts.state));
    co_await engine::WaitFor{request};
    ArenaState state;
    if (!request->Succeeded()) {
      stateConnected = false;
      // State itself is kept on failure, so the text depends on whether there is an older state
      // left to show.
      Message = State ? LastKnown : Offline;
    } else if (AnswerRead read = ReadAnswer(request->Body(), state); read == AnswerRead::Read && state.ok) {
      AcceptState(state);
    } else {
      stateConnected = false;
      // An empty body and a readable one with ok false both end as Unavailable; only a parse
      // failure is called unreadable.
      Message = read == AnswerRead::Unreadable ? Unreadable : Unavailable;
    }
  }
  // Runs after the guard's block and after failed state requests as well, since the track list has
  // its own route and its own age limit.
  co_await RefreshTracks();
}

engine::Routine TikoArenaClient::RefreshTracks() {
  // The age limit applies only while there are tracks to show. An empty list is requested again on
  // the next call, however recent the last attempt was.
  if (Now() - catalogAt < CatalogSeconds && !Tracks.empty()) co_return;
  // Stamped before the request, so a failed attempt also counts against the 60 seconds when an
  // older list exists.
  catalogAt = Now();
  auto request = Fetch(Request("/api/arena/catalog", timeouts.catalog));
  co_await engine::WaitFor{request};
  if (!request->Succeeded()) co_return;
  ArenaRadioCatalog catalog;
  AnswerRead read = ReadAnswer(request->Body(), catalog);
  if (read == AnswerRead::Unreadable) Message = kTracksKept;
  // A list above MaxTracks is refused as a whole rather than shortened, and the old tracks stay.
  if (read == AnswerRead::Read && catalog.ok && catalog.tracks.size() <= MaxTracks) Tracks = std::move(catalog.tracks);
}

engine::Routine TikoArenaClient::RefreshDaily() {
  auto request = Fetch(Request("/api/arena/daily", timeouts.daily));
  co_await engine::WaitFor{request};
  DailySetlist daily;
  if (!request->Succeeded() || ReadAnswer(request->Body(), daily) != AnswerRead::Read) co_return;
  // A setlist is taken only with exactly three songs and a plan of 24 characters; otherwise the
  // previous Daily remains, and its day has to be compared before use, as DailyGigStart does.
  if (daily.ok && daily.songs.size() == 3 && daily.plan.size() == kPlanLength) Daily = std::move(daily);
}

// The strings and the callback are taken by value because the coroutine frame must own them across
// the wait, when the caller's temporaries are gone.
engine::Routine TikoArenaClient::GetBoard(std::string song, std::string level, std::string mode,
                                          std::function<void(std::optional<CompetitionBoard>)> done) {
  auto request = Fetch(Request(BoardPath(song, level, mode), timeouts.board));
  co_await engine::WaitFor{request};
  CompetitionBoard board;
  bool read = request->Succeeded() && ReadAnswer(request->Body(), board) == AnswerRead::Read && board.ok;
  // The callback runs on failure too, with nullopt, so a waiting page can end its loading display.
  if (done) done(read ? std::optional<CompetitionBoard>(std::move(board)) : std::nullopt);
}

// ---- The pending action ----

engine::Routine TikoArenaClient::Register(TikoProfile& profile, bool& succeeded) {
  auto request = Fetch(Post("session", JsonWrite(ArenaRegistration{profile.arenaClient, profile.arenaToken}), profile));
  co_await engine::WaitFor{request};
  // The HTTP result alone decides; the body of the session answer is not read. The outcome goes
  // through a reference into the awaiting caller's frame, which stays alive while it is suspended.
  succeeded = request->Succeeded();
  if (succeeded) registered = true;
}

engine::Routine TikoArenaClient::Send(TikoProfile& profile) {
  // The profile is held by reference across several waits, so it must outlive the routine.
  if (Busy || !profile.HasArenaPending()) co_return;
  {
    FlagGuard guard(Busy);
    co_await SendPending(profile);
  }
  co_await Refresh();
}

engine::Routine TikoArenaClient::SendPending(TikoProfile& profile) {
  Message = kSending;
  // Kind and body are copied before the first wait, so the request is built from the action as it
  // stood when sending began.
  const std::string kind = profile.arenaPending.kind;
  const std::string json = profile.arenaPending.json;
  if (!engine::App::Current()->Web().Reachable()) {
    Message = kOffline;
    co_return;
  }
  // The flag lives in the client, not in the profile, so a new client registers before its first
  // action. Reject and Booked clear it on a 401, which makes the next send register again.
  if (!registered) {
    bool ok = false;
    co_await Register(profile, ok);
    if (!ok) {
      Message = kNoSession;
      co_return;
    }
  }
  auto request = Fetch(Post(kind, json, profile));
  co_await engine::WaitFor{request};
  Answered(profile, *request);
}

void TikoArenaClient::Answered(TikoProfile& profile, const engine::WebRequest& answer) {
  ArenaReceipt receipt;
  if (answer.Succeeded()) {
    AnswerRead read = ReadAnswer(answer.Body(), receipt);
    if (read == AnswerRead::Read) return Finish(profile, receipt);
    // Without a readable receipt nothing is known: the action stays and is checked again.
    Message = read == AnswerRead::Empty ? NoReceipt : kUnreadableReceipt;
    return;
  }
  // The state must be Done before the status is trusted as the server's verdict. A 500 or a broken
  // connection falls through to NoReceipt and keeps the action.
  if (answer.State() == engine::WebState::Done && ClientError(answer.Status())) {
    AnswerRead read = ReadAnswer(answer.Body(), receipt);
    // Neither the empty code nor invalid_response is in Explain's table, so both show its general
    // text. The action is still dropped, since the 4xx status is the refusal.
    std::string code = read == AnswerRead::Read ? receipt.error : read == AnswerRead::Empty ? "" : "invalid_response";
    return Reject(profile, code, answer.Status());
  }
  Message = NoReceipt;
}

void TikoArenaClient::Reject(TikoProfile& profile, const std::string& code, int status) {
  if (status == 401) registered = false;
  try {
    // The refusal text is set only after RejectArena returns; if it throws, the player is told
    // that the action stays queued.
    profile.RejectArena(true);
    Message = Explain(code);
  } catch (const std::exception& error) {
    LogFailure("Arena-Ablehnung nicht gespeichert", error);
    Message = kRejectNotSaved;
  }
}

void TikoArenaClient::Finish(TikoProfile& profile, const ArenaReceipt& receipt) {
  // Taken before SettleArena, which may change the balance, because Settled reports the balance
  // from before the booking.
  const std::int32_t before = profile.vBalance;
  try {
    if (!profile.SettleArena(&receipt, true)) {
      Message = kMismatch;
      return;
    }
  } catch (const std::exception& error) {
    LogFailure("Arena-Buchung nicht gespeichert", error);
    Message = kNotSaved;
    return;
  }
  Message = ShownText(receipt.message, kSettledDefault);
  // Raised last, so listeners see the settled profile and the final Message. The mismatch and save
  // failures return earlier and raise nothing.
  Settled.Raise(receipt, before);
}

std::string TikoArenaClient::Explain(const std::string& code) {
  static const std::pair<const char*, const char*> kTexts[] = {
      {"unknown_song", "Dieser Auftritt wird am Server noch nicht unterstützt. Dein Ergebnis bleibt gespeichert."},
      {"invalid_chart", "Dieser Auftritt wird am Server noch nicht unterstützt. Dein Ergebnis bleibt gespeichert."},
      {"invalid_score",
       "Dieser Rekord passt nicht zur aktuellen Chart-Version · spiele einen neuen Lauf. Keine V abgebucht."},
      {"bounty_active", "Ein Kopfgeld ist noch aktiv · keine V abgebucht."},
      {"invalid_counts", "Der Session-Bericht ist unvollständig. Dein gespeichertes Ergebnis bleibt erhalten."},
      {"invalid_radio_duration", "Der Session-Bericht ist unvollständig. Dein gespeichertes Ergebnis bleibt erhalten."},
      {"wish_queue_full", "Ein Wunsch wartet bereits · keine V abgebucht."},
      {"wish_daily_limit", "Tageslimit erreicht · 5 Radio-Wünsche pro Tag. Keine V abgebucht."},
      {"too_many_requests", "Kurze Arena-Pause · später erneut versuchen. Keine V abgebucht."},
      {"song_already_playing", "Der Song läuft gerade · keine V abgebucht."},
  };
  // Compares a std::string with a C string, so the text counts and not the pointer. A code without
  // an entry gets the general refusal below.
  for (const auto& [known, text] : kTexts)
    if (code == known) return text;
  return "Aktion nicht angenommen · keine V abgebucht. Bitte erneut versuchen.";
}

// ---- The record queue ----

engine::Routine TikoArenaClient::FlushCompetition(TikoProfile& profile) {
  // Nothing is sent before a state has been accepted, and only while that state names competition
  // version 1. These early returns also skip the closing Refresh.
  if (recordingCompetition || profile.competitionPending.empty() || !State || State->competitionVersion != 1) co_return;
  {
    FlagGuard guard(recordingCompetition);
    bool ok = registered;
    if (!ok) co_await Register(profile, ok);
    if (!ok) co_return;
    // One walk over the queue as it stood, head first. An entry whose answer could not be booked
    // (refused, empty, unreadable receipt, no answer) stays at the head and ends the walk; the
    // next flush sends it again.
    std::vector<std::string> queued;
    // Only the ids are copied. Bookings change the queue during the walk, and iterators held
    // across a wait could dangle, so each entry is looked up again by tx.
    for (const auto& entry : profile.competitionPending) queued.push_back(entry.tx);
    for (const auto& tx : queued) {
      auto entry = std::find_if(profile.competitionPending.begin(), profile.competitionPending.end(),
                                [&](const CompetitionSubmission& queuedEntry) { return queuedEntry.tx == tx; });
      // An entry that left the queue while another one was being sent is skipped.
      if (entry == profile.competitionPending.end()) continue;
      auto request = Fetch(Post("record", JsonWrite(*entry), profile));
      co_await engine::WaitFor{request};
      if (!Booked(profile, tx, *request)) break;
    }
  }
  co_await Refresh();
}

bool TikoArenaClient::Booked(TikoProfile& profile, const std::string& tx, const engine::WebRequest& answer) {
  // Without a finished answer the status becomes 0, so no stale number can match the 400, 401 or
  // 409 cases below.
  const int status = answer.State() == engine::WebState::Done ? answer.Status() : 0;
  try {
    if (answer.Succeeded()) {
      CompetitionReceipt receipt;
      // A receipt for another tx counts as no receipt, so one record is never settled with the
      // answer to another.
      if (ReadAnswer(answer.Body(), receipt) != AnswerRead::Read || receipt.tx != tx ||
          !profile.SettleCompetition(&receipt, true))
        return false;  // refused or empty: kept for a later flush
      CompetitionSettled.Raise(receipt);
      return true;
    }
    // These two statuses concern this one record, so it goes to BackstageCompetitionReject and the
    // walk moves on to the next. Other failures end the walk.
    if (status == 400 || status == 409) {
      profile.BackstageCompetitionReject(tx);
      return true;
    }
  } catch (const std::exception& error) {
    LogFailure("Arena-Rekord nicht gespeichert", error);
    return false;
  }
  if (status == 401) registered = false;
  return false;
}

}  // namespace tiko
