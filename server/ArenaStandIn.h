#pragma once
// The arena routes of the stand-in server ("/api/arena/..."): the state with the radio programme on
// the server clock, the radio track list, the day's setlist, leaderboards, sessions, the V-costing
// actions (wish, bounty, shout), leaderboard records, stage wishes and play statistics.
//
// Every request is validated. Identity routes need a registered client and its token; the server
// keeps only the token's SHA-256. A transaction id answers once: a resend of the same body from the
// same client to the same route gets the stored answer byte for byte, anything else with that id is
// a conflict. Each accepted change is a line of "journal.jsonl", synced before its answer and
// replayed at start. What the arena keeps is bounded kind by kind (ArenaLimits): windows of the
// newest statistics, answers and shared runs, the least recently used sessions, the best records of
// each board, a rate of new registrations, and a journal rewritten from the state as it grows.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Json.h"
#include "core/online/ArenaRadioCatalog.h"
#include "core/online/ArenaState.h"
#include "core/online/ArenaSubmission.h"
#include "core/online/CompetitionBoard.h"
#include "core/online/CompetitionSubmission.h"
#include "server/StandInServer.h"

namespace tiko::server {

// The chart revision the leaderboards accept for one song, level and cut.
struct ArenaSeedChart {
  std::string song;
  std::string difficulty;
  std::string mode;
  std::string revision;

  template <class F>
  void Fields(F& f) {
    f("song", song);
    f("difficulty", difficulty);
    f("mode", mode);
    f("revision", revision);
  }
};

// What the arena starts from: the radio's tracks (those with a game id are playable), the chart
// revision of each playable song, the programme's titles and the livestream figures.
struct ArenaSeed {
  std::vector<ArenaTrack> tracks;
  std::vector<ArenaSeedChart> charts;
  std::vector<std::string> programme;  // titles on air, one slot each
  ArenaWatchtime watchtime;

  template <class F>
  void Fields(F& f) {
    f("tracks", tracks);
    f("charts", charts);
    f("programme", programme);
    f("watchtime", watchtime);
  }
};

// What the arena keeps, so that a server that runs for days stays small.
struct ArenaLimits {
  std::size_t stats = 1000;       // the newest play statistics
  std::size_t sessions = 10'000;  // registered clients; the longest unused one is forgotten (and registers anew)
  std::size_t registrationsPerMinute = 120;  // new clients per minute of the server clock; more: 429
  std::size_t answers = 20'000;              // stored transaction answers, the newest ones
  std::size_t sharedRuns = 20'000;           // the newest shared runs, refused when shared again
  std::size_t boardEntries = 100;            // best records kept per leaderboard
  std::size_t dailyBoardDays = 7;            // days of daily boards kept
  std::size_t journalLines = 1000;           // the journal is rewritten from the state once it is this long and twice
                                             // what the last rewrite left
};

class ArenaStandIn {
 public:
  static constexpr std::size_t MaxBodyBytes = 64 * 1024;
  static constexpr std::size_t MaxStatsBytes = 4 * 1024;
  static constexpr int DailyWishes = 5;
  static constexpr int SlotSeconds = 180;  // one programme title
  static constexpr int ChatCooldownSeconds = 90;

  // Registers the routes on the server. folder: where the journal lives ("" keeps everything in
  // memory); an existing journal is replayed, a torn last line dropped.
  ArenaStandIn(StandInServer& server, const std::string& folder, ArenaSeed seed, ArenaLimits limits = {});
  // The seed file "seed.json" of the folder when there is one, else a small built-in arena.
  static ArenaSeed LoadSeed(const std::string& folder);

  // ---- Controls ----
  void SetUtcNow(std::int64_t unixSeconds);  // the server clock; unset: the system clock
  void SetVersions(std::int32_t radioReport, std::int32_t competition);
  // The titles on air and next from the stand-in radio's programme instead of the seed's slots.
  using RadioNowNext = std::function<std::pair<std::string, std::string>()>;
  void TakeRadioFrom(RadioNowNext source);
  void SetChat(ArenaChatStatus chat);
  void SetBounty(ArenaBounty bounty);
  void RefuseNext(int count);  // the next actions get 429 "too_many_requests"

  // ---- Readers ----
  // How much the arena holds, kind by kind.
  struct Sizes {
    std::size_t stats, sessions, answers, effects, wishesToday, boards, boardEntries, sharedRuns, stageWishes,
        journalLines;
  };
  Sizes Held() const;
  std::vector<std::string> JournalLines() const;
  std::vector<std::string> Stats() const;
  // Accepted changes with that transaction id (a replayed answer is no change).
  int Effects(const std::string& tx) const;
  ArenaBounty Bounty() const;
  std::string Plan(const std::string& day) const;  // the day's 24-character medley plan
  static std::string DayKey(std::int64_t unixSeconds);

 private:
  struct Stored {
    std::string route;
    std::string client;
    std::string requestSha;
    int status = 200;
    std::string body;
  };
  struct Outcome {
    int status = 200;
    std::string body;
    std::string tx;               // set: the change is journaled and its answer stored for the id
    std::function<void()> apply;  // the change, made once its journal line is on disk
  };
  struct BestRecord {
    std::string client;
    CompetitionEntry entry;

    template <class F>
    void Fields(F& f) {
      f("client", client);
      f("entry", entry);
    }
  };
  struct ClientSession {
    std::string tokenSha;
    std::int64_t lastUse = 0;
  };

  Response Identity(const Request& request, const std::string& route);
  Outcome Act(const std::string& route, const std::string& client, const std::string& body);
  Outcome Action(const std::string& kind, const std::string& client, const std::string& body);
  std::optional<std::string> ActionRefusal(const std::string& kind, const std::string& client,
                                           const ArenaSubmission& action) const;
  Outcome Record(const std::string& client, const std::string& body);
  std::optional<std::pair<int, std::string>> RecordRefusal(const CompetitionSubmission& record) const;
  Outcome StageWishes(const std::string& client, const std::string& body);

  void ApplyAction(const std::string& kind, const std::string& client, const ArenaSubmission& action, std::int64_t at);
  void ApplyRecord(const std::string& client, const CompetitionSubmission& record, std::int64_t at);
  void Replay(const std::string& line);
  void ReplayChange(const std::string& route, const std::string& client, const JsonValue& entry);
  void Journal(const std::string& line, const std::function<void()>& change);
  void CompactJournal();
  std::string Snapshot() const;
  void Restore(const JsonValue& snapshot);
  void AddSession(const std::string& client, const std::string& tokenSha, std::int64_t at);
  void UseSession(const std::string& client, std::int64_t at);
  void KeepAnswer(const std::string& tx, Stored stored);
  void KeepSharedRun(const std::string& run);
  void KeepStats(const std::string& record);
  void TrimBoards(const std::string& key);
  bool RegistrationAllowed();
  void Remember(const std::string& route, const std::string& client, const std::string& body, const Outcome& outcome);

  Response Session(const Request& request);
  Response State(const Request& request) const;
  Response Catalog() const;
  Response Daily() const;
  Response Leaderboard(const Request& request) const;
  Response StageWishTotals() const;
  Response StatsPost(const Request& request);

  std::int64_t Now() const;
  std::optional<std::pair<std::string, std::string>> OnAir() const;
  bool WishHeld() const;
  bool TopsBounty(const CompetitionSubmission& record) const;
  const ArenaTrack* Track(const std::string& song) const;
  std::vector<std::string> DailySongs(const std::string& day) const;
  std::string BoardKey(const std::string& song, const std::string& difficulty, const std::string& mode,
                       std::int64_t at) const;
  std::string StageWishTotalsJson() const;

  mutable std::mutex mutex_;
  ArenaSeed seed_;
  ArenaLimits limits_;
  std::string journalPath_;
  std::optional<std::int64_t> now_;
  std::int32_t radioReportVersion_ = 1;
  RadioNowNext radio_;
  std::int32_t competitionVersion_ = 1;
  ArenaChatStatus chat_{.state = "ready"};
  std::int64_t chatFreeAt_ = 0;
  std::int32_t events_ = 0;
  int refuse_ = 0;
  std::map<std::string, ClientSession> sessions_;         // client -> its token's SHA-256 and last use
  std::set<std::pair<std::int64_t, std::string>> byUse_;  // (last use, client), longest unused first
  std::int64_t registrationMinute_ = 0;
  std::size_t registrationsThisMinute_ = 0;
  std::map<std::string, Stored> answers_;  // tx -> its stored answer
  std::deque<std::string> answerOrder_;    // oldest first
  std::map<std::string, int> effects_;
  std::optional<ArenaEvent> wish_;  // the waiting or playing wish
  std::int64_t wishAt_ = 0;
  std::string wishDay_;                     // the day wishesToday_ counts
  std::map<std::string, int> wishesToday_;  // client -> wishes that day
  ArenaBounty bounty_;
  std::set<std::string> sharedRuns_;
  std::deque<std::string> sharedOrder_;  // oldest first
  std::deque<ArenaEvent> feed_;          // newest first
  std::map<std::string, std::vector<BestRecord>> boards_;
  std::map<std::string, std::vector<std::string>> stageWishes_;  // client -> its wished tracks
  std::deque<std::string> stats_;
  std::size_t journalLines_ = 0;
  std::size_t compactedLines_ = 0;  // what the last rewrite left
};

}  // namespace tiko::server
