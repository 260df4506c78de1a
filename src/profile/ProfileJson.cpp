#include "profile/ProfileJson.h"

#include <string>

namespace tiko {

JsonValue ParseSecretJson(std::string_view text) {
  try {
    return JsonParse(text);
  } catch (const InvalidData& error) {
    // If the marker is absent, find returns npos and substr keeps the whole message.
    std::string message = error.what();
    throw InvalidData(message.substr(0, message.find("; last read:")));
  }
}

}  // namespace tiko
