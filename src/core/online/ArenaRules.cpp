#include "core/online/ArenaRules.h"

#include <array>
#include <string>

#include "base/Sha256.h"
#include "base/Text.h"

namespace tiko {

namespace {

// Ten offensive or extremist words and two reserved staff titles, compared with the alias reduced
// to a-z.
constexpr std::array<std::string_view, 12> kBlockedWords = {"nazi",      "hitler",   "siegheil", "fuck",
                                                            "fick",      "fotze",    "wichser",  "hure",
                                                            "arschloch", "schlampe", "admin",    "moderator"};

// One more blocked word of seven letters, kept only as its digest so the word itself never ships.
constexpr std::string_view kBlockedDigest = "fbb48d2ad2e26f1102090ccb15557c5938545d7b5d1682340995a0338f9fab68";
constexpr std::size_t kBlockedDigestLetters = 7;

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsLatin1Letter(char32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}

bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Decodes the alias when every character is one an alias may hold; false otherwise.
bool AliasCharacters(std::string_view alias, std::u32string& out) {
  std::size_t offset = 0;
  while (offset < alias.size()) {
    char32_t c = DecodeUtf8(alias, offset);
    if (!(IsAsciiLetter(c) || IsLatin1Letter(c) || IsAsciiDigit(c) || c == '_' || c == '-')) return false;
    out.push_back(c);
  }
  return true;
}

// Lower case a-z only: digits, "_", "-" and accented letters drop out, so a blocked word cannot
// hide behind separators or capitals.
std::string Reduce(const std::u32string& characters) {
  std::string reduced;
  for (char32_t c : characters) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (c >= 'a' && c <= 'z') reduced.push_back(static_cast<char>(c));
  }
  return reduced;
}

bool HoldsBlockedWord(const std::string& reduced) {
  for (std::string_view word : kBlockedWords) {
    if (reduced.find(word) != std::string::npos) return true;
  }
  for (std::size_t i = 0; i + kBlockedDigestLetters <= reduced.size(); ++i) {
    if (Sha256Hex(std::string_view(reduced).substr(i, kBlockedDigestLetters)) == kBlockedDigest) return true;
  }
  return false;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool ArenaRules::SafeAlias(std::string_view alias) {
  std::u32string characters;
  if (!AliasCharacters(alias, characters)) return false;
  if (characters.size() < 2 || characters.size() > 16) return false;
  if (HoldsBlockedWord(Reduce(characters))) return false;
  // Every character the pattern lets through that is not a digit, "_" or "-" is a letter.
  for (char32_t c : characters) {
    if (IsAsciiLetter(c) || IsLatin1Letter(c)) return true;
  }
  return false;
}

int ArenaRules::Cost(std::string_view kind) {
  if (kind == "wish") return 20;
  if (kind == "bounty") return 30;
  if (kind == "shout") return 0;
  return -1;
}

int ArenaRules::Reward(std::string_view kind) { return kind == "shout" ? 10 : 0; }

bool ArenaRules::Id(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!IsLowerHex(c)) return false;
  }
  return true;
}

bool ArenaRules::Receipt(std::string_view kind, std::string_view tx, std::string_view expected, bool ok, int cost,
                         int reward) {
  return ok && Id(tx) && tx == expected && Cost(kind) >= 0 && cost == Cost(kind) && reward == Reward(kind);
}

}  // namespace tiko
