/*
 * Looks up a song's outside links by app id or web id and decides which addresses may be used as
 * links. SafeUrl first applies the rules shared by all sites, then picks a page check by host, so
 * an address on an unlisted host ends in false.
 */
#include "core/catalog/SongConnections.h"

#include <algorithm>
#include <optional>

#include "base/Address.h"

namespace tiko {
namespace {

constexpr std::string_view kChannelPath = "/@Ostrabel";
constexpr std::size_t kVideoIdLength = 11;

bool VideoIdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The key is a pointer to a member, so one search serves both kinds of id. The first match wins,
// and null means that none matched.
template <class Key>
const SongConnection* FirstWith(const std::vector<SongConnection>& songs, std::string_view id, Key key) {
  auto it = std::find_if(songs.begin(), songs.end(), [&](const SongConnection& song) { return song.*key == id; });
  return it == songs.end() ? nullptr : &*it;
}

bool GameServerPage(const AddressParts& address) {
  // "https://host" asks for the root page just as "https://host/" does.
  const bool root = address.path.empty() || address.path == "/";
  // Song pages may carry a query or fragment, the root page may not.
  return (root && !address.query && !address.fragment) || address.path.starts_with("/song/");
}

bool StreamingPage(const AddressParts& address) {
  return address.path.starts_with("/track/") || address.path.starts_with("/artist/");
}

bool VideoPage(const AddressParts& address) {
  if (address.path == kChannelPath && !address.query && !address.fragment) return true;
  if (address.fragment) return false;
  constexpr std::string_view shorts = "/shorts/";
  if (address.path.starts_with(shorts))
    return !address.query && SongConnections::VideoId(std::string_view(address.path).substr(shorts.size()));
  if (address.path == "/watch" && address.query) {
    const std::string_view query = *address.query;
    // The id must fill the rest of the query: "v=" plus 11 characters can pass, while a further
    // "&t=10" makes the length 16 and fails.
    return query.starts_with("v=") && SongConnections::VideoId(query.substr(2));
  }
  return false;
}

}  // namespace

const SongConnection* SongConnections::Find(std::string_view id) const {
  return FirstWith(songs, id, &SongConnection::gameId);
}

const SongConnection* SongConnections::FindByWeb(std::string_view id) const {
  return FirstWith(songs, id, &SongConnection::webId);
}

bool SongConnections::SafeUrl(std::string_view value, const GameServer& server, const LinkHosts& hosts) {
  if (value.empty() || value.find('\\') != std::string_view::npos) return false;
  const std::optional<AddressParts> address = ParseAddress(value);
  if (!address || !SameAsciiText(address->scheme, "https") || address->userInfo) return false;
  // A browser resolves "." and ".." before it asks, so a path that starts right could still end
  // up anywhere on the host.
  if (HasDotSegment(address->path)) return false;
  const bool gameServer = SameAsciiText(address->host, server.host);
  // The game server may run on a configured port, but other sites must use the default one, so
  // port 8443 passes only for a server that is set to it.
  if (address->port != (gameServer ? server.port : DefaultPort("https"))) return false;
  if (gameServer) return GameServerPage(*address);
  if (SameAsciiText(address->host, hosts.streaming)) return StreamingPage(*address);
  if (SameAsciiText(address->host, hosts.video)) return VideoPage(*address);
  return false;
}

bool SongConnections::VideoId(std::string_view value) noexcept {
  return value.size() == kVideoIdLength && std::all_of(value.begin(), value.end(), VideoIdChar);
}

}  // namespace tiko
