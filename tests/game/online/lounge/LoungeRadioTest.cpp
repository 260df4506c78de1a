// The lounge's radio line against the stand-in server: the now-playing title first, the status's
// title when that is blank or unreadable (the unreadable answer is logged by its kind), and the
// lounge's own line when neither route names a title.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "server/StandInServer.h"

namespace tiko {
namespace {

class LoungeRadioTest : public test::LibraryGame {
 protected:
  std::size_t Asked(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : server->Requests()) count += request.path == path;
    return count;
  }
};

TEST_F(LoungeRadioTest, TheLineNamesTheFirstTitleEitherRouteGives) {
  struct Case {
    const char* name;
    server::Response now, status;
    std::string line;
    bool warned;
  } cases[] = {
      {"now playing",
       {.body = R"({"title":"Kupferregen","artist":"OSTRABEL"})"},
       {},
       "Im 24/7-Radio: Kupferregen",
       false},
      {"blank, then status",
       {.body = R"({"title":"  "})"},
       {.body = R"({"title":"Mondgarten"})"},
       "Im 24/7-Radio: Mondgarten",
       false},
      {"unreadable, then status",
       {.body = "kein json"},
       {.body = R"({"title":"Vind Rost"})"},
       "Im 24/7-Radio: Vind Rost",
       true},
      {"both failing", {.status = 503}, {.status = 503}, "Dein Originalsong · direkt im Spiel", false},
  };
  Boot();
  AwaitEventsBeforeEachFrame();  // the answers come on the server's thread
  for (const Case& c : cases) {
    // Routes, not scripted answers: the game's other pollers may ask the same paths meanwhile.
    server->Route("GET", "/api/radio/now", [&c](const server::Request&) { return c.now; });
    server->Route("GET", "/api/status", [&c](const server::Request&) { return c.status; });
    std::size_t statusBefore = Asked("/api/status"), nowBefore = Asked("/api/radio/now");
    LogCapture log;
    game->profile->loungeNextWalletUtc = 0;
    game->OpenLiveLounge(false);
    ASSERT_TRUE(game->LoungeOpen()) << c.name;
    bool needsStatus = c.line.find("Kupferregen") == std::string::npos;
    ASSERT_TRUE(Until(
        [&] { return Asked("/api/radio/now") > nowBefore && (!needsStatus || Asked("/api/status") > statusBefore); }));
    Frame(10);
    EXPECT_EQ(game->loungeRadio->GetText(), c.line) << c.name;
    EXPECT_FALSE(game->loungeRadio->RichText()) << "server text is shown plain";
    int warnings = 0;
    for (const auto& line : log.Lines()) warnings += line.text.rfind("Radio-Anzeige ungültig: ", 0) == 0;
    EXPECT_EQ(warnings, c.warned ? 1 : 0) << c.name;
    game->CancelLiveLounge();
    Frame(2);
  }
}

}  // namespace
}  // namespace tiko
