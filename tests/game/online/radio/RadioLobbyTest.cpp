// The modes page and the radio lobby on the real game: the modes page's ways out, the lobby's
// difficulty row with extreme closed and open, the hints, the quiet status request, the home
// teaser from the arena state, and the lobby reached from home with the stand-in radio playing a
// radio-only song.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/online/TikoArenaClient.h"
#include "game/online/radio/RadioPagesFixture.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

class RadioLobbyTest : public test::RadioPagesFixture {
 protected:
  // Puts a medal of 4 on a hard record into the profile held in memory. Call it before
  // RadioLobbyScreen, which lowers a difficulty of 3 while extreme is closed.
  void OpenExtreme() {
    TikoRecord diamond;
    diamond.key = "nakvedo:hard:r1:score-5";
    diamond.medal = 4;
    game->profile->records.push_back(diamond);
  }
  // Collects the levels whose button exists, in the fixed order of the list here. The result tells
  // which buttons there are, not how they are arranged on the page.
  std::vector<std::string> DifficultyButtons() const {
    std::vector<std::string> shown;
    for (const char* key : {"easy", "normal", "hard", "extreme"})
      if (Find(std::string("Radio difficulty ") + key) != nullptr) shown.push_back(key);
    return shown;
  }
  // The chosen level is recognised by its button's click sound, "primary". A name that finds no
  // object, or an object without a Button, gives false.
  bool Primary(const std::string& name) const {
    engine::Object* object = Find(name);
    auto* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
    return button != nullptr && game->ClickSound(*button) == "primary";
  }
};

TEST_F(RadioLobbyTest, TheModesPageLeadsToGigSetlistLobbyArenaAndHome) {
  Boot();
  const struct {
    const char* caption;
    const char* page;
    bool arena;  // the arena opens over the modes page
  } ways[] = {
      {"Tages-Gig · Deine Setlist", "gig-lobby", false},
      {"Eigene Setlist · 3 Songs wählen", "custom-setlist", false},
      {"Radio-Jam · 24/7 mitspielen", "radio-lobby", false},
      {"Live-Stream & Radio-Steuerung  ›", "modes", true},
      {"Zurück zum Song", "home", false},
  };
  for (const auto& way : ways) {
    // Each way leads off the page or covers it, so the modes page is built anew for every round.
    game->ModesScreen();
    Frame();
    ASSERT_EQ(game->shellPage, "modes");
    EXPECT_NE(Find("Open Live-Arena"), nullptr);
    EXPECT_NE(Find("Open custom setlist"), nullptr);
    EXPECT_NE(Shown("DEIN NÄCHSTER AUFTRITT"), nullptr);
    EXPECT_NE(Shown("3 Songs · weltweite Setlist & Tages-Bonus"), nullptr);
    EXPECT_NE(Shown("Bis zum ersten Fehler · Highscore teilen"), nullptr);
    ASSERT_TRUE(PressText(way.caption)) << way.caption;
    EXPECT_EQ(game->shellPage, way.page) << way.caption;
    EXPECT_EQ(game->ArenaOpen(), way.arena) << way.caption;
    // Without this the arena opened by the fourth way would still be open when the fifth expects
    // it closed.
    game->CloseArena();
  }
  game->ModesScreen();
  Frame(60);
  Screen("radio-modes.png");
}

// Difficulties run from 0 for easy to 3 for extreme. A player who arrives with 3 while extreme is
// closed is set to 2, so the row never lacks the button of the chosen level.
TEST_F(RadioLobbyTest, WithExtremeClosedTheLobbyLowersExtremeAndShowsThreeLevels) {
  Boot();
  // Opening the lobby sends a status request, so its answer is set up before the page is shown.
  ServeStatus("", "");
  game->difficulty = 3;
  game->RadioLobbyScreen();
  Frame();
  EXPECT_FALSE(game->RadioExtremeOpen());
  EXPECT_EQ(game->difficulty, 2);
  EXPECT_EQ(DifficultyButtons(), (std::vector<std::string>{"easy", "normal", "hard"}));
  EXPECT_TRUE(Primary("Radio difficulty hard"));
  EXPECT_FALSE(Primary("Radio difficulty easy"));
  EXPECT_NE(Shown("Dichte Akzente · Doppelnoten & Gesten"), nullptr);
  ASSERT_TRUE(PressText("Leicht"));
  EXPECT_EQ(game->difficulty, 0);
  EXPECT_EQ(game->profile->selectedDifficulty, 0) << "the choice is remembered";
  EXPECT_TRUE(Primary("Radio difficulty easy"));
  // While extreme is closed, the easy hint also says how to open it; the diamond test expects the
  // same hint without that last part.
  EXPECT_NE(Shown("Ruhiger Tiko · einzelne Anschläge · Extrem ab Diamant auf Schwer"), nullptr);
  ASSERT_TRUE(PressText("Normal"));
  EXPECT_NE(Shown("Wechselnde Daumen · Halten & Wischen"), nullptr);
}

// The counterpart to the closed case: with the diamond in the profile before the lobby is built, a
// difficulty of 3 stays as it is and the fourth button appears.
TEST_F(RadioLobbyTest, ADiamondOnHardOpensExtremeWithFourLevels) {
  Boot();
  ServeStatus("", "");
  OpenExtreme();
  EXPECT_TRUE(game->RadioExtremeOpen());
  game->difficulty = 3;
  game->RadioLobbyScreen();
  Frame();
  EXPECT_EQ(game->difficulty, 3);
  EXPECT_EQ(DifficultyButtons(), (std::vector<std::string>{"easy", "normal", "hard", "extreme"}));
  EXPECT_TRUE(Primary("Radio difficulty extreme"));
  EXPECT_NE(Shown("Kleine Tasten · Gleitnoten · Kreuzgriffe"), nullptr);
  ASSERT_TRUE(PressText("Leicht"));
  EXPECT_NE(Shown("Ruhiger Tiko · einzelne Anschläge"), nullptr) << "no extreme note once it is open";
}

// Covers an error status, a body that is not JSON, and valid JSON with an empty title and a null
// cover. Title and cover are set again in each round, so a change made by one answer cannot carry
// over into the next.
TEST_F(RadioLobbyTest, AFailedOrUnreadableStatusChangesNothing) {
  Boot();
  const server::Response answers[] = {{.status = 503}, {.body = "kein json"}, {.body = R"({"title":"","cover":null})"}};
  for (const server::Response& answer : answers) {
    server->Route("GET", "/api/status", [&answer](const server::Request&) { return answer; });
    game->radioLastTitle = "OSTRABEL - Vind Rost";
    game->radioLastCover = "assets/covers/b68aa9a0c6e84b0d.jpg";
    // The request count runs on across the rounds, so the wait below looks for one more than
    // before instead of a fixed number.
    const std::size_t before = Asked("/api/status");
    game->RadioLobbyScreen();
    ASSERT_TRUE(Until([&] { return Asked("/api/status") > before; }));
    // The count only shows that the server was asked. These frames give the game time to take in
    // the answer before the fields are checked.
    Frame(10);
    EXPECT_EQ(game->radioLastTitle, "OSTRABEL - Vind Rost");
    EXPECT_EQ(game->radioLastCover, "assets/covers/b68aa9a0c6e84b0d.jpg");
    // The id is the cover's file name without folder and ending:
    // "assets/covers/b68aa9a0c6e84b0d.jpg" gives "b68aa9a0c6e84b0d".
    EXPECT_EQ(game->radioActiveWebId, "b68aa9a0c6e84b0d");
  }
}

// A slow answer that comes once the player left the lobby (for a jam, whose own radio names what
// plays, or for home) is dropped; on the lobby it is taken. The server holds each answer until
// the test lets it go.
TEST_F(RadioLobbyTest, AnAnswerThatComesOnceTheLobbyIsGoneChangesNothing) {
  Boot();
  game->radioLastTitle = "OSTRABEL - Vind Rost";
  // The round that leaves comes first because it needs the title set above untouched. The round
  // that stays replaces that title, and nothing sets it back.
  for (const bool leave : {true, false}) {
    SCOPED_TRACE(leave ? "left" : "stayed");
    std::promise<void> release;
    // A shared future can be copied along with the handler and waited on by more than one request,
    // which a plain future does not allow.
    server->Route("GET", "/api/status", [held = release.get_future().share()](const server::Request&) {
      held.wait_for(std::chrono::seconds(10));
      return server::Response{.body = R"({"title":"OSTRABEL - Mondgarten","cover":null})"};
    });
    const std::size_t before = Asked("/api/status");
    game->RadioLobbyScreen();
    // The player leaves only once the server holds the request, so the answer is really still
    // outstanding when MainMenu runs.
    ASSERT_TRUE(Until([&] { return Asked("/api/status") > before; }));
    // Taken while the answer is held back. Once the number of active requests falls below this, a
    // request has ended, and the frames after it let its result reach the game.
    const std::size_t waiting = app->Web().ActiveCount();
    if (leave) game->MainMenu();
    release.set_value();
    ASSERT_TRUE(Until([&] { return app->Web().ActiveCount() < waiting; }));
    Frame(3);
    EXPECT_EQ(game->radioLastTitle, leave ? "OSTRABEL - Vind Rost" : "OSTRABEL - Mondgarten");
  }
}

// Blanks around the title are trimmed but its tags stay as plain characters. A title of blanks
// alone, an empty one and a missing arena state all give the same general line.
TEST_F(RadioLobbyTest, TheHomeTeaserNamesWhatTheArenaSaysPlaysInPlainText) {
  Boot();
  const struct {
    std::string now, line;
  } cases[] = {
      {"  <b>Mondgarten</b> ", "LIVE · <b>Mondgarten</b>  ›"},
      {"Kupferregen", "LIVE · Kupferregen  ›"},
      {" \t ", "LIVE-RADIO · zum Radio-Jam  ›"},
      {"", "LIVE-RADIO · zum Radio-Jam  ›"},
  };
  for (const auto& c : cases) {
    auto state = std::make_shared<ArenaState>();
    state->radio.now = c.now;
    game->arenaClient->State = state;
    EXPECT_EQ(game->RadioTeaserLine(), c.line) << c.now;
  }
  game->arenaClient->State.reset();
  EXPECT_EQ(game->RadioTeaserLine(), "LIVE-RADIO · zum Radio-Jam  ›");
  // On the home page the line is shown as it came: no markup is read from it.
  auto state = std::make_shared<ArenaState>();
  state->radio.now = "<color=#FF0000>Mondgarten</color>";
  game->arenaClient->State = state;
  Frame(70);
  ASSERT_EQ(game->shellPage, "welcome");
  Tap(*Find("Direkt zur Songauswahl"));
  ASSERT_EQ(game->shellPage, "home");
  // Called directly so that the label holds the line for the state set above before it is read.
  game->UpdateHomeRadioTeaser();
  engine::Object* teaser = Find("Home radio teaser");
  ASSERT_NE(teaser, nullptr);
  auto* label = teaser->GetComponentInChildren<engine::Text>(true);
  EXPECT_EQ(label->GetText(), "LIVE · <color=#FF0000>Mondgarten</color>  ›");
  // With rich text off the label draws the colour tag as characters, so a title from outside
  // cannot restyle the home page.
  EXPECT_FALSE(label->RichText());
}

// Follows one cover from the status answer to the stage: its path gives the web id, the id names
// the route it is loaded from and, with "radio:" in front, its key in songCovers. Stage and lobby
// image must then hold that very texture, not a second copy.
TEST_F(RadioLobbyTest, FromHomeTheLobbyShowsTheRadioOnlySongsCoverAndStartsTheJam) {
  AttachProgramme(0, 30);  // a radio-only song: no catalog song, its cover only on the server
  Boot();
  Frame(70);
  ASSERT_EQ(game->shellPage, "welcome");
  Tap(*Find("Direkt zur Songauswahl"));
  ASSERT_EQ(game->shellPage, "home");
  Frame(60);
  // A fresh profile is first asked about play statistics.
  engine::Object* no = FindBelow(game->canvas->Owner(), "Play statistics no");
  ASSERT_NE(no, nullptr);
  Tap(*no);
  // Drops what was requested on the way here, so the counts below start with the tap on the
  // teaser.
  server->ClearRequests();
  engine::Object* teaser = Find("Home radio teaser");
  ASSERT_NE(teaser, nullptr);
  ASSERT_TRUE(teaser->ActiveInHierarchy());
  Tap(*teaser);
  ASSERT_EQ(game->shellPage, "radio-lobby");
  // An empty loadingCovers could also mean that no load has begun yet, so the wait asks for the
  // status request and the finished cover as well.
  ASSERT_TRUE(
      Until([&] { return Asked("/api/status") == 1 && game->loadingCovers.empty() && game->radioActiveCover; }));
  EXPECT_EQ(game->radioLastTitle, "OSTRABEL - Mondgarten");
  EXPECT_EQ(game->radioLastCover, std::string("assets/covers/") + test::kRadioOnlyWebId + ".jpg");
  EXPECT_EQ(game->radioActiveWebId, test::kRadioOnlyWebId);
  EXPECT_EQ(Asked(CoverRoute(test::kRadioOnlyWebId)), 1u);
  // Looking up a missing key this way adds an empty entry, which the next check then reports.
  auto cover = game->songCovers["radio:" + std::string(test::kRadioOnlyWebId)];
  ASSERT_TRUE(cover);
  EXPECT_EQ(game->radioActiveCover, cover);
  EXPECT_EQ(StageArtwork(), cover);
  ASSERT_TRUE(game->radioLobbyCoverImage);
  EXPECT_EQ(game->radioLobbyCoverImage->GetTexture(), cover);
  EXPECT_NE(Shown("MUSIK LÄUFT. DU SPIELST MIT."), nullptr);
  EXPECT_NE(Shown("24/7 · OSTRABEL LIVE-RADIO"), nullptr);
  EXPECT_NE(Shown("DEIN LIVE-MOMENT"), nullptr);
  EXPECT_NE(Find("Radio live cover showcase"), nullptr);
  Frame(60);
  Screen("radio-lobby.png");
  // Choosing a level builds the lobby again and sends a second status request. The cover is
  // already in songCovers, so its own route must stay at one request.
  ASSERT_TRUE(PressText("Leicht"));
  EXPECT_EQ(game->difficulty, 0);
  ASSERT_TRUE(Until([&] { return Asked("/api/status") == 2; }));
  // Leaves a few frames in which a needless second cover request would show up in the count.
  Frame(5);
  EXPECT_EQ(Asked(CoverRoute(test::kRadioOnlyWebId)), 1u) << "the rebuilt lobby shows the cover it holds";
  EXPECT_EQ(game->radioLobbyCoverImage->GetTexture(), cover);
  ASSERT_TRUE(PressText("Radio-Jam starten"));
  EXPECT_EQ(game->shellPage, "radio-loading");
  EXPECT_EQ(StageArtwork(), cover) << "the radio owns the stage while its jam loads";
}

}  // namespace
}  // namespace tiko
