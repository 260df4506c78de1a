// Reads input scripts: a JSON array of timed events (the format is documented in Input.h). A bad
// event is refused with the line it starts on and the field at fault, so a hand-written script
// is quick to mend.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

constexpr std::uint64_t kMaxScriptBytes = 4u << 20;

// The lines on which the elements of the top-level array begin (strings are skipped).
std::vector<int> ElementLines(std::string_view text) {
  // The scan relies on the text having parsed as JSON already, so brackets balance and strings are
  // closed.
  std::vector<int> lines;
  int depth = 0, line = 1;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (c == '\n') ++line;
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string and a doubled backslash does not hide the real closing quote.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '{' || c == '[') {
      if (depth == 1) lines.push_back(line);
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return lines;
}

// Checked access to the fields of one event, where each failure goes through Refuse and so carries
// the same source and line prefix. It keeps a reference to the JSON value, which must outlive the
// reader.
class EventReader {
 public:
  EventReader(const tiko::JsonValue& value, std::string where) : value_(value), where_(std::move(where)) {}

  [[noreturn]] void Refuse(const std::string& field, const std::string& problem) const {
    throw tiko::ArgumentError(where_ + ", field \"" + field + "\": " + problem);
  }
  bool Has(const char* field) const { return value_.contains(field); }
  // A fallback makes the field optional, but only when it is absent. A field that is present with
  // a wrong type is refused, not replaced by the fallback.
  double Number(const char* field, std::optional<double> fallback = std::nullopt) const {
    if (!Has(field)) {
      if (fallback) return *fallback;
      Refuse(field, "missing");
    }
    const auto& item = value_.at(field);
    if (!item.is_number() || !std::isfinite(item.get<double>())) Refuse(field, "must be a finite number");
    return item.get<double>();
  }
  std::string Text(const char* field) const {
    if (!Has(field)) Refuse(field, "missing");
    const auto& item = value_.at(field);
    if (!item.is_string()) Refuse(field, "must be a text");
    return item.get<std::string>();
  }
  // Without this check a misspelt optional field would be ignored and its default used silently.
  void OnlyKnown(const std::vector<std::string>& known) const {
    for (const auto& [key, unused] : value_.items())
      if (std::find(known.begin(), known.end(), key) == known.end()) Refuse(key, "unknown field");
  }

 private:
  const tiko::JsonValue& value_;
  std::string where_;
};

// "tap" is left out because it stands for two events; ReadEvent handles it separately.
const std::map<std::string, InputKind>& Kinds() {
  static const std::map<std::string, InputKind> kinds{
      {"touchDown", InputKind::TouchDown},     {"touchMove", InputKind::TouchMove}, {"touchUp", InputKind::TouchUp},
      {"touchCancel", InputKind::TouchCancel}, {"mouseDown", InputKind::MouseDown}, {"mouseUp", InputKind::MouseUp},
      {"mouseMove", InputKind::MouseMove},     {"keyDown", InputKind::KeyDown},     {"keyUp", InputKind::KeyUp}};
  return kinds;
}

Key ReadKey(const EventReader& reader) {
  static const std::map<std::string, Key> keys{{"D", Key::D},           {"F", Key::F},
                                               {"J", Key::J},           {"K", Key::K},
                                               {"Escape", Key::Escape}, {"Backspace", Key::Backspace},
                                               {"Return", Key::Return}};
  auto found = keys.find(reader.Text("key"));
  if (found == keys.end()) reader.Refuse("key", "must be D, F, J, K, Escape, Backspace or Return");
  return found->second;
}

void ReadEvent(InputScript& script, const EventReader& reader) {
  // The list covers all kinds together, so a field that the kind does not use, such as "hold" on a
  // keyDown, is accepted and not read.
  reader.OnlyKnown({"at", "kind", "x", "y", "finger", "button", "key", "hold"});
  double at = reader.Number("at");
  if (at < 0) reader.Refuse("at", "must not be negative");
  std::string kind = reader.Text("kind");
  auto found = Kinds().find(kind);
  // A tap gets past this check with found at the end of the map, so found may be dereferenced only
  // after the tap branch has returned.
  if (found == Kinds().end() && kind != "tap") reader.Refuse("kind", "unknown kind \"" + kind + "\"");
  bool isKey = kind == "keyDown" || kind == "keyUp";
  InputEvent event;
  event.timestamp = at;
  if (isKey) {
    event.key = ReadKey(reader);
  } else {
    event.x = static_cast<float>(reader.Number("x"));
    event.y = static_cast<float>(reader.Number("y"));
  }
  double finger = reader.Number("finger", 0.0);
  // Numbers arrive as doubles, so 3.0 passes and 2.5 is refused. The upper limit keeps the
  // conversion to an integer exact.
  if (finger < 0 || finger != std::floor(finger) || finger > 1e9) reader.Refuse("finger", "must be a whole number");
  event.finger = static_cast<std::int64_t>(finger);
  double button = reader.Number("button", 0.0);
  if (button != 0 && button != 1 && button != 2) reader.Refuse("button", "must be 0, 1 or 2");
  event.button = static_cast<int>(button);
  if (kind == "tap") {
    double hold = reader.Number("hold", 0.05);
    if (hold < 0) reader.Refuse("hold", "must not be negative");
    // With "at" 1.0 and the default hold, this queues a down at 1.0 and an up at 1.05.
    script.Tap(event.finger, event.x, event.y, at, hold);
    return;
  }
  event.kind = found->second;
  script.Add(event);
}

}  // namespace

void InputScript::AddJson(std::string_view text, const std::string& source) {
  tiko::JsonValue root;
  try {
    root = tiko::JsonParse(text);
  } catch (const std::exception& error) {
    // The parser's message names the line and column.
    throw tiko::ArgumentError("Input script " + source + ": not JSON: " + error.what());
  }
  if (!root.is_array()) throw tiko::ArgumentError("Input script " + source + ", line 1: must be an array of events");
  std::vector<int> lines = ElementLines(text);
  // Events collect in a separate script first, so an exception from a later event leaves this
  // one's queue as it was. The final loop goes through Add, which merges them by time with events
  // already pending.
  InputScript read;
  for (std::size_t i = 0; i < root.size(); ++i) {
    std::string where = "Input script " + source + ", line " + std::to_string(i < lines.size() ? lines[i] : 1);
    if (!root[i].is_object()) throw tiko::ArgumentError(where + ": an event must be an object");
    ReadEvent(read, EventReader(root[i], where));
  }
  // All or nothing: a refused file adds no event.
  for (const InputEvent& event : read.pending_) Add(event);
}

void InputScript::AddFile(const std::string& path) {
  std::string text;
  try {
    text = tiko::ReadText(path, kMaxScriptBytes);
  } catch (const std::exception& error) {
    throw tiko::ArgumentError("Input script " + path + " could not be read: " + error.what());
  }
  // The call sits outside the try block, so a format error keeps its own message and is not
  // reported as a failed read.
  AddJson(text, path);
}

}  // namespace engine
