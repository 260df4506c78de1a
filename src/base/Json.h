#pragma once
// The JSON record reader and writer (the rules are in base/JsonRecord.h), and free-form JSON values.
// Include it from .cpp files only: headers that declare records include base/JsonRecord.h, so the
// JSON library is compiled only where JSON is read or written.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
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

// Reading a record straight from its text, without building a tree (for a chart the tree was most
// of the reading time and nine bytes per byte of file): a strict tokenizer of our own walks the
// text, and each record type's table of fields sends a value to the reader of its field's type.
// Whatever it cannot settle exactly as the tree reader does (any error, a field key given twice,
// where the last wins, a number the library rounds otherwise) raises InvalidData, and
// JsonReadInto reads the text again through the tree, so results and messages stay the tree's.
//
// A field name of plain bytes only (printable ASCII without quote or backslash), which a key in the
// text matches only when it has the same bytes between its quotes; its first eight bytes as a word.
struct KeyPattern {
  std::string_view name;
  std::uint64_t head = 0;
  std::uint64_t mask = 0;
  bool usable = false;  // false for a name with other bytes

  explicit KeyPattern(std::string_view fieldName);
};

// The cursor accepts only text the JSON library parses to the same values (base/JsonTokenizer.cpp).
class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  [[noreturn]] static void Unsettled();

  void SkipSpace() {
    if (p_<end_&& static_cast<unsigned char>(*p_)> ' ') return;  // compact text has none
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // The next byte after any space; a NUL byte is wrong wherever it is looked at, so it marks the end.
  char Next() {
    SkipSpace();
    return p_ < end_ ? *p_ : '\0';
  }
  bool Take(char c) {
    if (Next() != c) return false;
    ++p_;
    return true;
  }
  void Expect(char c) {
    if (!Take(c)) Unsettled();
  }
  bool TakeNull() {
    if (Next() != 'n') return false;
    if (end_ - p_ < 4 || p_[1] != 'u' || p_[2] != 'l' || p_[3] != 'l') Unsettled();
    p_ += 4;
    return true;
  }

  // Opens a list or an object, within the nesting limit; Items reads what it holds.
  void Open(char bracket) {
    Expect(bracket);
    if (++depth_ > kJsonMaxDepth) Unsettled();
  }
  // Calls item for each item of the open list or object up to its closing bracket.
  template <class Item>
  void Items(char close, Item item) {
    if (!Take(close)) {
      do item();
      while (Take(','));
      Expect(close);
    }
    --depth_;
  }

  std::string_view String();  // a view into the text, or into scratch_ when it has escapes
  std::string_view Key() {
    const std::string_view key = String();
    Expect(':');
    return key;
  }
  // Takes the next key and its colon when the key is exactly the pattern's name, as the key a
  // record expects next mostly is.
  bool TakeKey(const KeyPattern& key) {
    if (Next() != '"') return false;
    const std::size_t size = key.name.size();
    const auto left = static_cast<std::size_t>(end_ - p_);
    if (left < size + 2 || p_[size + 1] != '"') return false;
    std::size_t from = 0;
    if (left >= 9) {  // the first eight bytes of the name in one comparison
      std::uint64_t word = 0;
      std::memcpy(&word, p_ + 1, sizeof word);
      if ((word & key.mask) != key.head) return false;
      from = std::min<std::size_t>(size, 8);
    }
    for (std::size_t i = from; i < size; ++i)
      if (p_[i + 1] != key.name[i]) return false;
    p_ += size + 2;
    Expect(':');
    return true;
  }
  void Number(Scalar& out);
  bool Boolean();
  void SkipValue();  // a value no field takes, checked as closely as any other

  // A byte-order mark before the record, only space after it.
  void Begin();
  void Finish();

 private:
  std::string_view ReadEscapedRest(const char* start);
  void ReadEscape();
  std::uint32_t ReadHex4();
  std::uint32_t ReadCodePoint();
  void SkipUtf8Sequence();
  void ReadFloat(const char* start, std::ptrdiff_t power, std::uint64_t mantissa, bool negative, double& out);

  const char* p_;
  const char* end_;
  std::string scratch_;
  int depth_ = 0;
};

inline constexpr int kStrictFieldLimit = 128;  // records with more fields are read through the tree

// kFresh: out was just made, so it needs no reset.
template <bool kFresh = false, class T>
void ReadInto(JsonCursor& cursor, T& out);

// A field's value: null leaves the field as it is.
template <class T>
void ReadField(JsonCursor& cursor, T& field) {
  if (!cursor.TakeNull()) ReadInto(cursor, field);
}

// A record type's fields in declared order: name, place in the record, and reader.
struct FieldEntry {
  std::string_view name;
  std::ptrdiff_t offset;
  void (*read)(JsonCursor& cursor, char* field);
  KeyPattern key;
};

template <class T>
void ReadFieldAt(JsonCursor& cursor, char* field) {
  ReadField(cursor, *reinterpret_cast<T*>(field));
}

struct FieldTableBuilder {
  const char* record;
  std::vector<FieldEntry> entries;
  template <class T>
  void operator()(const char* key, T& field) {
    entries.push_back({key, reinterpret_cast<const char*>(&field) - record, &ReadFieldAt<T>, KeyPattern(key)});
  }
};

// The table of a record type, taken once from any record of the type (some have no default
// constructor).
template <class T>
const std::vector<FieldEntry>& FieldTable(T& any) {
  static const std::vector<FieldEntry> entries = [&] {
    FieldTableBuilder builder{reinterpret_cast<const char*>(&any), {}};
    any.Fields(builder);
    return std::move(builder.entries);
  }();
  return entries;
}

// The entry named key; keys usually come in declared order, so the one after the last found is
// tried first. -1 for a key the record does not have.
int FindField(const std::vector<FieldEntry>& entries, int expected, std::string_view key);

// The fields of an open object over record: present keys replace fields, unknown keys are skipped.
template <class T>
void ReadFields(JsonCursor& cursor, T& record) {
  const std::vector<FieldEntry>& entries = FieldTable(record);
  if (entries.size() > static_cast<std::size_t>(kStrictFieldLimit)) JsonCursor::Unsettled();
  char* const base = reinterpret_cast<char*>(&record);
  std::uint64_t seen[2] = {0, 0};
  int expected = 0;
  const int count = static_cast<int>(entries.size());
  cursor.Items('}', [&] {
    const bool next = expected < count && entries[static_cast<std::size_t>(expected)].key.usable &&
                      cursor.TakeKey(entries[static_cast<std::size_t>(expected)].key);
    const int index = next ? expected : FindField(entries, expected, cursor.Key());
    if (index < 0) return cursor.SkipValue();
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    if (seen[index / 64] & bit) JsonCursor::Unsettled();  // the tree decides which one wins
    seen[index / 64] |= bit;
    expected = index + 1;
    const FieldEntry& entry = entries[static_cast<std::size_t>(index)];
    entry.read(cursor, base + entry.offset);
  });
}

// A present list or nested record replaces the field whole, as the tree reader does; a null item
// of a list is a default item.
template <bool kFresh, class T>
void ReadInto(JsonCursor& cursor, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    out = cursor.Boolean();
  } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    Scalar scalar;
    cursor.Number(scalar);
    FromScalar(scalar, out, "");
  } else if constexpr (std::is_same_v<T, std::string>) {
    out.assign(cursor.String());
  } else if constexpr (IsOptional<T>::value) {
    out.emplace();
    ReadInto<true>(cursor, *out);
  } else if constexpr (IsVector<T>::value) {
    cursor.Open('[');
    if constexpr (!kFresh) out.clear();
    cursor.Items(']', [&] {
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        bool item = false;
        ReadField(cursor, item);
        out.push_back(item);
      } else {
        auto& item = out.emplace_back();
        if (!cursor.TakeNull()) ReadInto<true>(cursor, item);
      }
    });
  } else if constexpr (Record<T>) {
    cursor.Open('{');
    if constexpr (!kFresh) out = T{};
    ReadFields(cursor, out);
  } else {
    static_assert(sizeof(T) == 0, "type not supported by JSON records");
  }
}

// Reads text over record (the outermost object fills it field by field); InvalidData when the tree
// must decide.
template <class T>
void ReadStrict(std::string_view text, T& record) {
  JsonCursor cursor(text);
  cursor.Begin();
  cursor.Open('{');
  ReadFields(cursor, record);
  cursor.Finish();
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
    json_detail::ReadStrict(text, read);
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
    json_detail::ReadStrict(text, record);
  } catch (const InvalidData&) {
    record = T{};
    FromJsonInto(JsonParse(text), record);
  }
  return record;
}

}  // namespace tiko
