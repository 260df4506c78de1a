/*
 * Answers the arena's HTTP routes from memory and keeps the state on disk as a journal of JSON
 * lines. The constructor replays the journal, then registers the routes. An action or record takes
 * one path: Identity checks the session, Act looks for a stored answer, Action or Record builds
 * the answer and a function that makes the change, and Remember has Journal write the line before
 * that function runs. A restart repeats the changes through ApplyAction and ApplyRecord with the
 * journaled time. mutex_ guards the shared state; helpers such as Act, Journal and OnAir expect
 * their caller to hold it.
 */
#include "server/ArenaStandIn.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Sha256.h"
#include "core/chart/MedleyPlan.h"
#include "core/online/ArenaReceipt.h"
#include "core/online/ArenaRegistration.h"
#include "core/online/ArenaRules.h"
#include "core/online/CompetitionReceipt.h"
#include "core/online/StageWishes.h"
#include "core/radio/RadioEnvelope.h"

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFeedEntries = 50;
// The most entries Leaderboard sends; how many a board keeps is limits_.boardEntries.
constexpr std::size_t kBoardEntries = 10;
constexpr std::size_t kTraceTimes = 47;
constexpr std::size_t kStageWishes = 100;
// Plan cuts its digest to this length and RecordRefusal checks a submitted plan against it, so the
// two cannot drift apart.
constexpr std::size_t kPlanLength = 24;
// The one song name ActionRefusal accepts without a track, and only for a shout in radio mode.
constexpr std::string_view kRadioJamSong = "live-radio";

// Takes the exact length and lowercase digits only, so that a value has a single spelling: "ab"
// passes for length 2, "AB" and "abc" do not.
bool LowerHex(std::string_view text, std::size_t length) {
  return text.size() == length &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A stage-wish or track id: short, of letters, digits, '-' and '_' only.
bool SafeId(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

Response Json(int status, std::string body) { return Response{.status = status, .body = std::move(body)}; }

std::string Refusal(const std::string& code) {
  ArenaReceipt refusal;
  refusal.error = code;
  return JsonWrite(refusal);
}

bool KnownDifficulty(std::string_view key) {
  return key == "easy" || key == "normal" || key == "hard" || key == "extreme";
}

bool KnownCut(std::string_view mode) { return mode == "arcade" || mode == "full" || mode == "daily"; }

// An empty trace passes. Any other has to start at 0 and rise strictly: times 0, 5, 9 pass, while
// 0, 5, 5 and 1, 5, 9 fail.
bool TraceValid(const std::vector<ScorePoint>& trace) {
  if (trace.size() > kTraceTimes) return false;
  if (!trace.empty() && trace.front().time != 0) return false;
  for (std::size_t i = 1; i < trace.size(); ++i)
    if (!(trace[i].time > trace[i - 1].time)) return false;
  return true;
}

std::string ActionMessage(const std::string& kind) {
  if (kind == "wish") return "Dein Wunsch ist eingereiht.";
  if (kind == "bounty") return "Dein Kopfgeld ist live.";
  return "Dein Ergebnis läuft im Arena-Ticker.";
}

// A fresh seed when the folder holds none: two playable demo songs and two outside tracks.
ArenaSeed BuiltInSeed() {
  ArenaSeed seed;
  // The last two tracks have an empty gameId: they can be wished for, but RecordRefusal takes no
  // record for them and DailySongs passes them over. The programme below repeats the titles
  // exactly, because ActionRefusal compares a track's title with the one on air.
  seed.tracks = {{"radio-ketra-lom", "Ketra Lom", "Pop", "", "ketra-lom"},
                 {"radio-nachtzug", "Nachtzug", "Synth", "", "nachtzug"},
                 {"radio-weite", "Weite Felder", "Folk", "", ""},
                 {"radio-glas", "Glasregen", "Ambient", "", ""}};
  seed.programme = {"Ketra Lom", "Weite Felder", "Nachtzug", "Glasregen"};
  seed.watchtime = {.available = true, .hours = 1234.5, .radioHours = 321.25, .goal = 4000};
  return seed;
}

}  // namespace

// An empty folder leaves journalPath_ empty, and the state then lives in memory only. The replay
// comes before the routes, so no request meets a half-built state. The handlers capture this, so
// the arena has to outlive the server's use of them.
ArenaStandIn::ArenaStandIn(StandInServer& server, const std::string& folder, ArenaSeed seed, ArenaLimits limits)
    : seed_(std::move(seed)), limits_(limits) {
  if (!folder.empty()) {
    fs::create_directories(folder);
    journalPath_ = (fs::path(folder) / "journal.jsonl").string();
    std::ifstream in(journalPath_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only whole lines count; a line cut short by a crash is dropped from the file as well, so the
    // next append starts on a fresh line.
    std::size_t whole = text.rfind('\n');
    // For "a\nb" the last newline is at 1, so whole is 2 and the file is cut to "a\n". Without a
    // newline nothing is kept. A missing file reads as empty text, and then resize_file is not
    // called at all.
    whole = whole == std::string::npos ? 0 : whole + 1;
    if (whole < text.size()) fs::resize_file(journalPath_, whole);
    std::istringstream lines(text.substr(0, whole));
    // Skipped lines count as well: journalLines_ is the length of the file, which decides about
    // the next rewrite.
    for (std::string line; std::getline(lines, line); ++journalLines_) Replay(line);
  }
  server.Route("GET", "/api/arena/state", [this](const Request& r) { return State(r); });
  server.Route("GET", "/api/arena/catalog", [this](const Request&) { return Catalog(); });
  server.Route("GET", "/api/arena/daily", [this](const Request&) { return Daily(); });
  server.Route("GET", "/api/arena/leaderboard", [this](const Request& r) { return Leaderboard(r); });
  server.Route("GET", "/api/arena/stage-wishes", [this](const Request&) { return StageWishTotals(); });
  server.Route("POST", "/api/arena/session", [this](const Request& r) { return Session(r); });
  server.Route("POST", "/api/arena/stats", [this](const Request& r) { return StatsPost(r); });
  for (const char* route : {"wish", "bounty", "shout", "record", "stage-wishes"})
    server.Route("POST", std::string("/api/arena/") + route,
                 [this, name = std::string(route)](const Request& r) { return Identity(r, name); });
}

// The built-in seed stands in only for an absent file. A seed.json that does not parse throws to
// the caller instead of being replaced silently.
ArenaSeed ArenaStandIn::LoadSeed(const std::string& folder) {
  fs::path file = fs::path(folder) / "seed.json";
  if (folder.empty() || !fs::exists(file)) return BuiltInSeed();
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return JsonRead<ArenaSeed>(text);
}

// ---- Identity routes ----

Response ArenaStandIn::Identity(const Request& request, const std::string& route) {
  if (request.body.size() > MaxBodyBytes) return Json(413, Refusal("payload_too_large"));
  const std::string client = request.Header("X-Arena-Client");
  const std::string authorization = request.Header("Authorization");
  // Held until the answer is ready, so looking up the tx, checking the rules, writing the journal
  // and making the change are one step. Two copies of a request arriving together therefore take
  // effect once: the second finds the first one's answer.
  std::lock_guard lock(mutex_);
  auto session = sessions_.find(client);
  const std::string prefix = "Bearer ";
  // The session keeps only the token's digest, so the token sent is hashed before comparing. An
  // unknown client, a missing prefix and a wrong token get the same answer.
  if (session == sessions_.end() || !authorization.starts_with(prefix) ||
      Sha256Hex(authorization.substr(prefix.size())) != session->second.tokenSha)
    return Json(401, Refusal("unauthorized"));
  // Comes before the action is judged, so a refused action also keeps the client from being the
  // longest unused.
  UseSession(client, Now());
  Outcome outcome = Act(route, client, request.body);
  return Json(outcome.status, outcome.body);
}

// Makes resending harmless: a tx that already has an answer gets that answer again and changes
// nothing. Only accepted outcomes carry a tx and are remembered, so a refused request may be sent
// again under the same tx and is judged afresh.
ArenaStandIn::Outcome ArenaStandIn::Act(const std::string& route, const std::string& client, const std::string& body) {
  // Stage wishes need no tx, because each request replaces the client's whole list and a repeat
  // leaves the same state.
  if (route == "stage-wishes") return StageWishes(client, body);
  std::string tx;
  try {
    tx = JsonParse(body).value("tx", std::string());
  } catch (const std::exception&) {
    return {400, Refusal("invalid_request")};
  }
  auto stored = answers_.find(tx);
  if (stored != answers_.end()) {
    // The digest covers the body's bytes, so the same JSON with other spacing is a conflict, as is
    // the same tx from another client or on another route.
    if (stored->second.route == route && stored->second.client == client &&
        stored->second.requestSha == Sha256Hex(body))
      return {stored->second.status, stored->second.body};
    return {409, Refusal("tx_conflict")};
  }
  Outcome outcome = route == "record" ? Record(client, body) : Action(route, client, body);
  if (!outcome.tx.empty()) Remember(route, client, body, outcome);
  // The change was made inside Remember; dropping the function keeps a caller from running it
  // twice.
  outcome.apply = nullptr;
  return outcome;
}

// Decides without changing the arena's records: the receipt is built from the present state, and
// the change travels in the outcome as a function for Remember to run once the line is on disk.
ArenaStandIn::Outcome ArenaStandIn::Action(const std::string& kind, const std::string& client,
                                           const std::string& body) {
  ArenaSubmission action;
  try {
    action = JsonRead<ArenaSubmission>(body);
  } catch (const std::exception&) {
    return {400, Refusal("invalid_request")};
  }
  // Counts down what RefuseNext set. Resent answers, records and stage wishes do not reach this
  // point and use none of it up.
  if (refuse_ > 0) {
    --refuse_;
    return {429, Refusal("too_many_requests")};
  }
  // Codes that depend on the present state of the arena become 409 and the daily limit 429; the
  // others stay 400, as faults of the request itself.
  if (auto code = ActionRefusal(kind, client, action)) {
    int status = 400;
    if (*code == "wish_queue_full" || *code == "bounty_active" || *code == "song_already_playing" ||
        *code == "already_shared")
      status = 409;
    if (*code == "wish_daily_limit") status = 429;
    return {status, Refusal(*code)};
  }
  ArenaReceipt receipt{.ok = true,
                       .tx = action.tx,
                       .chat = chat_.state,
                       .message = ActionMessage(kind),
                       .cost = ArenaRules::Cost(kind),
                       .reward = ArenaRules::Reward(kind)};
  if (action.publishChat && chat_.state == "ready" && Now() >= chatFreeAt_) receipt.chat = "posted";
  // ApplyAction raises events_ by one under the same lock, so the number promised here is the one
  // the event gets.
  receipt.eventId = events_ + 1;
  const std::int64_t at = Now();
  // Captures copies, since action is a local that is gone by the time Remember calls the function.
  return {200, JsonWrite(receipt), action.tx,
          [this, kind, client, action, at] { ApplyAction(kind, client, action, at); }};
}

// Returns the first rule broken, or nothing when the action may go ahead. The order matters: the
// identifiers are checked first, then the track, and only then the rules of the kind. It reads the
// state without changing it.
std::optional<std::string> ArenaStandIn::ActionRefusal(const std::string& kind, const std::string& client,
                                                       const ArenaSubmission& action) const {
  if (!ArenaRules::Id(action.tx) || !ArenaRules::Id(action.run) || !ArenaRules::SafeAlias(action.alias))
    return "invalid_request";
  // A radio jam's result names the radio itself; every other action names a track of the radio's
  // list, whose title the checks below read.
  const bool radio = action.mode == "radio";
  const ArenaTrack* track = Track(action.song);
  // After this line track is null only for a radio jam's shout. Wishes rely on that when they read
  // track->title below, so a wider exception would need a null check there.
  if (!track && !(radio && kind == "shout" && action.song == kRadioJamSong)) return "unknown_song";
  if (kind == "wish") {
    if (WishHeld()) return "wish_queue_full";
    auto today = wishesToday_.find(client);
    // The counters are cleared only by the next accepted wish, so they may still be yesterday's.
    // Comparing the day first keeps an old count from blocking a client today.
    if (wishDay_ == DayKey(Now()) && today != wishesToday_.end() && today->second >= DailyWishes)
      return "wish_daily_limit";
    if (auto onAir = OnAir(); onAir && onAir->first == track->title) return "song_already_playing";
    return std::nullopt;
  }
  if (action.score <= 0) return "invalid_score";
  // The score doubles as the mark of a standing bounty: above 0 one is open, and a second has to
  // wait until a record tops it.
  if (kind == "bounty") return bounty_.score > 0 ? std::optional<std::string>("bounty_active") : std::nullopt;
  if (radio && (action.seconds <= 0 || action.seconds > RadioReportRules::MaxSeconds)) return "invalid_radio_duration";
  if (radio && !RadioReportRules::Valid(action.seconds, action.activeSeconds, action.score, action.combo, action.hits,
                                        action.misses, action.accuracy))
    return "invalid_counts";
  if (sharedRuns_.contains(action.run)) return "already_shared";
  return std::nullopt;
}

// Runs both for a live action and from ReplayChange, so it goes by the time it is given instead of
// calling Now(). It checks no rules; ActionRefusal did that before the line was journaled.
void ArenaStandIn::ApplyAction(const std::string& kind, const std::string& client, const ArenaSubmission& action,
                               std::int64_t at) {
  const ArenaTrack* track = Track(action.song);
  ArenaEvent event{.alias = action.alias,
                   .song = action.song,
                   .title = track ? track->title : action.song,
                   .kind = kind == "shout" ? "result" : kind,
                   .difficulty = action.difficulty,
                   .mode = action.mode,
                   .score = action.score,
                   .accuracy = action.accuracy,
                   .at = static_cast<double>(at),
                   .seconds = action.seconds};
  if (kind == "wish") {
    wish_ = event;
    wishAt_ = at;
    if (const std::string day = DayKey(at); day != wishDay_) {  // only the day's wishes count
      wishesToday_.clear();
      wishDay_ = day;
    }
    ++wishesToday_[client];
  } else if (kind == "bounty") {
    bounty_ = {action.song, event.title, action.alias, action.difficulty, action.mode, "", action.score, {}};
  } else {
    KeepSharedRun(action.run);
  }
  // Repeats the condition under which Action reports the chat as "posted"; the two have to stay
  // alike, or the cooldown no longer matches the receipt.
  if (action.publishChat && chat_.state == "ready" && at >= chatFreeAt_) chatFreeAt_ = at + ChatCooldownSeconds;
  ++events_;
  // Newest first. One event comes in at a time, so dropping one from the back is enough to stay
  // within 50.
  feed_.push_front(event);
  if (feed_.size() > kFeedEntries) feed_.pop_back();
  ++effects_[action.tx];
}

ArenaStandIn::Outcome ArenaStandIn::Record(const std::string& client, const std::string& body) {
  CompetitionSubmission record;
  try {
    record = JsonRead<CompetitionSubmission>(body);
  } catch (const std::exception&) {
    return {400, Refusal("invalid_request")};
  }
  if (auto refusal = RecordRefusal(record)) return {refusal->first, Refusal(refusal->second)};
  CompetitionReceipt receipt{.ok = true, .tx = record.tx, .message = "Rekord eingetragen."};
  // Tested again in ApplyRecord, which clears the bounty. Nothing can change between the two under
  // the lock, so the reward and the clearing agree. The message names the reward as text and has
  // to change along with the number.
  if (TopsBounty(record)) {
    receipt.reward = 30;
    receipt.claimed = 1;
    receipt.message = "Kopfgeld geknackt · 30 V.";
  }
  const std::int64_t at = Now();
  return {200, JsonWrite(receipt), record.tx, [this, client, record, at] { ApplyRecord(client, record, at); }};
}

// The pair holds the HTTP status and the error code. 400 marks a malformed or unknown submission,
// 409 one that was made for another day's plan or another chart revision.
std::optional<std::pair<int, std::string>> ArenaStandIn::RecordRefusal(const CompetitionSubmission& record) const {
  using Refused = std::pair<int, std::string>;
  // The tx has to be the run's own id, so sending a run again meets its stored answer in Act for
  // as long as that is kept.
  if (!ArenaRules::Id(record.tx) || record.tx != record.run || !ArenaRules::SafeAlias(record.alias) ||
      !KnownDifficulty(record.difficulty) || !KnownCut(record.mode))
    return Refused{400, "invalid_request"};
  if (record.score <= 0) return Refused{400, "invalid_score"};
  if (!TraceValid(record.trace)) return Refused{400, "invalid_trace"};
  if (record.mode == "daily") {
    if (record.plan.size() != kPlanLength || record.sourceRevisions.size() != 3 || record.medleyVersion != 2)
      return Refused{400, "invalid_chart"};
    // The plan follows the UTC day on arrival: a run started at 23:58 and sent at 00:01 is refused
    // as stale.
    if (record.plan != Plan(DayKey(Now()))) return Refused{409, "stale_plan"};
    // Daily records leave here without a look at their song, since BoardKey ignores the song for
    // them.
    return std::nullopt;
  }
  const ArenaTrack* track = Track(record.song);
  if (!track || track->gameId.empty()) return Refused{400, "unknown_song"};
  // Only a listed chart with a different revision refuses the record. A chart the seed does not
  // list passes, so an empty list switches the check off.
  for (const auto& chart : seed_.charts)
    if (chart.song == track->gameId && chart.difficulty == record.difficulty && chart.mode == record.mode &&
        chart.revision != record.revision)
      return Refused{409, "stale_revision"};
  return std::nullopt;
}

void ArenaStandIn::ApplyRecord(const std::string& client, const CompetitionSubmission& record, std::int64_t at) {
  // Has to be tested before the bounty is cleared, and goes by the bounty as it stands when the
  // change is made or replayed.
  if (TopsBounty(record)) bounty_ = {};
  const std::string key = BoardKey(record.song, record.difficulty, record.mode, at);
  auto& board = boards_[key];
  // A client holds one entry per board. A better score replaces it; an equal or lower one leaves
  // the old entry with its alias and counts.
  auto mine = std::find_if(board.begin(), board.end(), [&](const BestRecord& best) { return best.client == client; });
  CompetitionEntry entry{record.alias, 0, record.score, record.combo, record.misses, record.accuracy};
  if (mine == board.end())
    board.push_back({client, entry});
  else if (mine->entry.score < record.score)
    mine->entry = entry;
  // Stable, so equal scores keep their order: a newcomer with 900 is appended last and ranks below
  // an earlier 900. Sorting comes before TrimBoards, which cuts from the end and may remove this
  // board altogether, so board is not used after it.
  std::stable_sort(board.begin(), board.end(),
                   [](const BestRecord& a, const BestRecord& b) { return a.entry.score > b.entry.score; });
  TrimBoards(key);
  ++effects_[record.tx];
}

// Replaces the client's whole list, so an empty list withdraws its votes. The limit of 100 is
// checked before duplicates are removed: 101 copies of one id are refused.
ArenaStandIn::Outcome ArenaStandIn::StageWishes(const std::string& client, const std::string& body) {
  StageWishSyncPayload payload;
  try {
    payload = JsonRead<StageWishSyncPayload>(body);
  } catch (const std::exception&) {
    return {400, Refusal("invalid_request")};
  }
  if (payload.tracks.size() > kStageWishes || !std::all_of(payload.tracks.begin(), payload.tracks.end(), SafeId))
    return {400, Refusal("invalid_request")};
  // unique drops only neighbours, hence the sort. Without this a client naming a track twice would
  // count as two votes in StageWishTotalsJson.
  std::sort(payload.tracks.begin(), payload.tracks.end());
  payload.tracks.erase(std::unique(payload.tracks.begin(), payload.tracks.end()), payload.tracks.end());
  JsonValue line{{"route", "stage-wishes"}, {"client", client}, {"tracks", payload.tracks}};
  Journal(JsonDump(line), [&] { stageWishes_[client] = payload.tracks; });
  return {200, StageWishTotalsJson()};
}

// ---- Journal ----

void ArenaStandIn::Remember(const std::string& route, const std::string& client, const std::string& body,
                            const Outcome& outcome) {
  // Keeps the request and the answer as sent: ReplayChange repeats the change from the one and
  // stores the other, so a resend after a restart gets the very same text.
  JsonValue line{{"route", route},  {"client", client},         {"at", Now()},
                 {"request", body}, {"status", outcome.status}, {"answer", outcome.body}};
  // On disk first: a change whose line could not be written is answered 500 and never happened.
  Journal(JsonDump(line), [&] {
    outcome.apply();
    KeepAnswer(outcome.tx, {route, client, Sha256Hex(body), outcome.status, outcome.body});
  });
}

// Writes the change's line, then makes the change; a journal grown to twice what its last rewrite
// left is rewritten from the state, the change included.
void ArenaStandIn::Journal(const std::string& line, const std::function<void()>& change) {
  // Without a folder the change is simply made, with no line and no rewrite.
  if (journalPath_.empty()) return change();
  const std::string text = line + "\n";
  // Opened by its path for each change, so that the append goes to the file CompactJournal last
  // put there. O_APPEND puts the line at the end, and mode 0600 leaves a new file to its owner.
  int file = ::open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) throw IoError(journalPath_, "The arena journal cannot be opened");
  // A short write counts as a failure too, and fdatasync is tried only after a whole line.
  bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  bool synced = written && ::fdatasync(file) == 0;
  ::close(file);
  // An answer is sent only for a change that is on disk; a failed write fails the request (500).
  if (!synced) throw IoError(journalPath_, "The arena journal could not be written");
  change();
  // With a limit of 1000 and 700 lines left by the last rewrite, the next comes at 1400. The
  // second condition keeps a state that alone fills more than the limit from being rewritten at
  // every change. It runs after change() because Snapshot writes the state, and the new line is
  // replaced with the rest.
  if (++journalLines_ >= limits_.journalLines && journalLines_ >= 2 * compactedLines_) CompactJournal();
}

// Each line is handled by itself, so one that cannot be read is logged and the following ones
// still count. The named cases are sessions, stage wishes, statistics and a snapshot's lines; the
// other routes are repeated as changes.
void ArenaStandIn::Replay(const std::string& line) {
  try {
    JsonValue entry = JsonParse(line);
    const std::string route = entry.at("route").get<std::string>();
    const std::string client = entry.at("client").get<std::string>();
    if (route == "session") {
      // A line without a time gets 0 and so counts as the longest unused client.
      AddSession(client, entry.at("tokenSha256").get<std::string>(), entry.value("at", std::int64_t{0}));
    } else if (route == "stage-wishes") {
      stageWishes_[client] = entry.at("tracks").get<std::vector<std::string>>();
    } else if (route == "stats") {
      KeepStats(entry.at("record").get<std::string>());
    } else if (route == "snapshot") {
      Restore(entry.at("state"));
    } else if (route == "answer") {
      const std::string tx = entry.at("tx").get<std::string>();
      KeepAnswer(tx, {entry.at("for").get<std::string>(), client, entry.at("requestSha").get<std::string>(),
                      entry.at("status").get<int>(), entry.at("answer").get<std::string>()});
      // Set, not added to: the change itself is part of the snapshot and is not run again here.
      effects_[tx] = entry.at("effects").get<int>();
    } else {
      ReplayChange(route, client, entry);
    }
  } catch (const std::exception& error) {
    LogWarning(std::string("Arena journal line skipped: ") + error.what());
  }
}

// Repeats an accepted change without judging it again, since rules that look at the clock or the
// present state could now decide otherwise. The answer comes from the line, not from a new
// receipt.
void ArenaStandIn::ReplayChange(const std::string& route, const std::string& client, const JsonValue& entry) {
  const std::string body = entry.at("request").get<std::string>();
  const std::int64_t at = entry.at("at").get<std::int64_t>();
  std::string tx;
  if (route == "record") {
    auto record = JsonRead<CompetitionSubmission>(body);
    ApplyRecord(client, record, at);
    tx = record.tx;
  } else {
    auto action = JsonRead<ArenaSubmission>(body);
    ApplyAction(route, client, action, at);
    tx = action.tx;
  }
  KeepAnswer(tx,
             {route, client, Sha256Hex(body), entry.at("status").get<int>(), entry.at("answer").get<std::string>()});
}

// ---- Open routes ----

Response ArenaStandIn::Session(const Request& request) {
  if (request.body.size() > MaxBodyBytes) return Json(413, Refusal("payload_too_large"));
  ArenaRegistration registration;
  try {
    registration = JsonRead<ArenaRegistration>(request.body);
  } catch (const std::exception&) {
    return Json(400, Refusal("invalid_request"));
  }
  // The client id has to be 32 and the token 64 lowercase hex digits; this is checked before the
  // lock is taken.
  if (!LowerHex(registration.client, 32) || !LowerHex(registration.token, 64))
    return Json(400, Refusal("invalid_request"));
  const std::string digest = Sha256Hex(registration.token);
  std::lock_guard lock(mutex_);
  auto known = sessions_.find(registration.client);
  // Registering again with the same token succeeds without a journal line, so a client that missed
  // the first answer can simply repeat it. Another token for a known client is refused and cannot
  // take the session over.
  if (known != sessions_.end())
    return known->second.tokenSha == digest ? Json(200, R"({"ok":true})") : Json(401, Refusal("unauthorized"));
  if (!RegistrationAllowed()) return Json(429, Refusal("too_many_requests"));
  // Read once, so that the journal line and the session in memory carry the same time and a replay
  // rebuilds the same order in byUse_.
  const std::int64_t at = Now();
  Journal(
      JsonDump(JsonValue{{"route", "session"}, {"client", registration.client}, {"tokenSha256", digest}, {"at", at}}),
      [&] { AddSession(registration.client, digest, at); });
  return Json(200, R"({"ok":true})");
}

// OnAir calls the source while mutex_ is held, so a slow source holds up the other requests. An
// empty source brings the seed's programme back.
void ArenaStandIn::TakeRadioFrom(RadioNowNext source) {
  std::lock_guard lock(mutex_);
  radio_ = std::move(source);
}

// The titles on air and next: the stand-in radio's when it runs, else the seed's slots.
std::optional<std::pair<std::string, std::string>> ArenaStandIn::OnAir() const {
  if (radio_) return radio_();
  if (seed_.programme.empty()) return std::nullopt;
  // Time is cut into slots of SlotSeconds, counted from 1970, and the programme repeats. In slot 5
  // with four titles, 5 % 4 gives title 1 now and 6 % 4 gives title 2 next; with a single title
  // both are the same.
  const std::size_t slot = static_cast<std::size_t>(Now() / SlotSeconds);
  return std::pair{seed_.programme[slot % seed_.programme.size()],
                   seed_.programme[(slot + 1) % seed_.programme.size()]};
}

// Puts the answer together from the stored state without changing it: whether a wish is playing or
// the chat is cooling down is worked out from the time on each request, so no timer is needed.
Response ArenaStandIn::State(const Request&) const {
  std::lock_guard lock(mutex_);
  ArenaState state{.ok = true,
                   .radioReportVersion = radioReportVersion_,
                   .competitionVersion = competitionVersion_,
                   .watchtime = seed_.watchtime};
  const std::int64_t now = Now();
  if (auto onAir = OnAir()) std::tie(state.radio.now, state.radio.next) = *onAir;
  if (WishHeld()) {
    // Integer division finds the slot the wish was made in. A wish made halfway through slot 2
    // waits until slot 3 begins, plays during it, and is no longer held from slot 4 on.
    const std::int64_t playsFrom = (wishAt_ / SlotSeconds + 1) * SlotSeconds;
    {
      state.radio.wishTrack = wish_->title;
      state.radio.wishStageName = wish_->alias;
      state.radio.wishStatus = now >= playsFrom ? "playing" : "waiting";
      if (now >= playsFrom) state.radio.now = wish_->title;
    }
  }
  if (bounty_.score > 0) {
    state.radio.bounty = bounty_;
    state.radio.bountySong = bounty_.title;
    state.radio.bountyStageName = bounty_.alias;
    state.radio.bountyScore = bounty_.score;
  }
  state.feed.assign(feed_.begin(), feed_.end());
  state.chat = chat_;
  // The cooldown replaces only "ready"; another state set by SetChat is shown as it is. The copy
  // is changed, not chat_, so the state turns ready again by itself once chatFreeAt_ is reached.
  if (chat_.state == "ready" && now < chatFreeAt_) {
    state.chat.state = "cooldown";
    state.chat.retryAfter = static_cast<std::int32_t>(chatFreeAt_ - now);
  }
  state.chat.checkedAt = static_cast<double>(now);
  return Json(200, JsonWrite(state));
}

Response ArenaStandIn::Catalog() const {
  std::lock_guard lock(mutex_);
  return Json(200, JsonWrite(ArenaRadioCatalog{true, seed_.tracks}));
}

// The plan sent here is the one RecordRefusal expects back with a daily record on the same UTC
// day.
Response ArenaStandIn::Daily() const {
  std::lock_guard lock(mutex_);
  const std::string day = DayKey(Now());
  return Json(200, JsonWrite(DailySetlist{true, day, Plan(day), DailySongs(day)}));
}

Response ArenaStandIn::Leaderboard(const Request& request) const {
  const std::string song = request.Parameter("song");
  const std::string difficulty = request.Parameter("difficulty");
  const std::string mode = request.Parameter("mode");
  if (!KnownDifficulty(difficulty) || !KnownCut(mode)) return Json(400, Refusal("invalid_request"));
  if (mode == "daily" && request.Parameter("medleyVersion") != "2") return Json(400, Refusal("invalid_request"));
  std::lock_guard lock(mutex_);
  CompetitionBoard board{.ok = true, .source = "stand-in"};
  // Looks up without creating, so asking for a board nobody has played adds none to boards_ and
  // gets an empty list. A daily request finds only the present day's board.
  auto found = boards_.find(BoardKey(song, difficulty, mode, Now()));
  if (found != boards_.end()) {
    for (const auto& best : found->second) {
      if (board.entries.size() == kBoardEntries) break;
      board.entries.push_back(best.entry);
      // Ranks are not stored but numbered here from 1, after the entry is added; equal scores
      // therefore get different ranks.
      board.entries.back().rank = static_cast<std::int32_t>(board.entries.size());
    }
  }
  return Json(200, JsonWrite(board));
}

Response ArenaStandIn::StageWishTotals() const {
  std::lock_guard lock(mutex_);
  return Json(200, StageWishTotalsJson());
}

// Expects mutex_ to be held, as both StageWishes and StageWishTotals call it under their lock.
// With one client wishing x and y and another x, it gives x 2, y 1 and 3 votes in total, sorted by
// id.
std::string ArenaStandIn::StageWishTotalsJson() const {
  std::map<std::string, int> votes;
  StageWishResponse totals{.ok = true};
  for (const auto& [client, tracks] : stageWishes_)
    for (const auto& track : tracks) ++votes[track];
  for (const auto& [id, count] : votes) {
    totals.tracks.push_back({id, count});
    totals.totalVotes += count;
  }
  return JsonWrite(totals);
}

// Needs no session. The record has to be an object with v equal to 1; a missing v reads as 0 and
// is refused. The body is kept as the text that was sent.
Response ArenaStandIn::StatsPost(const Request& request) {
  if (request.body.size() > MaxStatsBytes) return Json(413, Refusal("payload_too_large"));
  try {
    JsonValue record = JsonParse(request.body);
    if (!record.is_object() || record.value("v", 0) != 1) return Json(400, Refusal("invalid_request"));
  } catch (const std::exception&) {
    return Json(400, Refusal("invalid_request"));
  }
  std::lock_guard lock(mutex_);
  Journal(JsonDump(JsonValue{{"route", "stats"}, {"client", ""}, {"record", request.body}}),
          [&] { KeepStats(request.body); });
  return Json(200, R"({"ok":true})");
}

// ---- Controls and readers ----

void ArenaStandIn::SetUtcNow(std::int64_t unixSeconds) {
  std::lock_guard lock(mutex_);
  now_ = unixSeconds;
}

void ArenaStandIn::SetVersions(std::int32_t radioReport, std::int32_t competition) {
  std::lock_guard lock(mutex_);
  radioReportVersion_ = radioReport;
  competitionVersion_ = competition;
}

void ArenaStandIn::SetChat(ArenaChatStatus chat) {
  std::lock_guard lock(mutex_);
  chat_ = std::move(chat);
}

// Writes no journal line; the bounty reaches the disk when the journal is next rewritten.
void ArenaStandIn::SetBounty(ArenaBounty bounty) {
  std::lock_guard lock(mutex_);
  bounty_ = std::move(bounty);
}

void ArenaStandIn::RefuseNext(int count) {
  std::lock_guard lock(mutex_);
  refuse_ = count;
}

// Reads the file, not the memory, and holds the lock so that no append or rewrite runs meanwhile.
// Without a journal the list is empty.
std::vector<std::string> ArenaStandIn::JournalLines() const {
  std::vector<std::string> lines;
  if (journalPath_.empty()) return lines;
  std::lock_guard lock(mutex_);
  std::ifstream in(journalPath_, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ArenaStandIn::Stats() const {
  std::lock_guard lock(mutex_);
  return {stats_.begin(), stats_.end()};
}

ArenaStandIn::Sizes ArenaStandIn::Held() const {
  std::lock_guard lock(mutex_);
  std::size_t entries = 0;
  for (const auto& [key, board] : boards_) entries += board.size();
  return {stats_.size(),  sessions_.size(), answers_.size(),    effects_.size(),     wishesToday_.size(),
          boards_.size(), entries,          sharedRuns_.size(), stageWishes_.size(), journalLines_};
}

// Tells how often a tx changed the state; resends leave the number alone. An unknown tx and one
// KeepAnswer has forgotten both give 0.
int ArenaStandIn::Effects(const std::string& tx) const {
  std::lock_guard lock(mutex_);
  auto it = effects_.find(tx);
  return it == effects_.end() ? 0 : it->second;
}

ArenaBounty ArenaStandIn::Bounty() const {
  std::lock_guard lock(mutex_);
  return bounty_;
}

// Depends on the day alone, so Daily and RecordRefusal reach the same plan without storing it.
std::string ArenaStandIn::Plan(const std::string& day) const {
  return Sha256Hex("medley:" + day).substr(0, kPlanLength);
}

// Works in UTC, and floor also rounds times before 1970 down to their day: second 86399 gives
// 1970-01-01 and 86400 gives 1970-01-02. The zero-padded form is what lets TrimBoards sort days as
// text.
std::string ArenaStandIn::DayKey(std::int64_t unixSeconds) {
  using namespace std::chrono;
  const year_month_day date{floor<days>(sys_seconds{seconds{unixSeconds}})};
  char text[16];
  std::snprintf(text, sizeof(text), "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// ---- Helpers ----

std::int64_t ArenaStandIn::Now() const {
  if (now_) return *now_;
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The score has to be higher; matching the bounty's score does not claim it. Without an open
// bounty nothing does.
bool ArenaStandIn::TopsBounty(const CompetitionSubmission& record) const {
  return bounty_.score > 0 && record.song == bounty_.song && record.difficulty == bounty_.difficulty &&
         record.mode == bounty_.mode && record.score > bounty_.score;
}

// A wish plays in the slot after the one it was made in, then leaves the queue.
bool ArenaStandIn::WishHeld() const { return wish_.has_value() && Now() < (wishAt_ / SlotSeconds + 2) * SlotSeconds; }

// Accepts either of a track's names. The check for an empty song matters because outside tracks
// have an empty gameId, which it would otherwise match. The pointer leads into seed_ and must not
// outlive the arena.
const ArenaTrack* ArenaStandIn::Track(const std::string& song) const {
  for (const auto& track : seed_.tracks)
    if (!song.empty() && (track.id == song || track.gameId == song)) return &track;
  return nullptr;
}

// Takes three neighbours from the playable songs, starting at the day's rotation and wrapping
// around. With two songs and a start of 1 that is the second, the first and the second again; with
// none the list stays empty.
std::vector<std::string> ArenaStandIn::DailySongs(const std::string& day) const {
  std::vector<std::string> playable;
  for (const auto& track : seed_.tracks)
    if (!track.gameId.empty()) playable.push_back(track.gameId);
  std::vector<std::string> trio;
  if (playable.empty()) return trio;
  const int first = MedleyPlan::DailyRotation(day, static_cast<int>(playable.size()));
  for (std::size_t i = 0; i < 3; ++i) trio.push_back(playable[(static_cast<std::size_t>(first) + i) % playable.size()]);
  return trio;
}

std::string ArenaStandIn::BoardKey(const std::string& song, const std::string& difficulty, const std::string& mode,
                                   std::int64_t at) const {
  // The day's board is one per UTC day, whatever song the client names.
  if (mode == "daily") return "daily:" + DayKey(at) + ":" + difficulty;
  // Both names of a track lead to one board: "radio-nachtzug" and "nachtzug" on hard and full give
  // "nachtzug:hard:full". A song without a track keeps the name it was given.
  const ArenaTrack* track = Track(song);
  return (track ? track->gameId : song) + ":" + difficulty + ":" + mode;
}

}  // namespace tiko::server
