#pragma once
// Whether a downloaded song feed may be trusted, and how feeds become the catalog the app shows:
// a feed is checked against the built-in catalog, a newer record of a song replaces an older one
// only when it keeps the song's identity, and nothing is ever partly applied. Every refusal is an
// InvalidData error with the German message the callers show or log. No state, no logging.

#include <optional>
#include <string_view>

#include "core/catalog/Catalog.h"
#include "core/catalog/GameServer.h"
#include "core/catalog/Song.h"
#include "core/catalog/SongFeed.h"

namespace tiko {

struct CatalogRules {
  // The app's version code: feeds asking for a newer app are refused.
  static constexpr int VersionCode = 129;
  static constexpr std::size_t MaxSongs = 500;

  // 16 characters of 0-9 and a-f.
  static bool SafeWebId(std::string_view id) noexcept;
  // The app download page on the game server: https, the server's port, no user information,
  // query, fragment, backslash, percent escape or dot segment, and the path "/tiko/" or a release
  // page "/assets/spiel/.../android.html".
  static bool SafeUpdateUrl(std::string_view url, const GameServer& server);

  // Returns when the feed may be used with the built-in catalog; otherwise raises InvalidData with
  // the message of the first failed check (or of the package rules).
  static void Validate(const SongFeed& feed, const Catalog& embedded, const GameServer& server);

  // Both records describe exactly the same package: revision, kind, chart revisions and files.
  static bool SamePackage(const Song& a, const Song& b);
  // Whether next may replace old: an unchanged record always may; otherwise only from a newer
  // feed, keeping id, web id, recording, duration and a non-blank title, and never reusing a
  // package revision for other content.
  static bool CanUpgrade(const Song& old, const Song& next, int oldRevision, int revision);

  // The saved feed brought up to the catalog update that ships with the app; the saved feed
  // itself when nothing changes.
  static SongFeed UpgradeKnown(const SongFeed& saved, const SongFeed& shipped, const Catalog& embedded,
                               const GameServer& server);
  // The saved feed (may be absent) updated by a downloaded one.
  static SongFeed Combine(const Catalog& embedded, const std::optional<SongFeed>& current, const SongFeed& incoming,
                          const GameServer& server);
  // The catalog the app shows: the built-in songs in their order, each replaced by the feed's
  // record of the same id, then the feed's new songs.
  static Catalog Merge(const Catalog& embedded, const SongFeed& feed, const GameServer& server);
};

}  // namespace tiko
