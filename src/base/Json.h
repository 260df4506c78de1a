#pragma once
// The JSON record reader and writer (the rules are in base/JsonRecord.h), and free-form JSON values.
// Include it from .cpp files only: headers that declare records include base/JsonRecord.h, so the
// JSON library is compiled only where JSON is read or written.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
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
std::int64_t ReadInteger(const JsonValue& value, std::string_view key, std::int64_t min, std::uint64_t max);
float NarrowToFloat(double value, std::string_view key);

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
struct TextWriter {
  std::string* out;
  bool pretty = false;
  int depth = 0;
  bool first = true;

  void Newline();
  void BeginItem();
  void Key(const char* key);
  void String(std::string_view text);
  void Double(double value, std::string_view key);
  void Float(float value, std::string_view key);
  void Integer(std::int64_t value);
  void Unsigned(std::uint64_t value);
  void Open(char bracket);
  void Close(char bracket, bool empty);

  template <class T>
  void operator()(const char* key, const T& field) {
    BeginItem();
    Key(key);
    Value(field, key);
  }

  template <class T>
  void Value(const T& value, std::string_view key);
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
  if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) Mismatch(key, "a boolean");
    out = value.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    out = static_cast<T>(ReadInteger(value, key, std::numeric_limits<U>::min(), std::numeric_limits<U>::max()));
  } else if constexpr (std::is_integral_v<T>) {
    out = static_cast<T>(ReadInteger(value, key, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                     static_cast<std::uint64_t>(std::numeric_limits<T>::max())));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) Mismatch(key, "a number");
    if constexpr (std::is_same_v<T, float>)
      out = NarrowToFloat(value.get<double>(), key);
    else
      out = static_cast<T>(value.get<double>());
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) Mismatch(key, "a string");
    out = value.get_ref<const std::string&>();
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
    out->append(value ? "true" : "false");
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
      out->append("null");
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
    Close('}', first);
  } else {
    static_assert(sizeof(T) == 0, "type not supported by JSON records");
  }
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
  json_detail::TextWriter writer{&text, pretty};
  writer.Value(record, "");
  return text;
}

// The same text written into out, replacing what it held: a buffer kept between writes spares a
// large record that is written often a fresh, growing string each time.
template <json_detail::Record T>
void JsonWriteInto(std::string& out, const T& record, bool pretty = false) {
  out.clear();
  json_detail::TextWriter writer{&out, pretty};
  writer.Value(record, "");
}

// Read text over an existing record (see FromJsonInto).
template <json_detail::Record T>
void JsonReadInto(std::string_view text, T& record) {
  FromJsonInto(JsonParse(text), record);
}

// Read text into a fresh record: absent keys keep the declared defaults.
template <json_detail::Record T>
T JsonRead(std::string_view text) {
  T record{};
  JsonReadInto(text, record);
  return record;
}

}  // namespace tiko
