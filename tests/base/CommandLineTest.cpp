/*
 * Feeds argument lists to a declared set of flags and checks the entries, error messages and usage
 * text that result. One CommandLine object serves all the tests that read flags; WholeNumber then
 * turns a flag's text into a number within bounds.
 */
#include "base/CommandLine.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

// A flag has a name, a placeholder for its value, a help text and optionally a mark that it is
// required. An empty placeholder means that it takes no value.
const CommandLine kServer("server", {{"--root", "DIR", "folder to serve", true},
                                     {"--port", "N", "port to listen on"},
                                     {"--quiet", "", "log nothing"}});

TEST(CommandLine, ReadsDeclaredFlagsInOrder) {
  // Seven arguments give four entries. Repeated flags are kept separately and in order, so
  // "--port" appears twice.
  auto given = kServer.Read({"--port", "8443", "--root", "/srv", "--quiet", "--port", "--quiet"});
  ASSERT_EQ(given.size(), 4u);
  EXPECT_EQ(given[0].name, "--port");
  EXPECT_EQ(given[0].value, "8443");
  EXPECT_EQ(given[1].value, "/srv");
  EXPECT_EQ(given[2].name, "--quiet");
  EXPECT_EQ(given[3].value, "--quiet");            // a value is the next argument, whatever it looks like
  EXPECT_EQ(kServer.Read({"--help"}).size(), 1u);  // help needs none of the required flags
}

TEST(CommandLine, RefusesWhatIsNotDeclared) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The last row reads without trouble and fails only because a required flag was not among the
  // arguments.
  const Case cases[] = {
      {{"--root", "a", "--prot", "1"}, "Unknown argument: --prot"},
      {{"--root", "a", "extra"}, "Unknown argument: extra"},
      {{"--root"}, "--root needs a value."},
      {{"--port", "1"}, "--root is required."},
  };
  for (const auto& c : cases) {
    try {
      kServer.Read(c.arguments);
      ADD_FAILURE() << c.message;
    } catch (const ArgumentError& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

TEST(CommandLine, UsageHasOneAlignedLinePerFlag) {
  // Help texts line up two spaces after the longest flag, "--root DIR". The "--help" line appears
  // without having been declared.
  EXPECT_EQ(kServer.Usage(),
            "usage: server [flags]\n"
            "  --root DIR  folder to serve (required)\n"
            "  --port N    port to listen on\n"
            "  --quiet     log nothing\n"
            "  --help      print this list and exit\n");
}

TEST(CommandLine, WholeNumbersWithinTheirRange) {
  EXPECT_EQ(WholeNumber("0", "--port", 0, 65535), 0);
  EXPECT_EQ(WholeNumber("65535", "--port", 0, 65535), 65535);
  EXPECT_EQ(WholeNumber("-3", "--shift", -5, 5), -3);
  // The whole text must be the number: spaces, a plus sign, a fraction or trailing letters are
  // refused. The last text is too large even for 64 bits.
  for (const char* text : {"", "abc", "70000", "-1", "12x", " 1", "+1", "1.0", "99999999999999999999"})
    EXPECT_THROW(WholeNumber(text, "--port", 0, 65535), ArgumentError) << text;
  try {
    WholeNumber("abc", "--port", 0, 65535);
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.Message(), "--port takes a whole number from 0 to 65535, not \"abc\".");
  }
}

}  // namespace
}  // namespace tiko
