#pragma once
// Reading JSON texts that may hold the player's secrets (the arena token of a profile, a backup,
// the earlier app's files): their parse errors are logged or shown, so they never quote the text.

#include <string_view>

#include "base/Json.h"

namespace tiko {

// JsonParse, with the parser's quote of the text where it stopped cut from the message; the
// position stays.
JsonValue ParseSecretJson(std::string_view text);

}  // namespace tiko
