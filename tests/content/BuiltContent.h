#pragma once
// Where the build wrote its generated content, and small readers for the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Files.h"
#include "core/catalog/GameServer.h"

namespace tiko::content::testing {

inline std::string Asset(const std::string& relative) { return JoinPath(TIKO_ASSETS_DIR, relative); }
inline std::string ServerFile(const std::string& relative) { return JoinPath(TIKO_SERVER_CONTENT_DIR, relative); }
inline GameServer Server() { return GameServer{TIKO_SERVER_HOST, TIKO_SERVER_PORT}; }

inline std::string Text(const std::string& path) { return ReadText(path, 64ull << 20); }
inline std::vector<std::uint8_t> Bytes(const std::string& path) { return ReadBytes(path, 64ull << 20); }

}  // namespace tiko::content::testing
