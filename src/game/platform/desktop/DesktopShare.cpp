/*
 * Draws a result card as a PNG on a worker thread and answers the bridge calls that request, poll
 * and send it. Prepare puts an order into a slot for one card, Paint takes it out, PaintOrder
 * writes the file, and the outcome lands in painted_. Report and LastError compare the key in
 * painted_ with the current one, so an older card's outcome is not taken for the new one's. mutex_
 * guards the slot, the flags and painted_; the key, path and poll count stay with the calling
 * thread.
 */
#include "game/platform/desktop/DesktopShare.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "base/Files.h"
#include "base/Json.h"
#include "engine/assets/ImageCodec.h"

namespace tiko {
namespace {

constexpr int CardWidth = 1080, CardHeight = 1920;
constexpr int ReadyAtPoll = 3;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// Reads "#E8BA75" as 232, 186, 117. The same colour is the fallback for a text of another length,
// one without the leading #, or a pair in which stoi finds no digit.
Rgb ParseHex(const std::string& hex) {
  if (hex.size() != 7 || hex[0] != '#') return {232, 186, 117};
  auto part = [&](int at) { return static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)); };
  try {
    return {part(1), part(3), part(5)};
  } catch (const std::exception&) {
    return {232, 186, 117};
  }
}

// The right and bottom edges are exclusive. Nothing is clipped, so callers must keep the rectangle
// inside the picture; an empty one draws nothing.
void Fill(std::vector<std::uint8_t>& px, int width, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
}

std::int32_t IntOf(const JsonValue& json, const char* name) {
  return json.contains(name) && json[name].is_number_integer() ? json[name].get<std::int32_t>() : 0;
}

}  // namespace

DesktopShare::DesktopShare(std::string name, std::string data, std::string shareFault)
    : Recorder(std::move(name)), dataFolder(std::move(data)), fault(std::move(shareFault)) {}

std::vector<std::uint8_t> DesktopShare::DrawCard(const std::string& payloadJson, int width, int height) {
  // Whatever is thrown while the payload is read ends in PaintOrder's catch and becomes the card's
  // error text.
  JsonValue payload = JsonParse(payloadJson);
  Rgb accent = ParseHex(payload.contains("styleColor") ? payload["styleColor"].get<std::string>() : "");
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
  Fill(px, width, 0, 0, width, height, {12, 9, 6});
  Fill(px, width, 0, 0, width, height / 2,
       {static_cast<std::uint8_t>(accent.r / 2), static_cast<std::uint8_t>(accent.g / 2),
        static_cast<std::uint8_t>(accent.b / 2)});
  const int edge = width / 40;
  // Later fills cover earlier ones, so the frame has to follow the two background halves. At width
  // 1080 it is 27 pixels thick.
  Fill(px, width, 0, 0, width, edge, accent);
  Fill(px, width, 0, height - edge, width, height, accent);
  Fill(px, width, 0, 0, edge, height, accent);
  Fill(px, width, width - edge, 0, width, height, accent);
  const char* counts[] = {"plus", "perfect", "good", "misses"};
  std::int32_t total = 0;
  for (const char* name : counts) total += std::max(IntOf(payload, name), 0);
  for (int i = 0; i < 4; ++i) {
    int x0 = width / 8 + i * width / 5, bottom = height * 7 / 8;
    // Bars share a quarter of the height by their part of the total: at height 1920, 50 of 100
    // hits give 240 pixels. Zero and negative counts still get a 4-pixel stub from the max below.
    int tall = total > 0 ? static_cast<int>(static_cast<double>(IntOf(payload, counts[i])) / total * height / 4) : 0;
    Fill(px, width, x0, bottom - std::max(tall, 4), x0 + width / 8, bottom, accent);
  }
  return px;
}

DesktopShare::~DesktopShare() {
  {
    // Setting the flag under the mutex keeps the painter from missing it between its check and its
    // wait. A card being painted is finished before join returns; one still waiting is dropped.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (painter_.joinable()) painter_.join();
}

std::string DesktopShare::Prepare(const std::string& payloadJson) {
  lastError.clear();
  ++prepared;
  polls = 0;
  key = "card-" + std::to_string(prepared);
  std::string folder = (std::filesystem::path(dataFolder) / "share").string();
  path = (std::filesystem::path(folder) / (key + ".png")).string();
  CreateFolders(folder);
  {
    std::lock_guard lock(mutex_);
    waiting_ = Order{key, path, fault == "undecodable" ? std::string() : payloadJson};
    // The thread starts with the first card and serves all later ones. It blocks on mutex_ until
    // this scope ends, so it finds the order in place.
    if (!painter_.joinable()) painter_ = std::thread([this] { Paint(); });
  }
  changed_.notify_all();
  return key;
}

void DesktopShare::AwaitPainted() {
  std::unique_lock lock(mutex_);
  // Paint empties waiting_ and sets painting_ under one lock, so no moment between the two looks
  // finished.
  changed_.wait(lock, [this] { return !waiting_ && !painting_; });
}

// The painting thread: always the newest order, so a card asked for again before its turn is
// painted once.
void DesktopShare::Paint() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
    if (stopping_) return;
    Order order = std::move(*waiting_);
    waiting_.reset();
    painting_ = true;
    // Drawing and encoding run without the lock, so Prepare, Report and LastError are not held up
    // by them.
    lock.unlock();
    Painted done = PaintOrder(order);
    lock.lock();
    painted_ = std::move(done);
    painting_ = false;
    changed_.notify_all();
  }
}

// Draws and encodes the card into a temporary file that then takes the card's name, so the game
// never reads half a picture. An empty payload writes the undecodable file of that fault.
DesktopShare::Painted DesktopShare::PaintOrder(const Order& order) {
  using Clock = std::chrono::steady_clock;
  Painted done{.key = order.key};
  try {
    const std::string part = order.path + ".part";
    if (order.payloadJson.empty()) {
      WriteText(part, "not a picture");
    } else {
      auto start = Clock::now();
      std::vector<std::uint8_t> pixels = DrawCard(order.payloadJson, CardWidth, CardHeight);
      auto drawn = Clock::now();
      WriteBytes(part, engine::ImageCodec::EncodePng(CardWidth, CardHeight, 4, pixels));
      done.drawMs = std::chrono::duration<double, std::milli>(drawn - start).count();
      done.pngMs = std::chrono::duration<double, std::milli>(Clock::now() - drawn).count();
    }
    std::filesystem::rename(part, order.path);
  } catch (const std::exception& error) {
    // An exception leaving the thread would end the program, so it is kept as text. done.key is
    // already set, which lets LastError match the failure to its card.
    done.error = std::string("Das Bild konnte nicht erstellt werden: ") + error.what();
  }
  return done;
}

std::string DesktopShare::Report() {
  if (fault == "bad-report") return "{not json";
  std::lock_guard lock(mutex_);
  // painted_ may still describe an earlier card. Before the first Prepare both keys are empty and
  // would compare equal, hence the extra check.
  const bool mine = !key.empty() && painted_.key == key;
  JsonValue report = JsonValue::object();
  report["key"] = fault == "foreign-report" ? "someone-else" : key;
  report["path"] = path;
  report["ready"] = mine && painted_.error.empty() && fault != "never-ready" && polls >= ReadyAtPoll;
  report["width"] = CardWidth;
  report["height"] = CardHeight;
  report["drawMs"] = mine ? painted_.drawMs : 0.0;
  report["pngMs"] = mine ? painted_.pngMs : 0.0;
  report["totalMs"] = mine ? painted_.drawMs + painted_.pngMs : 0.0;
  return report.dump();
}

std::string DesktopShare::LastError() {
  std::lock_guard lock(mutex_);
  if (lastError.empty() && !key.empty() && painted_.key == key) return painted_.error;
  return lastError;
}

bool DesktopShare::Share(const std::string& shareKey) {
  // The file gets its final name only after it is completely written, so its existence is enough
  // here and the poll count is not consulted.
  if (fault == "refuse" || shareKey != key || !FileExists(path)) return false;
  std::string folder = (std::filesystem::path(dataFolder) / "share" / "sent").string();
  CreateFolders(folder);
  std::string copy = (std::filesystem::path(folder) / (shareKey + ".png")).string();
  CopyFile(path, copy, true);
  sent.push_back(copy);
  return true;
}

BridgeValue DesktopShare::Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) {
  calls.emplace_back(method);
  if (method == "initialize") {
    (void)Argument<HostActivity>(arguments, 0);
    return {};
  }
  if (method == "warm") {
    (void)Argument<std::string>(arguments, 0);
    (void)Argument<std::string>(arguments, 1);
    return {};
  }
  if (method == "prepare") return Prepare(Argument<std::string>(arguments, 0));
  if (method == "state") {
    // Counted before the report, so the third call is the first that can say ready.
    ++polls;
    return Report();
  }
  if (method == "lastError") return LastError();
  if (method == "share") return Share(Argument<std::string>(arguments, 0));
  Unknown(method);
}

}  // namespace tiko
