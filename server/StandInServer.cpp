/*
 * Runs a local HTTPS server that answers requests from queued scripts, registered handlers and
 * files in a content folder, and can spoil those answers on demand. Start hands all GET, POST, PUT
 * and DELETE requests to one handler, which picks the matching fault, tries the stream routes,
 * then gets an ordinary answer through Shaped and applies the fault to it. The route, script,
 * stream and fault tables and the request log share mutex_, while registered handlers run outside
 * it. Stop raises a shared flag that paced, stalled and streamed answers watch, so they end before
 * the server thread is joined.
 */
#include "server/StandInServer.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Sha256.h"
#include "server/Certificates.h"
#include "server/LimitedTlsServer.h"

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

// The size check comes first because std::equal reads as many characters of b as a has. The casts
// matter too: std::tolower is undefined for negative char values, which bytes above 127 can be.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The extension is looked up as written, including its dot and its case. An extension that is not
// in the table falls back to plain binary.
std::string ContentTypeFor(const fs::path& file) {
  static const std::map<std::string, std::string> types = {{".json", "application/json"}, {".jpg", "image/jpeg"},
                                                           {".png", "image/png"},         {".mp3", "audio/mpeg"},
                                                           {".ogg", "audio/ogg"},         {".txt", "text/plain"}};
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

// Compares whole path components, not characters: root is a prefix when the mismatch search runs
// through all of it. With root /srv/content, the path /srv/content/a.json is inside, but
// /srv/content2/a.json is not, as "content2" differs from "content".
bool Inside(const fs::path& root, const fs::path& path) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

// A request path names a file below the content folder only when no segment climbs out of it and
// no symbolic link on the way leads out of it.
std::optional<fs::path> FileBelow(const fs::path& root, const std::string& requestPath) {
  // Dropping the leading slash matters: joining root with an absolute path would discard root and
  // yield the request path itself.
  fs::path relative = fs::path(requestPath).relative_path();
  for (const auto& segment : relative)
    if (segment == ".." || segment == ".") return std::nullopt;
  fs::path file = root / relative;
  std::error_code error;
  // Both sides are resolved, since root may itself lie behind a symbolic link and would then never
  // match the resolved file. canonical also fails for a path that does not exist, so a missing
  // file ends as nullopt here and not as an exception.
  fs::path realRoot = fs::canonical(root, error);
  if (error) return std::nullopt;
  fs::path realFile = fs::canonical(file, error);
  if (error || !Inside(realRoot, realFile) || !fs::is_regular_file(realFile, error)) return std::nullopt;
  return file;
}

// TLS 1.3 suites all pair ephemeral keys with authenticated encryption; of TLS 1.2's only these do.
void OfferStrongSuitesOnly(SSL_CTX* context) {
  constexpr const char* kSuites =
      "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
      "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
  // The cipher list governs TLS 1.2 and below; OpenSSL configures the TLS 1.3 suites separately,
  // so they stay at its defaults. Either call reports failure by a result other than 1.
  if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 || SSL_CTX_set_cipher_list(context, kSuites) != 1)
    throw InvalidOperation("The stand-in server could not restrict its TLS suites");
}

// Exclusive: without SO_REUSEPORT (cpp-httplib's default) a second server on the same port fails
// to bind instead of sharing the traffic; SO_REUSEADDR only lets a restart reuse a closing port.
void ReuseClosingPortOnly(socket_t socket) {
  int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

Request Convert(const httplib::Request& raw) {
  Request request;
  request.method = raw.method;
  request.path = raw.path;
  // The query is kept undecoded, without its question mark: the target "/a?x=1&y=%20" gives
  // "x=1&y=%20". Request::Parameter decodes it when asked. Without a mark the query stays empty.
  auto mark = raw.target.find('?');
  if (mark != std::string::npos) request.query = raw.target.substr(mark + 1);
  for (const auto& [name, value] : raw.headers) request.headers.emplace(name, value);
  request.body = raw.body;
  return request;
}

// The body is an empty JSON object rather than no text, so a fault's patch can still merge its
// keys into such an answer.
Response WithStatus(int status) {
  Response response;
  response.status = status;
  response.body = "{}";
  return response;
}

// Runs one route's handler: whatever it throws is answered 500 and the server goes on serving.
template <class F>
Response Guarded(F&& run) {
  try {
    return run();
  } catch (const std::exception& error) {
    LogFailure("Stand-in route failed", error);
  } catch (...) {
    LogWarning("Stand-in route failed with an unknown fault");
  }
  return WithStatus(500);
}

// Sleeps in small steps so a stopping server never waits for a paced or stalled answer.
bool Nap(std::chrono::milliseconds length, const std::atomic<bool>& stopping) {
  // Counts steps of 10 ms, not measured time, so the whole nap may run somewhat over. The result
  // is false once the server is stopping, which callers pass on to close the connection.
  for (auto slept = std::chrono::milliseconds(0); slept < length && !stopping; slept += std::chrono::milliseconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !stopping;
}

// The body with the whole length announced, sent in paced chunks, cut short (the connection
// closes) or stalled (nothing more is sent until the client gives up or the server stops).
void ProvideSlowly(httplib::Response& out, Response answer, const Fault& fault,
                   const std::shared_ptr<std::atomic<bool>>& stopping) {
  // The body is shared because httplib calls the provider after this function has returned, and
  // keeps it as a copyable function object.
  auto body = std::make_shared<std::string>(std::move(answer.body));
  const std::size_t keep =
      std::min({body->size(), fault.truncateAfter.value_or(body->size()), fault.stallAfter.value_or(body->size())});
  // A stall at or past the end of the body is none: with 1000 bytes, stallAfter 400 sends 400 and
  // then waits, while stallAfter 1000 sends everything.
  const bool stall = fault.stallAfter && *fault.stallAfter < body->size();
  const std::size_t rate = fault.bytesPerSecond;
  // A twentieth of the rate makes about 20 chunks a second: 1000 bytes a second gives chunks of 50
  // bytes, each followed by a 50 ms nap. Below 20 bytes a second the division gives 0, so the
  // minimum of one byte keeps the answer moving.
  const std::size_t chunk = rate > 0 ? std::max<std::size_t>(1, rate / 20) : body->size();
  out.set_content_provider(
      body->size(), answer.contentType,
      [body, keep, stall, rate, chunk, stopping](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // httplib passes the number of bytes already sent as offset and stops calling once the
        // announced length is reached. An answer that is merely paced has keep equal to the body
        // size, so it ends normally and never gets to the lines after this block.
        if (offset < keep) {
          const std::size_t length = std::min(chunk, keep - offset);
          if (!sink.write(body->data() + offset, length)) return false;
          if (rate > 0) return Nap(std::chrono::milliseconds(1000 * length / rate), *stopping);
          return true;
        }
        if (stall) Nap(std::chrono::minutes(2), *stopping);
        return false;  // close the connection before the announced length
      });
}

// The files that name their server: the feeds and the app-update manifest.
bool NamesOrigin(const std::string& path) {
  // Paths accepted here have their origin rewritten by ServeFile. "/x/catalog/a.json" qualifies,
  // "/x/catalog/a.png" does not.
  if (path == "/tiko/version.json") return true;
  return path.find("/catalog/") != std::string::npos && path.size() > 5 && path.ends_with(".json");
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again without end. An empty search text would match everywhere, hence the early
// return.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Merges the keys of the patch object into the answer's object; an answer that is no object stays.
void Patch(std::string& body, const std::string& patch) {
  // The merge is shallow: patching {"a":{"x":1}} with {"a":{"y":2}} gives {"a":{"y":2}}. The body
  // is assigned last, so text that fails to parse, on either side, leaves it as it was.
  try {
    JsonValue answer = JsonParse(body);
    if (!answer.is_object()) return;
    const JsonValue keys = JsonParse(patch);
    if (!keys.is_object()) return;
    for (auto it = keys.begin(); it != keys.end(); ++it) answer[it.key()] = it.value();
    body = JsonDump(answer);
  } catch (const std::exception&) {
  }
}

// The log keeps whether and which secret was sent, never the secret itself.
std::multimap<std::string, std::string> LoggedHeaders(const std::multimap<std::string, std::string>& headers) {
  std::multimap<std::string, std::string> logged;
  for (const auto& [name, value] : headers)
    logged.emplace(name, EqualsIgnoreCase(name, "Authorization") ? "sha256:" + Sha256Hex(value) : value);
  return logged;
}

// A JSON body's "token" field (an arena registration) is logged as its SHA-256 as well.
std::string LoggedBody(const std::string& body, std::size_t limit) {
  // The text search spares most bodies a parse. The token is hashed before the cut to the limit,
  // because a shortened body would no longer parse and its token could not be found.
  if (body.find("\"token\"") != std::string::npos) {
    try {
      JsonValue record = JsonParse(body);
      if (record.is_object() && record.contains("token") && record["token"].is_string()) {
        record["token"] = "sha256:" + Sha256Hex(record["token"].get<std::string>());
        return JsonDump(record).substr(0, limit);
      }
    } catch (const std::exception&) {
    }
  }
  return body.substr(0, limit);
}

// Flips the same bits in each byte, so the length stays as it was while the content no longer
// matches. A second pass would restore the body.
void Corrupt(std::string& body) {
  for (auto& byte : body) byte = static_cast<char>(byte ^ 0x5A);
}

}  // namespace

// Finds the name in any case and returns the first match. An absent header and an empty one both
// give an empty string.
std::string Request::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (EqualsIgnoreCase(key, name)) return value;
  return "";
}

// Parses the stored query on each call; the first value of a repeated name is returned, and an
// empty string when the name is absent.
std::string Request::Parameter(const std::string& name) const {
  httplib::Params params;
  httplib::detail::parse_query_text(query, params);
  auto it = params.find(name);
  return it == params.end() ? "" : it->second;
}

StandInServer::StandInServer(Options options) : options_(std::move(options)) {}

StandInServer::~StandInServer() { Stop(); }

int StandInServer::Start() {
  // Lowers the flag a former Stop raised; otherwise paced and streamed answers would end at once
  // after a restart.
  stopping_->store(false);
  auto files = EnsureCertificates(options_.certificateFolder);
  caFile_ = files.caCertificate;
  const ServerLimits limits = options_.limits;
  http_ = std::make_unique<LimitedTlsServer>(files.serverCertificate, files.serverKey,
                                             HeaderLimits{limits.headerCount, limits.headerBytes}, limits.connections);
  if (!http_->is_valid()) throw InvalidOperation("The stand-in server could not load its certificate");
  OfferStrongSuitesOnly(http_->ssl_context());
  http_->set_socket_options(ReuseClosingPortOnly);
  http_->set_payload_max_length(limits.bodyBytes);
  // A request with cut headers gets 431 ahead of the routing, so it reaches no handler, does not
  // enter the request log and uses up no counted fault.
  http_->set_pre_routing_handler([](const httplib::Request& raw, httplib::Response& out) {
    if (!LimitedTlsServer::HeadersCut(raw)) return httplib::Server::HandlerResponse::Unhandled;
    out.status = 431;
    out.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  });
  // The order of the fault steps counts. The answer is made, and the request logged, before the
  // delay; a redirect drops the finished answer. A replacement body is patched next, and
  // corruption comes last, since a corrupted body could not be parsed for patching.
  auto handle = [this](const httplib::Request& raw, httplib::Response& out) {
    Request request = Convert(raw);
    auto fault = FaultFor(request.path);
    if (AnswerStream(request, fault, out)) return;
    Response answer = Shaped(request, fault);
    if (fault && fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault && fault->redirectTo) {
      out.status = 302;
      out.set_header("Location", *fault->redirectTo);
      return;
    }
    if (fault && fault->status) answer.status = *fault->status;
    if (fault && fault->body) answer.body = *fault->body;
    if (fault && fault->patch) Patch(answer.body, *fault->patch);
    if (fault && fault->corrupt) Corrupt(answer.body);
    out.status = answer.status;
    for (const auto& [name, value] : answer.headers) out.set_header(name.c_str(), value);
    if (fault && (fault->truncateAfter || fault->stallAfter || fault->bytesPerSecond > 0)) {
      ProvideSlowly(out, std::move(answer), *fault, stopping_);
      return;
    }
    out.set_content(answer.body, answer.contentType);
  };
  // One catch-all pattern per method leaves the choice of route to this class's own tables, so
  // routes, scripts and faults can be added while the server runs.
  http_->Get(".*", handle);
  http_->Post(".*", handle);
  http_->Put(".*", handle);
  http_->Delete(".*", handle);
  port_ = Bind();
  http_->WidenBacklog();
  // Start returns when the accept loop is running, because httplib's stop() acts on a running
  // server and an earlier Stop might otherwise wait for the thread in vain.
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

void StandInServer::StreamRoute(const std::string& path, StreamHandler handler) {
  std::lock_guard lock(mutex_);
  streams_[path] = std::move(handler);
}

// Returns false, with nothing logged, when the request is no GET for a stream route; the caller
// then takes the ordinary way, which logs it. So each request is logged once. Stream routes come
// before scripts and files, and of a fault they obey the delay and the status alone.
bool StandInServer::AnswerStream(const Request& request, const std::optional<Fault>& fault, httplib::Response& out) {
  StreamHandler handler;
  {
    // The handler is copied under the lock and called after it is released, so it may itself call
    // methods of the server that take the same mutex.
    std::lock_guard lock(mutex_);
    auto it = streams_.find(request.path);
    if (request.method != "GET" || it == streams_.end()) return false;
    handler = it->second;
    Remember(request);
  }
  if (fault && fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
  if (fault && fault->status) {
    out.status = *fault->status;
    return true;
  }
  StreamAnswer answer;
  // When the handler throws, answer keeps its default state without a provider, and the 500 from
  // Guarded goes out through the refusal branch below.
  answer.refusal = Guarded([&] {
    answer = handler(request);
    return answer.refusal;
  });
  if (!answer.provider) {
    out.status = answer.refusal.status;
    out.set_content(answer.refusal.body, answer.refusal.contentType);
    return true;
  }
  out.status = 200;
  // Counts the stream as open until httplib runs the release callback at the end of the response,
  // whether it finished or broke off. The callback holds its own reference to the counter.
  openStreams_->fetch_add(1);
  out.set_chunked_content_provider(
      answer.contentType,
      [provider = std::move(answer.provider), stopping = stopping_](std::size_t, httplib::DataSink& sink) {
        std::string piece;
        if (stopping->load()) return false;
        bool more = false;
        try {
          // The provider fills piece and tells whether more will follow. A last piece that comes
          // with false is still written before the stream is finished.
          more = provider(piece);
        } catch (...) {
          LogWarning("Stand-in stream failed; its connection closes");
          return false;
        }
        if (!piece.empty() && !sink.write(piece.data(), piece.size())) return false;
        if (!more) {
          // done() ends the chunked body properly, so the client sees a complete answer; returning
          // false, as above, breaks the connection off instead.
          sink.done();
          return true;
        }
        // An empty piece means nothing is due yet; the short sleep keeps a waiting stream from
        // spinning.
        if (piece.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
      },
      [open = openStreams_](bool) { open->fetch_sub(1); });
  return true;
}

int StandInServer::Bind() {
  if (options_.port < 0 || options_.port > 65535)
    throw ArgumentOutOfRange("port",
                             "The stand-in server's port must be 0 to 65535, not " + std::to_string(options_.port));
  // Cleared so that an error left by an earlier call is not reported as the cause, and copied
  // right after the attempt, before building the message can change it.
  errno = 0;
  // Port 0 lets the system pick a free port, and the picked number is returned. A fixed port is
  // returned as given, or turned into -1 when the bind fails, so one check covers both cases.
  int port = options_.port == 0 ? http_->bind_to_any_port("127.0.0.1")
                                : (http_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
  if (port > 0) return port;
  const int cause = errno;
  std::string address = "127.0.0.1:" + std::to_string(options_.port);
  if (cause == EADDRINUSE)
    throw InvalidOperation("The stand-in server cannot listen on " + address + ": another program holds the port");
  throw InvalidOperation("The stand-in server could not bind to " + address +
                         (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string()));
}

// The flag goes up first so that stalled and streaming answers let go of their worker threads
// before the join. Calling this before Start or twice is fine: the pointer and the thread are
// checked each time, and the destructor relies on that.
void StandInServer::Stop() {
  stopping_->store(true);
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
  if (http_) http_->CloseConnections();
}

std::size_t StandInServer::HeldConnections() const { return http_ ? http_->HeldConnections() : 0; }

// The port is the one Start bound, so with port 0 in the options this address is usable only after
// Start has returned.
std::string StandInServer::BaseAddress() const { return "https://127.0.0.1:" + std::to_string(port_); }

// A later handler for the same method and path replaces the earlier one.
void StandInServer::Route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

// Scripted answers are used up one per request, in the order they were added and whatever the
// method. When the queue is empty, the route or file behind the path answers again.
void StandInServer::Script(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  scripts_[path].push_back(std::move(response));
}

void StandInServer::SetFault(const std::string& pathPrefix, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.emplace_back(pathPrefix, std::move(fault));
}

void StandInServer::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<Request> StandInServer::Requests() const {
  std::lock_guard lock(mutex_);
  return {requests_.begin(), requests_.end()};
}

std::size_t StandInServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requestCount_;
}

void StandInServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  requestCount_ = 0;
}

// The caller must hold mutex_. The count goes on rising when old entries drop out or logging is
// off: with a limit of 3, four requests leave three entries and a count of 4.
void StandInServer::Remember(const Request& request) {
  const ServerLimits& limits = options_.limits;
  ++requestCount_;
  if (limits.loggedRequests == 0) return;
  if (requests_.size() == limits.loggedRequests) requests_.pop_front();
  requests_.push_back({request.method, request.path, request.query, LoggedHeaders(request.headers),
                       LoggedBody(request.body, limits.loggedBodyBytes)});
}

std::optional<Fault> StandInServer::FaultFor(const std::string& path) {
  std::lock_guard lock(mutex_);
  // The newest matching switch wins, so a test can narrow an earlier, wider one. A counted switch
  // is used up by the requests it shaped.
  for (auto it = faults_.rbegin(); it != faults_.rend(); ++it) {
    // A plain text prefix: "/api" matches "/api/x" and "/apix" alike, and an empty prefix matches
    // every path.
    if (path.rfind(it->first, 0) != 0) continue;
    Fault fault = it->second;
    // With times at 2, the first request lowers it to 1 and the second to 0, which removes the
    // entry; 0 from the start means no limit. The fault is copied before the erase destroys it,
    // and next(it).base() is the forward iterator to the element that the reverse iterator shows.
    if (fault.times > 0 && --it->second.times == 0) faults_.erase(std::next(it).base());
    return fault;
  }
  return std::nullopt;
}

Response StandInServer::Shaped(const Request& request, const std::optional<Fault>& fault) {
  // Without skipRoute the script or handler runs even if the fault replaces its status later, so
  // its side effects take place. With skipRoute the request is merely logged, and a scripted
  // answer stays in the queue for a later request.
  if (!fault || !fault->skipRoute) return Answer(request);
  std::lock_guard lock(mutex_);
  Remember(request);
  return WithStatus(fault->status.value_or(503));
}

// Sources are tried in a fixed order: script, registered route, then a file for GET, and 404 when
// none fits. The lock covers the lookups but not the handler call, which may be slow or come back
// to the server.
Response StandInServer::Answer(const Request& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    Remember(request);
    // No file or route has a NUL in its path; a file system call would stop reading at it.
    if (request.path.find('\0') != std::string::npos) return WithStatus(400);
    auto script = scripts_.find(request.path);
    if (script != scripts_.end() && !script->second.empty()) {
      Response scripted = std::move(script->second.front());
      script->second.pop_front();
      return scripted;
    }
    auto route = routes_.find({request.method, request.path});
    if (route != routes_.end()) handler = route->second;
  }
  if (handler) return Guarded([&] { return handler(request); });
  if (request.method == "GET")
    if (auto file = ServeFile(request)) return *file;
  return WithStatus(404);
}

std::optional<Response> StandInServer::ServeFile(const Request& request) const {
  if (options_.contentFolder.empty()) return std::nullopt;
  auto file = FileBelow(options_.contentFolder, request.path);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  Response response;
  response.body = bytes.str();
  response.contentType = ContentTypeFor(*file);
  // The configured origin is swapped for this server's own address, so links in these files lead
  // back here. It happens on each request, on the copy in memory, and the file on disk stays
  // unchanged.
  if (!options_.rewriteOrigin.empty() && NamesOrigin(request.path))
    ReplaceAll(response.body, options_.rewriteOrigin, BaseAddress());
  return response;
}

}  // namespace tiko::server
