#pragma once
// The JSON record reader and writer (the rules are in base/JsonRecord.h), and free-form JSON values.
// Include it from .cpp files only: headers that declare records include base/JsonRecord.h, so the
// JSON library is compiled only where JSON is read or written.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Errors.h"
#include "base/JsonRecord.h"

namespace tiko {

using JsonValue = nlohmann::ordered_json;

// Parse text into a JSON value with the reading rules in base/JsonRecord.h.
JsonValue JsonParse(std::string_view text);
// Compact (no spaces) or pretty (4-space indent) text of a JSON value.
std::string JsonDump(const JsonValue& value, bool pretty = false);

namespace json_detail {

[[noreturn]] void Mismatch(std::string_view key, std::string_view expected);
JsonValue FloatValue(float value, std::string_view key);
JsonValue DoubleValue(double value, std::string_view key);
float NarrowToFloat(double value, std::string_view key);

// One JSON value that is neither an object nor a list, as the tree or the parser's events give it;
// both readers convert it to a field with FromScalar.
struct Scalar {
  enum class Kind { Null, Boolean, Integer, Unsigned, Float, String };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t whole = 0;
  double real = 0;
  std::string_view text;  // points into the text being read, or into the tree

  bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Float; }
  double AsDouble() const;
};

// The scalar of a tree value; an object or a list gives a null scalar, which no field takes.
Scalar ScalarOf(const JsonValue& value);
std::int64_t ReadInteger(const Scalar& value, std::string_view key, std::int64_t min, std::uint64_t max);

template <class T>
inline constexpr bool kScalarField = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;

template <class T>
void FromScalar(const Scalar& value, T& out, std::string_view key) {
  if constexpr (std::is_same_v<T, bool>) {
    if (value.kind != Scalar::Kind::Boolean) Mismatch(key, "a boolean");
    out = value.boolean;
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    out = static_cast<T>(ReadInteger(value, key, std::numeric_limits<U>::min(), std::numeric_limits<U>::max()));
  } else if constexpr (std::is_integral_v<T>) {
    out = static_cast<T>(ReadInteger(value, key, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                     static_cast<std::uint64_t>(std::numeric_limits<T>::max())));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.IsNumber()) Mismatch(key, "a number");
    if constexpr (std::is_same_v<T, float>)
      out = NarrowToFloat(value.AsDouble(), key);
    else
      out = static_cast<T>(value.AsDouble());
  } else {
    static_assert(std::is_same_v<T, std::string>);
    if (value.kind != Scalar::Kind::String) Mismatch(key, "a string");
    out.assign(value.text);
  }
}

template <class T>
JsonValue ToValue(const T& value, std::string_view key);
template <class T>
void FromValue(const JsonValue& value, T& out, std::string_view key);

struct Writer {
  JsonValue* object;
  template <class T>
  void operator()(const char* key, const T& field) {
    (*object)[key] = ToValue(field, key);
  }
};

struct Reader {
  const JsonValue* object;
  template <class T>
  void operator()(const char* key, T& field) {
    auto it = object->find(key);
    if (it == object->end() || it->is_null()) return;
    FromValue(*it, field, key);
  }
};

// Writes canonical text straight from a record, without building a JSON tree first; the output
// is byte-identical to JsonDump(ToJson(record)) (tested), which free-form values still use.
// It writes through a cursor into out's own storage, grown as needed and cut to the text written
// when the writer goes: appending to the string piece by piece was most of the time a large record
// took to write.
class TextWriter {
 public:
  TextWriter(std::string& out, bool pretty);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Field names are identifiers spelled in the code: they go out as they are, without the scan for
  // bytes to escape that a stored text gets, and their length is known when the code is compiled.
  template <std::size_t N, class T>
  void operator()(const char (&key)[N], const T& field) {
    const std::string_view name(key, N - 1);
    BeginItem();
    Key(name);
    Value(field, name);
  }

  template <class T>
  void Value(const T& value, std::string_view key);

 private:
  // Room for n more bytes at the cursor.
  char* Room(std::size_t n) {
    if (n > static_cast<std::size_t>(end_ - at_)) Grow(n);
    return at_;
  }
  void Grow(std::size_t n);
  void Put(char c) { *Room(1) = c, ++at_; }
  void Put(std::string_view text);
  void BeginItem() {
    if (!first_) Put(',');
    first_ = false;
    if (pretty_) Newline();
  }
  void Newline();
  void Key(std::string_view name) {
    char* at = Room(name.size() + 4);
    *at++ = '"';
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    *at++ = '"';
    *at++ = ':';
    if (pretty_) *at++ = ' ';
    at_ = at;
  }
  void String(std::string_view text);
  // Writes the bytes from i on that need more than a copy: escapes and UTF-8 sequences.
  void EscapedString(std::string_view text, std::size_t i);
  void Double(double value, std::string_view key);
  void Float(float value, std::string_view key);
  void Integer(std::int64_t value);
  void Unsigned(std::uint64_t value);
  void Open(char bracket);
  void Close(char bracket, bool empty);

  std::string* out_;
  char* at_ = nullptr;
  char* end_ = nullptr;
  bool pretty_ = false;
  int depth_ = 0;
  bool first_ = true;
};

template <class T>
JsonValue ToValue(const T& value, std::string_view key) {
  if constexpr (std::is_same_v<T, bool>) {
    return JsonValue(value);
  } else if constexpr (std::is_enum_v<T>) {
    return JsonValue(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    return JsonValue(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return FloatValue(value, key);
  } else if constexpr (std::is_same_v<T, double>) {
    return DoubleValue(value, key);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return JsonValue(value);
  } else if constexpr (IsOptional<T>::value) {
    if (!value) return JsonValue(nullptr);
    return ToValue(*value, key);
  } else if constexpr (IsVector<T>::value) {
    JsonValue array = JsonValue::array();
    for (const auto& item : value) array.push_back(ToValue(item, key));
    return array;
  } else if constexpr (Record<T>) {
    JsonValue object = JsonValue::object();
    Writer writer{&object};
    const_cast<T&>(value).Fields(writer);
    return object;
  } else {
    static_assert(sizeof(T) == 0, "type not supported by JSON records");
  }
}

template <class T>
void FromValue(const JsonValue& value, T& out, std::string_view key) {
  if constexpr (kScalarField<T>) {
    FromScalar(ScalarOf(value), out, key);
  } else if constexpr (IsOptional<T>::value) {
    if (value.is_null()) {
      out.reset();
      return;
    }
    typename T::value_type inner{};
    FromValue(value, inner, key);
    out = std::move(inner);
  } else if constexpr (IsVector<T>::value) {
    if (!value.is_array()) Mismatch(key, "an array");
    T list;
    list.reserve(value.size());
    for (const auto& item : value) {
      typename T::value_type element{};
      if (!item.is_null()) FromValue(item, element, key);
      list.push_back(std::move(element));
    }
    out = std::move(list);
  } else if constexpr (Record<T>) {
    if (!value.is_object()) Mismatch(key, "an object");
    T fresh{};
    Reader reader{&value};
    fresh.Fields(reader);
    out = std::move(fresh);
  } else {
    static_assert(sizeof(T) == 0, "type not supported by JSON records");
  }
}

template <class T>
void TextWriter::Value(const T& value, std::string_view key) {
  if constexpr (std::is_same_v<T, bool>) {
    Put(value ? "true" : "false");
  } else if constexpr (std::is_enum_v<T>) {
    Integer(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    Integer(value);
  } else if constexpr (std::is_integral_v<T>) {
    Unsigned(value);
  } else if constexpr (std::is_same_v<T, float>) {
    Float(value, key);
  } else if constexpr (std::is_same_v<T, double>) {
    Double(value, key);
  } else if constexpr (std::is_same_v<T, std::string>) {
    String(value);
  } else if constexpr (IsOptional<T>::value) {
    if (value)
      Value(*value, key);
    else
      Put("null");
  } else if constexpr (IsVector<T>::value) {
    Open('[');
    for (const auto& item : value) {
      BeginItem();
      Value(item, key);
    }
    Close(']', value.empty());
  } else if constexpr (Record<T>) {
    Open('{');
    const_cast<T&>(value).Fields(*this);
    Close('}', first_);
  } else {
    static_assert(sizeof(T) == 0, "type not supported by JSON records");
  }
}

// Reading a record straight from the parser's events, without building a tree (for a chart the
// tree was most of the reading time and nine bytes per byte of file). A stack of frames, one per
// open record or list, each with the operations of its target's type. Whatever the events alone
// cannot settle exactly as the tree reader does (any error, a field key given twice, where the last
// wins) raises InvalidData, and JsonReadInto reads the text again through the tree, so results and
// messages stay those of the tree reader.
class EventReader;

struct Frame;

struct FrameOps {
  int (*fieldIndex)(const Frame& frame, std::string_view key);
  void (*scalar)(Frame& frame, const Scalar& value);
  void (*open)(Frame& frame, bool object, EventReader& reader);
};

struct Frame {
  void* target = nullptr;
  const FrameOps* ops = nullptr;
  int pending = -1;  // the field the next value goes to; -1 for a key the record does not have
  int expected = 0;  // keys usually come in declared order: the field after the last one found
  std::uint64_t seen[2] = {0, 0};

  void Found(int index);
};

inline constexpr int kEventFieldLimit = 128;  // records with more fields are read through the tree

struct NameCollector {
  std::vector<std::string_view> names;
  template <class T>
  void operator()(const char* key, T&) {
    names.emplace_back(key);
  }
};

// The names of a record type's fields, taken once from any record of the type (some have no
// default constructor).
template <class T>
const std::vector<std::string_view>& FieldNames(T& any) {
  static const std::vector<std::string_view> names = [&] {
    NameCollector collector;
    any.Fields(collector);
    return std::move(collector.names);
  }();
  return names;
}

// Calls act with the field at index, by counting through the record's field list.
template <class Act>
struct FieldVisitor {
  int index;
  Act& act;
  int at = 0;
  template <class T>
  void operator()(const char*, T& field) {
    if (at++ == index) act(field);
  }
};

template <class T, class Act>
void VisitField(T& record, int index, Act act) {
  FieldVisitor<Act> visitor{index, act};
  record.Fields(visitor);
}

template <class T>
void StoreScalar(T& out, const Scalar& value) {
  if (value.kind == Scalar::Kind::Null) return;  // a null field keeps its value, a null item its default
  if constexpr (IsOptional<T>::value) {
    typename T::value_type inner{};
    StoreScalar(inner, value);
    out = std::move(inner);
  } else if constexpr (kScalarField<T>) {
    FromScalar(value, out, "");
  } else {
    Mismatch("", "a scalar");
  }
}

class EventReader {
 public:
  EventReader(void* record, const FrameOps* rootOps) { frames_.push_back(Frame{record, rootOps}); }

  void Push(void* target, const FrameOps* ops) { frames_.push_back(Frame{target, ops}); }
  void Skip() { skipping_ = 1; }

  // The events, whichever tokenizer sends them.
  void Value(const Scalar& value) {
    if (skipping_ == 0) frames_.back().ops->scalar(frames_.back(), value);
  }
  void Key(std::string_view key);
  void Open(bool object);
  void Close();

  // The same events in the JSON library's parser interface (see ReadLibraryEvents).
  using number_integer_t = JsonValue::number_integer_t;
  using number_unsigned_t = JsonValue::number_unsigned_t;
  using number_float_t = JsonValue::number_float_t;
  using string_t = JsonValue::string_t;
  using binary_t = JsonValue::binary_t;
  bool null() { return Send(Scalar{}); }
  bool boolean(bool value) {
    Scalar scalar{Scalar::Kind::Boolean};
    scalar.boolean = value;
    return Send(scalar);
  }
  bool number_integer(number_integer_t value) {
    Scalar scalar{Scalar::Kind::Integer};
    scalar.integer = value;
    return Send(scalar);
  }
  bool number_unsigned(number_unsigned_t value) {
    Scalar scalar{Scalar::Kind::Unsigned};
    scalar.whole = value;
    return Send(scalar);
  }
  bool number_float(number_float_t value, const string_t&) {
    Scalar scalar{Scalar::Kind::Float};
    scalar.real = value;
    return Send(scalar);
  }
  bool string(string_t& value) {
    Scalar scalar{Scalar::Kind::String};
    scalar.text = value;
    return Send(scalar);
  }
  bool binary(binary_t&) { return false; }  // never sent for JSON text
  bool start_object(std::size_t) { return Open(true), true; }
  bool start_array(std::size_t) { return Open(false), true; }
  bool end_object() { return Close(), true; }
  bool end_array() { return Close(), true; }
  bool key(string_t& key) { return Key(key), true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool Send(const Scalar& value) {
    Value(value);
    return true;
  }

  std::vector<Frame> frames_;
  int depth_ = 0;
  int skipping_ = 0;  // levels open inside a value of an unknown key
};

// Sends the events of text to reader with a strict tokenizer of our own (five times as fast as the
// library's on a chart). It accepts only text the library parses to the same values; anything else
// (any error, a repeated key, a number beyond the double range either way) raises InvalidData.
void Tokenize(std::string_view text, EventReader& reader);

// kFresh: out was just made, so a record needs no reset.
template <bool kFresh = false, class T>
void OpenInto(T& out, bool object, EventReader& reader);

// Field names are short: comparing them in place beats a call to memcmp per key.
inline bool SameKey(std::string_view name, std::string_view key) {
  if (name.size() != key.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] != key[i]) return false;
  return true;
}

template <class T>
struct RecordFrame {
  static int FieldIndex(const Frame& frame, std::string_view key) {
    const auto& names = FieldNames(*static_cast<T*>(frame.target));
    const int expected = frame.expected;
    const int count = static_cast<int>(names.size());
    if (expected < count && SameKey(names[static_cast<std::size_t>(expected)], key)) return expected;
    for (int i = 0; i < count; ++i)
      if (SameKey(names[static_cast<std::size_t>(i)], key)) return i;
    return -1;
  }
  static void OnScalar(Frame& frame, const Scalar& value) {
    if (frame.pending < 0) return;
    VisitField(*static_cast<T*>(frame.target), frame.pending, [&](auto& field) { StoreScalar(field, value); });
  }
  static void OnOpen(Frame& frame, bool object, EventReader& reader) {
    if (frame.pending < 0) return reader.Skip();
    VisitField(*static_cast<T*>(frame.target), frame.pending, [&](auto& field) { OpenInto(field, object, reader); });
  }
  static constexpr FrameOps kOps{&FieldIndex, &OnScalar, &OnOpen};
};

template <class V>
struct ListFrame {
  using Item = typename V::value_type;
  static int FieldIndex(const Frame&, std::string_view) { return -1; }
  static void OnScalar(Frame& frame, const Scalar& value) {
    Item item{};
    StoreScalar(item, value);
    static_cast<V*>(frame.target)->push_back(std::move(item));
  }
  static void OnOpen(Frame& frame, bool object, EventReader& reader) {
    if constexpr (std::is_same_v<Item, bool>) {
      Mismatch("", "a boolean");
    } else {
      auto& list = *static_cast<V*>(frame.target);
      list.emplace_back();
      OpenInto<true>(list.back(), object, reader);
    }
  }
  static constexpr FrameOps kOps{&FieldIndex, &OnScalar, &OnOpen};
};

// The outermost object fills the record given, field by field (absent keys keep what is there).
template <class T>
struct RootFrame {
  static int FieldIndex(const Frame&, std::string_view) { return -1; }
  static void OnScalar(Frame&, const Scalar&) { Mismatch("", "an object"); }
  static void OnOpen(Frame& frame, bool object, EventReader& reader) {
    if (!object || FieldNames(*static_cast<T*>(frame.target)).size() > static_cast<std::size_t>(kEventFieldLimit))
      Mismatch("", "an object");
    reader.Push(frame.target, &RecordFrame<T>::kOps);
  }
  static constexpr FrameOps kOps{&FieldIndex, &OnScalar, &OnOpen};
};

// A present list or nested record replaces the field whole, as the tree reader does.
template <bool kFresh, class T>
void OpenInto(T& out, bool object, EventReader& reader) {
  if constexpr (IsOptional<T>::value) {
    out.emplace();
    OpenInto<true>(*out, object, reader);
  } else if constexpr (IsVector<T>::value) {
    if (object) Mismatch("", "an array");
    out.clear();
    reader.Push(&out, &ListFrame<T>::kOps);
  } else if constexpr (Record<T>) {
    if (!object || FieldNames(out).size() > static_cast<std::size_t>(kEventFieldLimit)) Mismatch("", "an object");
    if constexpr (!kFresh) out = T{};
    reader.Push(&out, &RecordFrame<T>::kOps);
  } else {
    Mismatch("", object ? "an object" : "an array");
  }
}

// Reads text over record from the tokenizer's events; InvalidData when the tree must decide.
template <class T>
void ReadEvents(std::string_view text, T& record) {
  EventReader reader(&record, &RootFrame<T>::kOps);
  Tokenize(text, reader);
}

// The same with the JSON library's tokenizer, which the reader used before: for comparison.
template <class T>
void ReadLibraryEvents(std::string_view text, T& record) {
  EventReader reader(&record, &RootFrame<T>::kOps);
  bool complete = false;
  try {
    complete = JsonValue::sax_parse(text.begin(), text.end(), &reader);
  } catch (const nlohmann::json::exception&) {
  }
  if (!complete) throw InvalidData("JSON text is not a complete record");
}

}  // namespace json_detail

// A record as a JSON object value.
template <json_detail::Record T>
JsonValue ToJson(const T& record) {
  return json_detail::ToValue(record, "");
}

// Read a JSON object value over an existing record: present keys replace fields (lists and nested
// records whole), absent keys keep what is there.
template <json_detail::Record T>
void FromJsonInto(const JsonValue& value, T& record) {
  if (!value.is_object()) throw InvalidData("JSON record is not an object");
  json_detail::Reader reader{&value};
  record.Fields(reader);
}

// Canonical text of a record.
template <json_detail::Record T>
std::string JsonWrite(const T& record, bool pretty = false) {
  std::string text;
  {
    json_detail::TextWriter writer(text, pretty);
    writer.Value(record, "");
  }
  return text;
}

// The same text written into out, replacing what it held: a buffer kept between writes spares a
// large record that is written often a fresh, growing string each time.
template <json_detail::Record T>
void JsonWriteInto(std::string& out, const T& record, bool pretty = false) {
  json_detail::TextWriter writer(out, pretty);
  writer.Value(record, "");
}

// Read text over an existing record (see FromJsonInto).
template <json_detail::Record T>
void JsonReadInto(std::string_view text, T& record) {
  T read = record;
  try {
    json_detail::ReadEvents(text, read);
  } catch (const InvalidData&) {
    FromJsonInto(JsonParse(text), record);  // the tree reader settles it: its result or its message
    return;
  }
  record = std::move(read);
}

// Read text into a fresh record: absent keys keep the declared defaults.
template <json_detail::Record T>
T JsonRead(std::string_view text) {
  T record{};
  try {
    json_detail::ReadEvents(text, record);
  } catch (const InvalidData&) {
    record = T{};
    FromJsonInto(JsonParse(text), record);
  }
  return record;
}

}  // namespace tiko
