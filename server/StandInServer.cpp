#include "server/StandInServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "base/Log.h"
#include "server/Certificates.h"

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string ContentTypeFor(const fs::path& file) {
  static const std::map<std::string, std::string> types = {{".json", "application/json"}, {".jpg", "image/jpeg"},
                                                           {".png", "image/png"},         {".mp3", "audio/mpeg"},
                                                           {".ogg", "audio/ogg"},         {".txt", "text/plain"}};
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

// A request path names a file below the content folder only when no segment climbs out of it.
std::optional<fs::path> FileBelow(const fs::path& root, const std::string& requestPath) {
  fs::path relative = fs::path(requestPath).relative_path();
  for (const auto& segment : relative)
    if (segment == ".." || segment == ".") return std::nullopt;
  fs::path file = root / relative;
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  return file;
}

Request Convert(const httplib::Request& raw) {
  Request request;
  request.method = raw.method;
  request.path = raw.path;
  auto mark = raw.target.find('?');
  if (mark != std::string::npos) request.query = raw.target.substr(mark + 1);
  for (const auto& [name, value] : raw.headers) request.headers.emplace(name, value);
  request.body = raw.body;
  return request;
}

Response WithStatus(int status) {
  Response response;
  response.status = status;
  response.body = "{}";
  return response;
}

void Corrupt(std::string& body) {
  for (auto& byte : body) byte = static_cast<char>(byte ^ 0x5A);
}

}  // namespace

std::string Request::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (EqualsIgnoreCase(key, name)) return value;
  return "";
}

std::string Request::Parameter(const std::string& name) const {
  httplib::Params params;
  httplib::detail::parse_query_text(query, params);
  auto it = params.find(name);
  return it == params.end() ? "" : it->second;
}

StandInServer::StandInServer(Options options) : options_(std::move(options)) {}

StandInServer::~StandInServer() { Stop(); }

int StandInServer::Start() {
  auto files = EnsureCertificates(options_.certificateFolder);
  caFile_ = files.caCertificate;
  http_ = std::make_unique<httplib::SSLServer>(files.serverCertificate.c_str(), files.serverKey.c_str());
  if (!http_->is_valid()) throw InvalidOperation("The stand-in server could not load its certificate");
  auto handle = [this](const httplib::Request& raw, httplib::Response& out) {
    Request request = Convert(raw);
    Response answer = Answer(request);
    auto fault = FaultFor(request.path);
    if (fault && fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault && fault->redirectTo) {
      out.status = 302;
      out.set_header("Location", *fault->redirectTo);
      return;
    }
    if (fault && fault->status) answer.status = *fault->status;
    if (fault && fault->corrupt) Corrupt(answer.body);
    out.status = answer.status;
    for (const auto& [name, value] : answer.headers) out.set_header(name.c_str(), value);
    if (fault && fault->truncateAfter && *fault->truncateAfter < answer.body.size()) {
      auto body = std::make_shared<std::string>(std::move(answer.body));
      std::size_t keep = *fault->truncateAfter;
      out.set_content_provider(body->size(), answer.contentType,
                               [body, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset < keep) sink.write(body->data() + offset, keep - offset);
                                 return false;  // close the connection before the announced length
                               });
      return;
    }
    out.set_content(answer.body, answer.contentType);
  };
  http_->Get(".*", handle);
  http_->Post(".*", handle);
  http_->Put(".*", handle);
  http_->Delete(".*", handle);
  port_ = options_.port > 0 ? (http_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1)
                            : http_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw InvalidOperation("The stand-in server could not bind to 127.0.0.1");
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

void StandInServer::Stop() {
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string StandInServer::BaseAddress() const { return "https://127.0.0.1:" + std::to_string(port_); }

void StandInServer::Route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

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
  return requests_;
}

std::size_t StandInServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void StandInServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::optional<Fault> StandInServer::FaultFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // The newest matching switch wins, so a test can narrow an earlier, wider one.
  for (auto it = faults_.rbegin(); it != faults_.rend(); ++it)
    if (path.rfind(it->first, 0) == 0) return it->second;
  return std::nullopt;
}

Response StandInServer::Answer(const Request& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    auto script = scripts_.find(request.path);
    if (script != scripts_.end() && !script->second.empty()) {
      Response scripted = std::move(script->second.front());
      script->second.pop_front();
      return scripted;
    }
    auto route = routes_.find({request.method, request.path});
    if (route != routes_.end()) handler = route->second;
  }
  if (handler) {
    try {
      return handler(request);
    } catch (const std::exception& error) {
      LogFailure("Stand-in route failed", error);
      return WithStatus(500);
    }
  }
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
  return response;
}

}  // namespace tiko::server
