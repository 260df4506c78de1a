// What the arena keeps and for how long: the bounded windows of each kind and the journal's
// rewrite from the state (its snapshot line, then the sessions, stage wishes, statistics and
// stored answers that a replay needs).

#include <algorithm>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "server/ArenaStandIn.h"

namespace tiko::server {
namespace {

// Goes through the record's JSON text so that the record nests in a larger tree as an object, not
// as a quoted string. FromTree takes the same way back.
template <class T>
JsonValue Tree(const T& record) {
  return JsonParse(JsonWrite(record));
}

template <class T>
T FromTree(const JsonValue& tree) {
  return JsonRead<T>(JsonDump(tree));
}

constexpr std::string_view kDailyPrefix = "daily:";

}  // namespace

// byUse_ mirrors sessions_ as pairs of last use and client, so its first element is the longest
// unused client. Both must change together, or the eviction below picks the wrong client.
void ArenaStandIn::AddSession(const std::string& client, const std::string& tokenSha, std::int64_t at) {
  auto [session, added] = sessions_.try_emplace(client, ClientSession{tokenSha, at});
  if (!added) {
    // The old pair is found only by its old time, so it has to go before lastUse is overwritten.
    byUse_.erase({session->second.lastUse, client});
    session->second = {tokenSha, at};
  }
  byUse_.insert({at, client});
  // The longest unused client is forgotten with its stage wishes; its next action is answered 401
  // and it registers anew.
  while (sessions_.size() > limits_.sessions) {
    const std::string forgotten = byUse_.begin()->second;
    byUse_.erase(byUse_.begin());
    sessions_.erase(forgotten);
    stageWishes_.erase(forgotten);
  }
}

// Moves the client to its new place in byUse_. The use itself is not journaled; its time reaches
// the disk with the next Snapshot.
void ArenaStandIn::UseSession(const std::string& client, std::int64_t at) {
  auto session = sessions_.find(client);
  if (session == sessions_.end() || session->second.lastUse == at) return;
  byUse_.erase({session->second.lastUse, client});
  session->second.lastUse = at;
  byUse_.insert({at, client});
}

// Counts per whole clock minute: seconds 60 to 119 share one budget and second 120 opens a new
// one. Session asks only for unknown clients, so repeating a known registration uses up nothing.
bool ArenaStandIn::RegistrationAllowed() {
  const std::int64_t minute = Now() / 60;
  if (minute != registrationMinute_) {
    registrationMinute_ = minute;
    registrationsThisMinute_ = 0;
  }
  if (registrationsThisMinute_ >= limits_.registrationsPerMinute) return false;
  ++registrationsThisMinute_;
  return true;
}

// An answer older than the window is forgotten with its effect count; a resend of it then counts
// as a new transaction.
void ArenaStandIn::KeepAnswer(const std::string& tx, Stored stored) {
  // Only a new tx joins answerOrder_; a repeated one replaces its answer but keeps its age, so
  // each tx stands in the queue once.
  if (answers_.insert_or_assign(tx, std::move(stored)).second) answerOrder_.push_back(tx);
  while (answerOrder_.size() > limits_.answers) {
    answers_.erase(answerOrder_.front());
    effects_.erase(answerOrder_.front());
    answerOrder_.pop_front();
  }
}

// The set serves ActionRefusal's lookup, the queue remembers the order for eviction. A run pushed
// out by newer ones no longer counts as shared.
void ArenaStandIn::KeepSharedRun(const std::string& run) {
  if (sharedRuns_.insert(run).second) sharedOrder_.push_back(run);
  while (sharedOrder_.size() > limits_.sharedRuns) {
    sharedRuns_.erase(sharedOrder_.front());
    sharedOrder_.pop_front();
  }
}

void ArenaStandIn::KeepStats(const std::string& record) {
  stats_.push_back(record);
  while (stats_.size() > limits_.stats) stats_.pop_front();
}

// A board keeps its best records (it shows ten); daily boards are kept for the newest days only.
void ArenaStandIn::TrimBoards(const std::string& key) {
  auto& board = boards_[key];
  // The cut drops the end of the board, so the caller has to sort by score first.
  if (board.size() > limits_.boardEntries) board.resize(limits_.boardEntries);
  if (!key.starts_with(kDailyPrefix)) return;
  std::set<std::string> days;
  for (const auto& [name, entries] : boards_)
    if (name.starts_with(kDailyPrefix)) days.insert(name.substr(kDailyPrefix.size(), 10));
  // Days written as year-month-day sort by date as text, so the first is the oldest. With a limit
  // of 2 and boards for the 1st, 2nd and 3rd, the boards of every difficulty of the 1st go. The
  // board named by key can be among them, so references to it may dangle afterwards.
  while (days.size() > limits_.dailyBoardDays) {
    const std::string oldest = std::string(kDailyPrefix) + *days.begin();
    std::erase_if(boards_, [&](const auto& named) { return named.first.starts_with(oldest); });
    days.erase(days.begin());
  }
}

// ---- The journal's rewrite ----

void ArenaStandIn::CompactJournal() {
  const std::string text = Snapshot();
  try {
    WriteTextAtomic(journalPath_, text, {.keepPrevious = false});
  } catch (const std::exception& error) {
    // The old journal is whole and still replays; the next change tries again.
    LogFailure("Arena journal not rewritten", error);
    return;
  }
  // Each entry ends in one newline, so this is the line count that Journal goes on from. Setting
  // both numbers lets the journal double before its next rewrite.
  journalLines_ = compactedLines_ = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The snapshot line must come first, because Restore clears what it fills. Sessions, statistics
// and answers follow oldest first, so that replaying them rebuilds the same order of eviction.
std::string ArenaStandIn::Snapshot() const {
  JsonValue boards = JsonValue::object();
  for (const auto& [key, board] : boards_) {
    JsonValue entries = JsonValue::array();
    for (const auto& best : board) entries.push_back(Tree(best));
    boards[key] = std::move(entries);
  }
  JsonValue feed = JsonValue::array();
  for (const auto& event : feed_) feed.push_back(Tree(event));
  JsonValue state{{"events", events_},           {"chatFreeAt", chatFreeAt_},
                  {"bounty", Tree(bounty_)},     {"wish", wish_ ? Tree(*wish_) : JsonValue()},
                  {"wishAt", wishAt_},           {"wishDay", wishDay_},
                  {"wishesToday", wishesToday_}, {"sharedRuns", sharedOrder_},
                  {"feed", std::move(feed)},     {"boards", std::move(boards)}};
  std::string text = JsonDump(JsonValue{{"route", "snapshot"}, {"client", ""}, {"state", std::move(state)}}) + "\n";
  for (const auto& [use, client] : byUse_)
    text +=
        JsonDump(JsonValue{
            {"route", "session"}, {"client", client}, {"tokenSha256", sessions_.at(client).tokenSha}, {"at", use}}) +
        "\n";
  for (const auto& [client, tracks] : stageWishes_)
    text += JsonDump(JsonValue{{"route", "stage-wishes"}, {"client", client}, {"tracks", tracks}}) + "\n";
  for (const auto& record : stats_)
    text += JsonDump(JsonValue{{"route", "stats"}, {"client", ""}, {"record", record}}) + "\n";
  // These lines carry the answer and the digest of its request, not the request: its effects are
  // already in the state above, and Replay must not apply them a second time.
  for (const auto& tx : answerOrder_) {
    const Stored& stored = answers_.at(tx);
    auto effects = effects_.find(tx);
    text += JsonDump(JsonValue{{"route", "answer"},
                               {"client", stored.client},
                               {"for", stored.route},
                               {"tx", tx},
                               {"requestSha", stored.requestSha},
                               {"status", stored.status},
                               {"answer", stored.body},
                               {"effects", effects == effects_.end() ? 0 : effects->second}}) +
            "\n";
  }
  return text;
}

// Runs go through KeepSharedRun, which fills the set and the queue alike under the limits now in
// force. Boards are taken in their stored order, which ApplyRecord had sorted.
void ArenaStandIn::Restore(const JsonValue& state) {
  events_ = state.at("events").get<std::int32_t>();
  chatFreeAt_ = state.at("chatFreeAt").get<std::int64_t>();
  bounty_ = FromTree<ArenaBounty>(state.at("bounty"));
  wish_.reset();
  if (!state.at("wish").is_null()) wish_ = FromTree<ArenaEvent>(state.at("wish"));
  wishAt_ = state.at("wishAt").get<std::int64_t>();
  wishDay_ = state.at("wishDay").get<std::string>();
  wishesToday_ = state.at("wishesToday").get<std::map<std::string, int>>();
  sharedRuns_.clear();
  sharedOrder_.clear();
  for (const auto& run : state.at("sharedRuns")) KeepSharedRun(run.get<std::string>());
  feed_.clear();
  for (const auto& event : state.at("feed")) feed_.push_back(FromTree<ArenaEvent>(event));
  boards_.clear();
  for (auto board = state.at("boards").begin(); board != state.at("boards").end(); ++board)
    for (const auto& best : board.value()) boards_[board.key()].push_back(FromTree<BestRecord>(best));
}

}  // namespace tiko::server
