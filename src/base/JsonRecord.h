#pragma once
// JSON records: a plain struct lists its fields once, and that one list gives both reading and
// canonical writing. This header is all a record's declaration needs; the reader and the writer
// are in base/Json.h, which only the .cpp files that read or write JSON include (it brings in the
// JSON library, the heaviest header in the build).
//
//   struct Point {
//     double x = 0;
//     std::optional<std::string> label;          // absent or null reads as nullopt, writes null
//     std::vector<int> marks;                     // absent keeps the default, writes []
//     template <class F> void Fields(F& f) { f("x", x); f("label", label); f("marks", marks); }
//   };
//
// Reading: an absent key or a JSON null leaves the field as it was (the declared default for a
// fresh record); unknown keys are ignored; duplicate keys: the last wins; an int field takes only
// integral numbers in range; any other type mismatch, invalid UTF-8 or nesting deeper than
// kJsonMaxDepth raises InvalidData. A byte-order mark is skipped.
// Writing: declared order, every field, shortest round-trip numbers (a float is written as the
// shortest text that reads back as the same float), UTF-8 without BOM. NaN or infinity raises
// InvalidData. Equal records give byte-equal text.
//
// Supported field types: bool, integral types, float, double, std::string, enums (as their
// integer value), std::vector<T>, std::optional<T>, and records with a Fields member.

#include <optional>
#include <type_traits>
#include <vector>

namespace tiko {

inline constexpr int kJsonMaxDepth = 64;

namespace json_detail {

struct FieldCollector;

template <class T>
concept Record = requires(T& record, FieldCollector& collector) {
  record.Fields(collector);
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace json_detail
}  // namespace tiko
