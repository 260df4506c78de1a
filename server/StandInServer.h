#pragma once
// The stand-in for the game's web server: HTTPS on 127.0.0.1 only, files from a content folder,
// JSON routes that later features register, and switches for the faults a client must survive
// (delay, status code, truncated, slow or stalled body, wrong bytes, redirect, scripted answers). The newest requests
// are logged so tests can read what a client really sent.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/ConnectionGate.h"

namespace httplib {
class SSLServer;
struct Response;
}  // namespace httplib

namespace tiko::server {

class LimitedTlsServer;

struct Request {
  std::string method;
  std::string path;
  std::string query;  // raw, without '?'
  std::multimap<std::string, std::string> headers;
  std::string body;

  std::string Header(const std::string& name) const;     // "" when absent; names compare case-insensitively
  std::string Parameter(const std::string& name) const;  // decoded query parameter, "" when absent
};

struct Response {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::multimap<std::string, std::string> headers;
};

// What a fault switch does to the answers of the paths it matches.
struct Fault {
  int delayMs = 0;                           // wait before answering
  std::optional<int> status;                 // answer this status with the normal body
  std::optional<std::size_t> truncateAfter;  // announce the whole length, send only this many bytes
  bool corrupt = false;                      // flip bits of every byte of the body
  std::optional<std::string> redirectTo;     // answer 302 to this location
  std::size_t bytesPerSecond = 0;            // pace the body to this rate (whole length announced); 0: at once
  std::optional<std::size_t> stallAfter;     // announce the whole length, send this many bytes, then silence
  std::optional<std::string> body;           // answer this body instead (empty, malformed, wrong types)
  std::optional<std::string> patch;          // a JSON object whose keys are merged into the answer's object
  bool skipRoute = false;                    // answer without running the route (with status: as if it failed first)
  int times = 0;                             // the switch applies to the next n matching requests; 0: to all
};

using Handler = std::function<Response(const Request&)>;

// One connection's endless body: appends its next bytes to `out` and answers whether more follow;
// an empty append that answers true is asked again a moment later.
using StreamProvider = std::function<bool(std::string& out)>;
// A stream route's answer to a request: a provider for a chunked 200 stream, or, without one, the
// plain response.
struct StreamAnswer {
  StreamProvider provider;
  std::string contentType = "application/octet-stream";
  Response refusal;
};
using StreamHandler = std::function<StreamAnswer(const Request&)>;

// What the server takes from a client and keeps of it; a server that runs for days stays small.
struct ServerLimits {
  std::size_t headerCount = 100;             // more header fields: 431
  std::size_t headerBytes = 64 * 1024;       // the request line and header lines; more: 431
  std::size_t bodyBytes = 16 * 1024 * 1024;  // a longer body: 413
  std::size_t loggedRequests = 1000;         // the log keeps the newest ones
  std::size_t loggedBodyBytes = 64 * 1024;   // a logged body is cut to this length
  ConnectionLimits connections;              // idle and held connections, handshake times
};

class StandInServer {
 public:
  struct Options {
    std::string contentFolder;  // files served for GET when no route matches; "" for none
    std::string certificateFolder;
    int port = 0;  // 0 picks a free port; a port another program listens on is refused
    ServerLimits limits;
    // Feed files (".json" below a "catalog" folder) and the update manifest ("/tiko/version.json")
    // name their server by this origin; when set, it is replaced by this server's own address, so every test can run
    // its own server on a free port. Package files are served unchanged, so their digests hold.
    std::string rewriteOrigin;
  };

  explicit StandInServer(Options options);
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  // Starts listening on 127.0.0.1 in a background thread; returns the bound port.
  int Start();
  void Stop();
  int Port() const noexcept { return port_; }
  std::string BaseAddress() const;  // "https://127.0.0.1:<port>"
  const std::string& CaFile() const noexcept { return caFile_; }

  // A route answers one method and exact path; later registrations replace earlier ones.
  void Route(const std::string& method, const std::string& path, Handler handler);
  // A GET route whose answer is a chunked stream, one provider per connection. Fault switches of
  // delay and status apply before the route runs.
  void StreamRoute(const std::string& path, StreamHandler handler);
  // Stream connections still open (their provider not yet released).
  int OpenStreams() const noexcept { return openStreams_->load(); }
  // Scripted answers: the next requests to the path get these, in order, before the route does.
  void Script(const std::string& path, Response response);
  // Faults apply to every path that starts with the prefix ("" for all); Clear removes them all.
  void SetFault(const std::string& pathPrefix, Fault fault);
  void ClearFaults();

  // Answers a request in-process as the routes, scripts and files answer a connection's request
  // (no fault switches): for tests that send more requests than a round trip each would allow.
  Response Handle(const Request& request) { return Answer(request); }

  // The newest requests, oldest first, bodies cut to the limit (handlers see the whole request). A
  // logged Authorization header holds only the SHA-256 of its value: the log never keeps a secret.
  std::vector<Request> Requests() const;
  // Every request since the start or the last ClearRequests, also those the log no longer holds.
  std::size_t RequestCount() const;
  // Connections the server holds now: waiting for their first bytes, in turn or being served.
  std::size_t HeldConnections() const;
  void ClearRequests();

 private:
  int Bind();
  Response Answer(const Request& request);
  void Remember(const Request& request);
  bool AnswerStream(const Request& request, const std::optional<Fault>& fault, httplib::Response& out);
  std::optional<Response> ServeFile(const Request& request) const;
  std::optional<Fault> FaultFor(const std::string& path);
  Response Shaped(const Request& request, const std::optional<Fault>& fault);

  Options options_;
  std::string caFile_;
  int port_ = 0;
  std::unique_ptr<LimitedTlsServer> http_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::map<std::string, std::deque<Response>> scripts_;
  std::map<std::string, StreamHandler> streams_;
  std::shared_ptr<std::atomic<int>> openStreams_ = std::make_shared<std::atomic<int>>(0);
  std::vector<std::pair<std::string, Fault>> faults_;
  std::deque<Request> requests_;
  std::size_t requestCount_ = 0;
  std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tiko::server
