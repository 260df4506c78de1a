#pragma once
// Strict checks of absolute web addresses that come from data (feeds, manifests, links). The
// parser splits an address into its parts exactly as written: nothing is decoded, trimmed,
// lower-cased or resolved, so what a rule looks at is what a client would request.

#include <optional>
#include <string>
#include <string_view>

namespace tiko {

struct AddressParts {
  std::string scheme;                   // as written; compare with SameAsciiText
  std::optional<std::string> userInfo;  // present when the authority holds "@", even if empty
  std::string host;                     // as written, ASCII; an IPv6 literal keeps its brackets
  int port = -1;                        // the explicit port, else the scheme's default (-1: none known)
  bool explicitPort = false;
  std::string path;                     // as written, possibly empty
  std::optional<std::string> query;     // after "?", present even if empty
  std::optional<std::string> fragment;  // after "#", present even if empty
  bool backslash = false;               // a raw "\" in the path, query or fragment
};

// Parses "scheme://[userinfo@]host[:port][path][?query][#fragment]". Refuses (nullopt) any text
// with a byte outside printable ASCII (so spaces, line ends and non-ASCII hosts never pass), a
// missing host, a port that is empty, has a leading zero or is outside 1..65535, a malformed
// percent escape, or a character that no address may hold.
std::optional<AddressParts> ParseAddress(std::string_view text);

// The port a scheme uses when none is written: 443 for https, 80 for http, else -1.
int DefaultPort(std::string_view scheme) noexcept;

// ASCII case-insensitive equality (host and scheme comparison).
bool SameAsciiText(std::string_view a, std::string_view b) noexcept;

// True when a path segment is "." or "..", also when written with percent escapes ("%2e%2E").
bool HasDotSegment(std::string_view path) noexcept;

// What an address on one server must look like. https and the absence of user information and
// backslashes are always required; the rest is the caller's choice.
struct AddressRule {
  std::string host;  // compared case-insensitively
  int port = 443;
  bool allowQuery = false;
  bool allowFragment = false;
  bool allowPercent = false;      // any "%" in the text
  bool allowDotSegments = false;  // see HasDotSegment
};

// The parts of text when it parses and passes rule, else nullopt; callers then check the path.
std::optional<AddressParts> CheckAddress(std::string_view text, const AddressRule& rule);
inline bool AddressAllowed(std::string_view text, const AddressRule& rule) {
  return CheckAddress(text, rule).has_value();
}

}  // namespace tiko
