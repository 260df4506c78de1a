/*
 * Runs address texts through a parser and through a rule check and compares what comes back.
 * ParseAddress splits an absolute address into parts exactly as written, or gives nothing for a
 * malformed text. AddressAllowed and CheckAddress hold an address against an AddressRule, which
 * names the host and says what else may appear. An address that parses well can still be refused
 * by a rule, so the two have separate tables.
 */
#include "base/Address.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

TEST(Address, ParsesPartsAsWritten) {
  // Nothing is normalised: the capitals of scheme and host survive, and %41 stays three characters
  // instead of becoming "A". Code that compares parts must ignore case itself.
  auto parts = ParseAddress("HTTPS://User:pw@Tiko.Example:8443/assets/Spiel/%41/?a=1&b#Top");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, "HTTPS");
  EXPECT_EQ(parts->userInfo, "User:pw");
  EXPECT_EQ(parts->host, "Tiko.Example");
  EXPECT_EQ(parts->port, 8443);
  EXPECT_TRUE(parts->explicitPort);
  EXPECT_EQ(parts->path, "/assets/Spiel/%41/");
  EXPECT_EQ(parts->query, "a=1&b");
  EXPECT_EQ(parts->fragment, "Top");
  EXPECT_FALSE(parts->backslash);

  // Without a written port the number comes from the scheme, and explicitPort tells the two apart.
  // A missing path is empty, not "/".
  auto plain = ParseAddress("https://tiko.example");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->port, 443);
  EXPECT_FALSE(plain->explicitPort);
  EXPECT_EQ(plain->path, "");
  EXPECT_FALSE(plain->userInfo);
  EXPECT_FALSE(plain->query);
  EXPECT_FALSE(plain->fragment);

  // A delimiter with nothing after it gives a present but empty part, unlike the absent parts
  // above. That difference lets a rule refuse a bare "?" or "#".
  auto empty = ParseAddress("https://@tiko.example/?#");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->userInfo, "");
  EXPECT_EQ(empty->query, "");
  EXPECT_EQ(empty->fragment, "");

  // A backslash after the host does not stop parsing; it sets the flag and stays in the path.
  // Before the end of the host it is refused, as the next test shows.
  auto slashed = ParseAddress("https://tiko.example/a\\b?c\\d");
  ASSERT_TRUE(slashed);
  EXPECT_TRUE(slashed->backslash);
  EXPECT_EQ(slashed->path, "/a\\b");

  // The brackets belong to the host, so the colons inside them are not taken for the start of a
  // port.
  auto ipv6 = ParseAddress("http://[::1]:8080/x");
  ASSERT_TRUE(ipv6);
  EXPECT_EQ(ipv6->host, "[::1]");
  EXPECT_EQ(ipv6->port, 8080);
  EXPECT_EQ(ParseAddress("ftp://files.example/")->port, -1);
}

TEST(Address, RefusesWhatNoAddressHolds) {
  // The groups are: no scheme or no "//", an empty host, malformed ports (empty, leading zero, 0,
  // above 65535, not digits, given twice), a backslash or second "@" before the path, broken
  // escapes, spaces and control characters, bytes beyond ASCII, and bad brackets. An escape in the
  // host is refused although a path may hold one.
  const char* cases[] = {
      "",
      "tiko.example/path",
      "/assets/spiel/",
      "https:/tiko.example/",
      "https:tiko.example/",
      "1https://tiko.example/",
      "https:///path",
      "https://:443/",
      "https://tiko.example:/",
      "https://tiko.example:0443/",
      "https://tiko.example:0/",
      "https://tiko.example:65536/",
      "https://tiko.example:44a/",
      "https://tiko.example:443:443/",
      "https://tiko\\evil.example/",
      "https://a@b@tiko.example/",
      "https://tiko.example/%zz",
      "https://tiko.example/%4",
      "https://tiko.example/a b",
      "https://tiko.example/a\tb",
      "https://tiko.example/\n",
      " https://tiko.example/",
      "https://tiko.example/<script>",
      "https://tiko.example/a#b#c",
      "https://t\xc3\xafko.example/",
      "https://tiko.example/s\xc3\xa4nger",
      "https://[::1/",
      "https://[zz]/",
      "https://tiko.example%2e/",
  };
  for (const char* text : cases) EXPECT_FALSE(ParseAddress(text)) << text;
}

TEST(Address, DotSegments) {
  struct Case {
    const char* path;
    bool dot;
  };
  // Only a whole segment of one or two dots counts, so "..b", "..." and ".hidden" pass. Each dot
  // may be written as %2e in either case, also mixed with a plain one, and a backslash separates
  // segments like a slash.
  const Case cases[] = {
      {"/assets/spiel/", false}, {"/a/./b", true},      {"/a/../b", true},   {"/a/..", true},     {"/.", true},
      {"/a/%2e%2e/b", true},     {"/a/%2E%2e/b", true}, {"/a/.%2e/b", true}, {"/a/%2e/b", true},  {"/a/..b/", false},
      {"/a/.../", false},        {"/.hidden", false},   {"", false},         {"/a\\..\\b", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasDotSegment(c.path), c.dot) << c.path;
}

TEST(Address, ServerRuleAcceptRefuseTable) {
  // A rule without a port accepts only the default one: strict takes ":443" but not ":8443". With
  // .port = 8443 the reverse holds, and an address that names no port is refused because it means
  // 443.
  const AddressRule strict{.host = "tiko.example"};
  const AddressRule standIn{.host = "127.0.0.1", .port = 8443};
  const AddressRule linkRule{.host = "www.video.example", .allowQuery = true, .allowFragment = true};
  struct Case {
    const char* name;
    const AddressRule* rule;
    std::string text;
    bool allowed;
  };
  const Case cases[] = {
      {"plain", &strict, "https://tiko.example/assets/spiel/song-r1/", true},
      {"host in capitals", &strict, "https://TIKO.Example/assets/spiel/", true},
      {"scheme in capitals", &strict, "HTTPS://tiko.example/", true},
      {"explicit default port", &strict, "https://tiko.example:443/tiko/", true},
      {"other port", &strict, "https://tiko.example:8443/tiko/", false},
      {"other host", &strict, "https://evil.example/tiko/", false},
      {"host with suffix", &strict, "https://tiko.example.evil.example/", false},
      {"host with trailing dot", &strict, "https://tiko.example./", false},
      {"user information", &strict, "https://user@tiko.example/", false},
      {"empty user information", &strict, "https://@tiko.example/", false},
      {"user information naming the host", &strict, "https://tiko.example@evil.example/", false},
      {"query", &strict, "https://tiko.example/tiko/?x=1", false},
      {"empty query", &strict, "https://tiko.example/tiko/?", false},
      {"fragment", &strict, "https://tiko.example/tiko/#top", false},
      {"empty fragment", &strict, "https://tiko.example/tiko/#", false},
      {"backslash in path", &strict, "https://tiko.example/assets\\spiel/", false},
      {"backslash before host", &strict, "https://tiko.example\\@evil.example/", false},
      {"escaped dots", &strict, "https://tiko.example/assets/spiel/%2e%2e/x/", false},
      {"any escape", &strict, "https://tiko.example/assets/spiel/%41/", false},
      {"dot segment", &strict, "https://tiko.example/assets/spiel/./x/", false},
      {"double dot segment", &strict, "https://tiko.example/assets/spiel/../x/", false},
      {"trailing newline", &strict, "https://tiko.example/tiko/\n", false},
      {"trailing space", &strict, "https://tiko.example/tiko/ ", false},
      {"leading space", &strict, " https://tiko.example/tiko/", false},
      {"non-ASCII host", &strict, "https://tik\xc3\xb6.example/", false},
      {"http scheme", &strict, "http://tiko.example/tiko/", false},
      {"http on port 443", &strict, "http://tiko.example:443/tiko/", false},
      {"no scheme", &strict, "//tiko.example/tiko/", false},
      {"stand-in on its port", &standIn, "https://127.0.0.1:8443/assets/spiel/", true},
      {"stand-in on the default port", &standIn, "https://127.0.0.1/assets/spiel/", false},
      {"stand-in other port", &standIn, "https://127.0.0.1:8444/assets/spiel/", false},
      {"link with query", &linkRule, "https://www.video.example/watch?v=abcdefghijk", true},
      {"link with fragment", &linkRule, "https://www.video.example/watch#t", true},
      {"link with user", &linkRule, "https://me@www.video.example/watch?v=abcdefghijk", false},
      {"link with backslash in query", &linkRule, "https://www.video.example/watch?v=a\\b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressAllowed(c.text, *c.rule), c.allowed) << c.name << ": " << c.text;
}

TEST(Address, RuleOptionsAllowEscapesAndDotSegments) {
  // The two permissions are separate. With allowPercent alone %41 passes, but %2e%2e is still
  // refused as a dot segment until allowDotSegments is set too.
  AddressRule rule{.host = "tiko.example", .allowPercent = true};
  EXPECT_TRUE(AddressAllowed("https://tiko.example/assets/spiel/%41/", rule));
  EXPECT_FALSE(AddressAllowed("https://tiko.example/assets/spiel/%2e%2e/", rule));
  rule.allowDotSegments = true;
  EXPECT_TRUE(AddressAllowed("https://tiko.example/assets/spiel/%2e%2e/", rule));
  EXPECT_TRUE(AddressAllowed("https://tiko.example/a/../b", rule));
  auto parts = CheckAddress("https://tiko.example/a/../b", rule);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->path, "/a/../b");  // never resolved
}

TEST(Address, AsciiComparison) {
  EXPECT_TRUE(SameAsciiText("Tiko.EXAMPLE", "tiko.example"));
  // The shorter text is a prefix of the longer one, so a comparison that stopped at the end of
  // either would call them equal.
  EXPECT_FALSE(SameAsciiText("tiko.example", "tiko.exampl"));
  EXPECT_FALSE(SameAsciiText("\xc3\x84", "\xc3\xa4"));  // no case folding beyond ASCII
  // The scheme is matched without regard to case, and one the function does not know gives -1, the
  // same value ParseAddress reports as the port of an ftp address.
  EXPECT_EQ(DefaultPort("HTTPS"), 443);
  EXPECT_EQ(DefaultPort("http"), 80);
  EXPECT_EQ(DefaultPort("wss"), -1);
}

}  // namespace
}  // namespace tiko
