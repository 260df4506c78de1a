#pragma once
// Small helpers for the profile's lists of texts (ids, keys, reward lines).

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tiko {

inline bool ListContains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Appends a non-empty value that the list does not hold yet.
inline void AppendOnce(std::vector<std::string>& list, const std::string& value) {
  if (!value.empty() && !ListContains(list, value)) list.push_back(value);
}

inline std::string JoinTexts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

}  // namespace tiko
