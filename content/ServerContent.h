#pragma once
// The stand-in server's files: the demo song packages and their feed (revision 1, and revision 2
// with new charts for "lumo-tares" and a charts-only package of the built-in "orlen-vase"), covers as JPEG, MP3
// previews and the app-update manifest, laid out by their web paths. The radio envelopes of
// the package revisions go into the game's assets.

#include <string>
#include <vector>

#include "content/ContentChecks.h"
#include "content/ContentFolder.h"
#include "content/GeneratedSong.h"
#include "content/TextPainter.h"
#include "core/catalog/GameServer.h"
#include "core/catalog/Song.h"

namespace tiko::content {

inline constexpr const char* kFeedPath = "assets/spiel/20261016-3d/tiko/catalog/zelm-6.json";
inline constexpr const char* kSecondFeedPath = "assets/spiel/20261016-3d/tiko/catalog/zelm-6-r2.json";
inline constexpr const char* kPackageFolder = "assets/spiel/20261016-3d/tiko/songs/";

// Writes every server file and returns the feed's songs; problems found by the package rules go
// to problems.
std::vector<Song> WriteServerContent(ContentFolder& server, ContentFolder& assets,
                                     const std::vector<GeneratedSong>& builtIn,
                                     const std::vector<GeneratedSong>& packages, const GameServer& address,
                                     const TextPainter& font, Problems& problems);

}  // namespace tiko::content
