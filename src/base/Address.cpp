/*
 * Takes an absolute address apart and decides whether it fits a rule, giving up at the first part
 * that breaks the grammar. CheckAddress is the strict entry: it runs ParseAddress, then compares
 * the parts with the caller's rule. ParseAddress cuts the text at its delimiters, scheme first,
 * then authority, fragment and query, with the path as what remains, and checks each piece against
 * a set of allowed characters. A raw backslash after the authority is only flagged while parsing;
 * CheckAddress refuses it. No state is kept between calls.
 */
#include "base/Address.h"

#include <algorithm>

namespace tiko {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Checks text against a character class where "%" must start a two-digit hex escape. A raw
// backslash is tolerated only where backslash points at a flag to set.
template <class Allowed>
bool ValidPart(std::string_view text, Allowed allowed, bool* backslash) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%2F" at the very end passes, while "%2" and "%G1"
      // are refused.
      if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
      i += 2;
    } else if (c == '\\' && backslash != nullptr) {
      *backslash = true;
    } else if (!allowed(c)) {
      return false;
    }
  }
  return true;
}

bool PathChar(char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || c == '/'; }
bool QueryChar(char c) { return PathChar(c) || c == '?'; }
bool UserChar(char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':'; }
bool HostChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_'; }
bool Ipv6Char(char c) { return IsHex(c) || c == ':' || c == '.'; }

bool ValidScheme(std::string_view scheme) {
  if (scheme.empty() || !IsAlpha(scheme.front())) return false;
  return std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.'; });
}

std::optional<int> ParsePort(std::string_view digits) {
  // At most five digits keep the sum below inside an int, since it can reach no more than 99999
  // before the range test. Refusing a leading zero also rules out port 0.
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  int port = 0;
  for (char c : digits) port = port * 10 + (c - '0');
  if (port > 65535) return std::nullopt;
  return port;
}

// Splits the authority into user information, host and port.
bool ParseAuthority(std::string_view authority, AddressParts& parts) {
  // User information is cut off before any colon is looked for, so the colon in "a:b@host" is not
  // taken for the start of a port.
  auto at = authority.find('@');
  if (at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    if (!ValidPart(user, UserChar, nullptr)) return false;  // a second "@" fails here too
    parts.userInfo = std::string(user);
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    // The closing bracket must be at index 3 or later, as in "[::]", so at least two characters
    // stand between the brackets.
    if (close == std::string_view::npos || close < 3) return false;
    if (!std::all_of(authority.begin() + 1, authority.begin() + static_cast<std::ptrdiff_t>(close), Ipv6Char)) {
      return false;
    }
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      hasPort = true;
    }
  } else {
    // The first colon ends the host. A second one lands in the port text, where ParsePort refuses
    // it, so an IPv6 literal without brackets never passes.
    auto colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      hasPort = true;
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), HostChar)) return false;
  }
  parts.host = std::string(host);
  if (hasPort) {
    auto number = ParsePort(port);
    if (!number) return false;
    parts.port = *number;
    parts.explicitPort = true;
  } else {
    // Needs parts.scheme, which ParseAddress must therefore fill before it calls this.
    parts.port = DefaultPort(parts.scheme);
  }
  return true;
}

// The text of a path segment with "%2e"/"%2E" read as ".", for the dot-segment test only.
std::string DecodedDots(std::string_view segment) {
  std::string text;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && segment[i + 1] == '2' && LowerAscii(segment[i + 2]) == 'e') {
      text += '.';
      i += 2;
    } else {
      text += segment[i];
    }
  }
  return text;
}

}  // namespace

int DefaultPort(std::string_view scheme) noexcept {
  if (SameAsciiText(scheme, "https")) return 443;
  if (SameAsciiText(scheme, "http")) return 80;
  return -1;
}

bool SameAsciiText(std::string_view a, std::string_view b) noexcept {
  // The lengths are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool HasDotSegment(std::string_view path) noexcept {
  std::size_t start = 0;
  while (start <= path.size()) {
    // A backslash separates segments too, so "/a\..\b" counts as holding one. "/a/%2E%2e" yields
    // "", "a" and "..", and the last matches. After the final segment start is one past the size,
    // which ends the loop.
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string segment = DecodedDots(path.substr(start, end - start));
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

std::optional<AddressParts> ParseAddress(std::string_view text) {
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; })) return std::nullopt;
  AddressParts parts;
  auto colon = text.find("://");
  if (colon == std::string_view::npos || !ValidScheme(text.substr(0, colon))) return std::nullopt;
  parts.scheme = std::string(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 3);

  std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  if (!ParseAuthority(rest.substr(0, authorityEnd), parts)) return std::nullopt;
  rest.remove_prefix(authorityEnd);

  // The fragment goes first because a "?" behind "#" belongs to it: "/p#x?y" has the fragment
  // "x?y" and no query.
  auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    std::string_view fragment = rest.substr(hash + 1);
    if (!ValidPart(fragment, QueryChar, &parts.backslash)) return std::nullopt;
    parts.fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  auto question = rest.find('?');
  if (question != std::string_view::npos) {
    std::string_view query = rest.substr(question + 1);
    if (!ValidPart(query, QueryChar, &parts.backslash)) return std::nullopt;
    parts.query = std::string(query);
    rest = rest.substr(0, question);
  }
  // The authority stopped at a delimiter, so what is left here is empty or starts with "/".
  if (!ValidPart(rest, PathChar, &parts.backslash)) return std::nullopt;
  parts.path = std::string(rest);
  return parts;
}

std::optional<AddressParts> CheckAddress(std::string_view text, const AddressRule& rule) {
  if (!rule.allowPercent && text.find('%') != std::string_view::npos) return std::nullopt;
  auto parts = ParseAddress(text);
  if (!parts || parts->backslash || parts->userInfo) return std::nullopt;
  if (!SameAsciiText(parts->scheme, "https") || !SameAsciiText(parts->host, rule.host) || parts->port != rule.port) {
    return std::nullopt;
  }
  if ((parts->query && !rule.allowQuery) || (parts->fragment && !rule.allowFragment)) return std::nullopt;
  if (!rule.allowDotSegments && HasDotSegment(parts->path)) return std::nullopt;
  return parts;
}

}  // namespace tiko
