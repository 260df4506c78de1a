#pragma once
// The one component that talks to the arena routes of the game's web server: the arena state, the
// radio track list, the day's setlist and leaderboards are read; the profile's one pending
// V-costing action and its queued leaderboard records are sent; the device's arena identity is
// registered when a session is needed.
//
// Every task is a routine the caller starts on the game object; the client has no frame method.
// No V moves without a receipt the profile accepts: every failure keeps the pending action, only a
// refusal by the server (4xx) drops it. Answers are read as empty, unreadable or readable, and every
// answer is checked before it is kept. The arena token goes only into the session body and the
// Authorization header: it is never logged or shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Event.h"
#include "core/catalog/GameServer.h"
#include "core/online/ArenaRadioCatalog.h"
#include "core/online/ArenaReceipt.h"
#include "core/online/ArenaState.h"
#include "core/online/CompetitionBoard.h"
#include "core/online/CompetitionReceipt.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"
#include "engine/web/WebClient.h"

namespace tiko {

class TikoProfile;

// How an answer body read as a record.
enum class AnswerRead { Empty, Unreadable, Read };

// Time-outs of the arena routes in seconds; tests lower them.
struct ArenaTimeouts {
  double state = 12;
  double catalog = 12;
  double daily = 10;
  double board = 12;
  double action = 22;  // the session before an action, the action and the record
  double stageWishSession = 10;
  double stageWishGet = 10;
  double stageWishPost = 12;
  double stats = 10;
};

class TikoArenaClient : public engine::Behaviour {
 public:
  static constexpr std::int64_t MaxAnswerBytes = 1 << 20;
  static constexpr std::size_t MaxTracks = 2000;
  static constexpr double FreshSeconds = 65;
  static constexpr double CatalogSeconds = 60;

  // The texts Refresh sets; an accepted state clears any of them from Message.
  static constexpr const char* Unreadable = "Arena-Antwort nicht lesbar.";
  static constexpr const char* Unavailable = "Arena gerade nicht erreichbar.";
  static constexpr const char* LastKnown = "Letzter Stand · Verbindung wird geprüft.";
  static constexpr const char* Offline = "Offline · später erneut versuchen.";
  static constexpr const char* NoReceipt = "Bestätigung fehlt · keine V abgebucht. Dieselbe Aktion erneut prüfen.";

  // The last accepted state (a new object per accepted answer, so pages compare identity), or null.
  std::shared_ptr<const ArenaState> State;
  std::string Message;
  bool Busy = false;
  std::vector<ArenaTrack> Tracks;
  std::optional<DailySetlist> Daily;
  // (receipt, V balance before booking), raised after Send booked a receipt.
  Event<const ArenaReceipt&, std::int32_t> Settled;
  // Raised after FlushCompetition booked a record receipt.
  Event<const CompetitionReceipt&> CompetitionSettled;

  bool registered = false;
  bool refreshing = false;
  bool stateConnected = false;
  bool recordingCompetition = false;
  double catalogAt = -1000;  // real seconds since the app started
  double stateAt = -1000;
  ArenaTimeouts timeouts;

  bool FreshState() const;
  std::int32_t ChatWaitSeconds() const;
  void Notice(std::string text) { Message = std::move(text); }

  engine::Routine Refresh();
  engine::Routine RefreshTracks();
  engine::Routine RefreshDaily();
  engine::Routine Send(TikoProfile& profile);
  engine::Routine GetBoard(std::string song, std::string level, std::string mode,
                           std::function<void(std::optional<CompetitionBoard>)> done);
  engine::Routine FlushCompetition(TikoProfile& profile);

  static std::string Explain(const std::string& code);
  // The leaderboard route with its query: only the song id is escaped.
  static std::string BoardPath(const std::string& song, const std::string& level, const std::string& mode);
  // A request to a route of the game's web server (path with its query), answers capped.
  static engine::WebRequestOptions Request(const std::string& path, double timeoutSeconds);
  // The arena identity headers; the token goes nowhere else.
  static void AddIdentity(engine::WebRequestOptions& options, const std::string& client, const std::string& token);
  // The body as a record: empty, unreadable (including wrong types), or read.
  template <class T>
  static AnswerRead ReadAnswer(const std::string& body, T& record);

 private:
  engine::WebRequestOptions Post(const std::string& route, const std::string& json, const TikoProfile& profile) const;
  engine::Routine Register(TikoProfile& profile, bool& succeeded);
  engine::Routine SendPending(TikoProfile& profile);
  void Answered(TikoProfile& profile, const engine::WebRequest& answer);
  void Finish(TikoProfile& profile, const ArenaReceipt& receipt);
  void Reject(TikoProfile& profile, const std::string& code, int status);
  // Whether the flush goes on after this record's answer.
  bool Booked(TikoProfile& profile, const std::string& tx, const engine::WebRequest& answer);
  void AcceptState(const ArenaState& state);
  static double Now();
};

}  // namespace tiko
