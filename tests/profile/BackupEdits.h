#pragma once
// Backups edited for refusal tests.

#include <functional>
#include <string>

#include "base/Json.h"
#include "profile/TikoProfileArchive.h"

namespace tiko::test {

// A backup whose payload was edited as a JSON value, with the digest made to match.
inline std::string WithPayload(const std::string& backup, const std::function<void(JsonValue&)>& edit) {
  JsonValue envelope = JsonParse(backup);
  JsonValue payload = JsonParse(envelope["payload"].get<std::string>());
  edit(payload);
  std::string text = JsonDump(payload);
  envelope["payload"] = text;
  envelope["sha256"] = TikoProfileArchive::Hash(text);
  return JsonDump(envelope, true);
}

}  // namespace tiko::test
