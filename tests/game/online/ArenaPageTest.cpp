// The Live-Arena page on the real game against the stand-in server: its cards and folding
// sections, the ticker and mission from scripted states, the chat line counting down without
// rebuilds, the player's name, the bookings, the live bounty, where it opens from and what it
// returns to, and a shout booked while it is open (its +10 V plate, paid once).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Files.h"
#include "engine/app/App.h"
#include "engine/ui/InputField.h"
#include "game/online/ArenaPageFixture.h"
#include "game/results/ResultTexts.h"

namespace tiko {
namespace {

using engine::Object;

// Each test calls Boot itself, so whatever it arranges before that call, such as a server fault,
// is already in force for the first state the client fetches. The page parts are then looked up by
// object name, and only active objects on the topmost layer are found.
class ArenaPageTest : public test::ArenaPageFixture {
 protected:
  // Serves twice: as the prefix given to the game on its command line and as the start of the one
  // link the stream test expects to be shown.
  static constexpr const char* kPrefix = "https://video.example/watch?v=";

  // Only stores the arguments. Boot adds them after the server's own, which need the port the base
  // SetUp obtained, so a change made here after Boot would have no effect.
  void SetUp() override {
    ArenaPageFixture::SetUp();
    bootArguments = {"--watch-prefix", kPrefix};
  }
  // The object must be active on the top layer, because the result of On is dereferenced directly.
  float ScreenY(const std::string& name) { return Centre(*On(name)).y; }
};

TEST_F(ArenaPageTest, TheTabOpensThePageOverItsShellWithTheMissionAndTheProgramme) {
  Boot();
  game->Collection();
  Frame(2);
  Object* tab = Find("Live-Arena");
  ASSERT_NE(tab, nullptr);
  Tap(*tab);
  ASSERT_TRUE(game->ArenaOpen());
  EXPECT_EQ(game->shellPage, "arena");
  // The tap may leave a request in flight. Waiting for it, then running two more frames, lets the
  // page take in the answer before its texts are read.
  Await([&] { return !client().refreshing; });
  Frame(2);
  EXPECT_TRUE(Shows("24/7 RADIO"));
  EXPECT_TRUE(Shows("Radio-Jam spielen  ›"));
  EXPECT_EQ(On("Close Live-Arena"), nullptr) << "the tab shows the navigation instead";
  EXPECT_NE(On("Navigation glass"), nullptr);
  Press("Arena section mission");
  // Sections are known by number: 1 wishes, 2 ticker, 4 mission, and 0 when none is unfolded.
  EXPECT_EQ(game->arenaSection, 4);
  EXPECT_TRUE(Shows("1.234,5 / 4.000 Std.")) << "the stand-in's 1234.5 hours";
  ExpectNoIdentityShown(*Layer());
  Shot("arena-page.png");
}

TEST_F(ArenaPageTest, WithoutAStateEveryCardSaysItIsWaiting) {
  // Set before Boot because Boot already waits for the first refresh. Set later, the client would
  // hold an accepted state and the waiting texts would not appear.
  server->SetFault("/api/arena/", {.status = 503});
  Boot();
  OpenPage();
  EXPECT_TRUE(Shows("Programm wird geladen …"));
  EXPECT_TRUE(Shows("Gemeinsam Musik entdecken und im Takt spielen."));
  Press("Arena section ticker");
  EXPECT_NE(On("Arena empty feed"), nullptr);
  Press("Arena section mission");
  EXPECT_TRUE(Shows("Analytics werden geladen …"));
  EXPECT_TRUE(Shows("Ohne Verbindung bleibt dein Konto unverändert."));
  Press("Arena section identity");
  EXPECT_EQ(game->arenaChatStatus->GetText(), "○ Chat-Status wird geprüft · Arena-Ticker separat verfügbar");
  // Compared with the client's own message instead of a fixed text, so the test checks that the
  // page passes the message on and not how it is worded.
  EXPECT_EQ(game->arenaStatus->GetText(), client().Message) << "the client's failure shows in the status line";
}

TEST_F(ArenaPageTest, SectionsFoldOneAtATimeAndThePressedHeaderKeepsItsPlace) {
  Boot();
  OpenPage();
  Press("Arena section mission");
  ASSERT_EQ(game->arenaSection, 4);
  // Measured while the mission is unfolded. Press scrolls only if the header's centre lies outside
  // the viewport, so with a visible header any shift comes from refolding the page. A tolerance of
  // 1.5 absorbs rounding.
  float before = ScreenY("Arena section ticker");
  Press("Arena section ticker");
  EXPECT_EQ(game->arenaSection, 2) << "unfolding 2 folds 4";
  EXPECT_EQ(On("Arena Mission 4000"), nullptr);
  EXPECT_NEAR(ScreenY("Arena section ticker"), before, 1.5f);
  // The caption's last sign carries the fold state: a minus for the open section, an angle for a
  // folded one.
  EXPECT_EQ(Caption(*On("Arena section ticker")), "Live-Ticker  −");
  EXPECT_EQ(Caption(*On("Arena section mission")), "Community-Mission  ›");
  Press("Arena section ticker");
  EXPECT_EQ(game->arenaSection, 0) << "the open header folds";
}

TEST_F(ArenaPageTest, TheTickerReadsEveryKindOfEventAndShowsFiftyAtMost) {
  Boot();
  OpenPage();
  ArenaState state = BaseState();
  // This result fills every part of the third line: 48211 becomes 48.211, 754 seconds are 12
  // minutes and 34 seconds, so 12:34, and 96.4 becomes 96,4. The two events after it leave out
  // time and accuracy and get a fixed phrase instead.
  state.feed.push_back({.alias = "Mira_7",
                        .title = "Radio-Jam",
                        .kind = "result",
                        .medal = "Gold",
                        .mode = "radio",
                        .score = 48211,
                        .accuracy = 96.4,
                        .seconds = 754});
  state.feed.push_back({.alias = "Nox", .title = "Ketra Lom", .kind = "bounty", .mode = "arcade", .score = 48211});
  state.feed.push_back({.alias = "Ada", .title = "Weite", .kind = "wish"});
  ScriptState(state);
  Press("Arena section ticker");
  std::vector<std::vector<std::string>> rows;
  // Rows are recognised by their object name among all the transforms below the body. Texts
  // returns a row's lines in hierarchy order, so the comparisons also fix the order of heading,
  // title and details.
  for (engine::RectTransform* row : game->arenaBody->Owner().GetComponentsInChildren<engine::RectTransform>())
    if (row->Owner().Name() == "Arena feed event") rows.push_back(Texts(row->Owner()));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Mira_7 · Gold", "Radio-Jam", "48.211 Punkte · 12:34 Jam · 96,4 %"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Nox · Kopfgeld", "Ketra Lom", "48.211 Punkte · Wer hält dagegen?"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"Ada · Wunsch", "Weite", "Ein Song für die gemeinsame Bühne"}));

  state.feed.assign(60, state.feed[0]);
  ScriptState(state);
  // Counts by adding the comparison's result, 1 for a feed row and 0 for anything else. Sixty
  // events are in the state and only fifty rows may be built.
  int shown = 0;
  for (engine::RectTransform* row : game->arenaBody->Owner().GetComponentsInChildren<engine::RectTransform>())
    shown += row->Owner().Name() == "Arena feed event";
  EXPECT_EQ(shown, 50);
  Shot("arena-ticker.png");
}

TEST_F(ArenaPageTest, TheChatLineCountsDownWithoutRebuildingThePage) {
  Boot();
  // Set before the page opens, so the refresh that OpenPage waits for brings the cooldown of 90
  // seconds, shown as 1:30.
  arena->SetChat({.state = "cooldown", .retryAfter = 90});
  OpenPage();
  Press("Arena section identity");
  // The pointer is kept to compare it later: a rebuilt page would hold a new text object, while a
  // countdown in place only changes the text of this one.
  engine::Text* line = game->arenaChatStatus;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetText(), "◷ Live-Chat · Sendepause noch 1:30");
  Frame(60);  // two seconds at 1/30
  EXPECT_EQ(game->arenaChatStatus, line) << "no rebuild";
  EXPECT_EQ(line->GetText(), "◷ Live-Chat · Sendepause noch 1:28");
  // Moves the arrival time back instead of running some two thousand frames. Past 65 seconds the
  // state is too old to vouch for the chat, so the line drops the countdown and says the status is
  // being checked.
  client().stateAt -= 66;  // 65 s after the last state
  Frame();
  EXPECT_EQ(line->GetText(), "○ Chat-Status wird geprüft · Arena-Ticker separat verfügbar");
}

TEST_F(ArenaPageTest, ThePlayerNameIsCheckedKeptAndWaitsForNoState) {
  Boot();
  OpenPage();
  Press("Arena section identity");
  // The space makes the name unacceptable. The profile and the field must both go back to the name
  // held before, and the status line says why.
  Type("Player gamertag", "A b");
  Submit("Player gamertag");
  EXPECT_EQ(profile().arenaAlias, "Flow-Artist");
  EXPECT_EQ(game->arenaName->GetText(), "Flow-Artist");
  EXPECT_EQ(game->arenaStatus->GetText(),
            "Bitte einen Gamertag ohne Leerzeichen, Kontaktdaten oder Beleidigungen wählen.");

  // A state arriving while the name is typed rebuilds the page only after the edit.
  Type("Player gamertag", "Mira_7");
  // Remembers the field being typed into. If the arriving state rebuilt the page at once, this
  // object would be replaced and the player would lose focus and text in the middle of the edit.
  engine::InputField* field = game->arenaName;
  Run(client().Refresh());
  Frame(3);
  EXPECT_EQ(game->arenaName, field);
  EXPECT_TRUE(field->IsBeingEdited());
  Submit("Player gamertag");
  EXPECT_EQ(profile().arenaAlias, "Mira_7");
  EXPECT_NE(game->arenaName, field) << "rebuilt once the edit ended";
  EXPECT_EQ(Caption(*On("Arena section identity")), "Spielername & Konto  −");
  EXPECT_TRUE(Shows("Mira_7 · Chat-Status und Buchungen."));
  // Looks in the saved progress file, since a name held only in memory would pass the checks above
  // and be gone at the next start. The quotes make sure the whole name matches.
  EXPECT_NE(ReadText(folder.Path() + "/tiko-mirel-progress.json", 1 << 24).find("\"Mira_7\""), std::string::npos);

  // The back key while typing only ends the edit.
  Press("Player gamertag");
  ASSERT_TRUE(game->arenaName->IsBeingEdited());
  PressEscape();
  EXPECT_TRUE(game->ArenaOpen());
  EXPECT_FALSE(game->arenaName->IsBeingEdited());
  Frame(20);
  PressEscape();
  EXPECT_FALSE(game->ArenaOpen());
}

TEST_F(ArenaPageTest, TheStreamLinkOpensOnlyTheVideoSitesWatchPages) {
  Boot();
  OpenPage();
  struct Case {
    std::string url;
    bool link;
  };
  // The refused links each break the prefix in one way: another host, plain http instead of https,
  // and no link at all. The accepted one is the prefix with a video id behind it.
  const Case cases[] = {{std::string(kPrefix) + "abc123", true},
                        {"https://elsewhere.example/watch?v=abc123", false},
                        {"http://video.example/watch?v=abc123", false},
                        {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A fresh base state for each case, so no link is carried over from the case before.
    ArenaState state = BaseState();
    state.watchtime.streamUrl = c.url;
    ScriptState(state);
    EXPECT_EQ(On("Arena optional stream link") != nullptr, c.link);
    if (c.link) {
      Press("Arena watch livestream");
      EXPECT_EQ(app->OpenedUrls().back(), c.url);
    }
  }
  // One opened address after four cases shows that showing or refusing a link opens nothing by
  // itself; only the press in the accepted case did.
  EXPECT_EQ(app->OpenedUrls().size(), 1u);
}

TEST_F(ArenaPageTest, SixBookingsShowTheFiveNewest) {
  Boot();
  // The front entry fills the first row and the sixth gets none. The later entries carry no song,
  // and they still count towards the five rows.
  profile().arenaHistory = {{.kind = "shout", .song = "ketra-lom", .before = 100, .after = 110, .change = 10},
                            {.kind = "wish", .song = "radio-weite", .before = 110, .after = 90, .change = -20},
                            {.kind = "bounty", .song = "ketra-lom", .before = 90, .after = 60, .change = -30},
                            {.kind = "wish", .before = 60, .after = 40, .change = -20},
                            {.kind = "wish", .before = 40, .after = 20, .change = -20},
                            {.kind = "shout", .before = 20, .after = 30, .change = 10}};
  OpenPage();
  Press("Arena section identity");
  std::vector<std::vector<std::string>> rows;
  for (engine::RectTransform* row : game->arenaBody->Owner().GetComponentsInChildren<engine::RectTransform>())
    if (row->Owner().Name() == "Arena V receipt") rows.push_back(Texts(row->Owner()));
  ASSERT_EQ(rows.size(), 5u);
  // The title comes from the catalogue, so the test holds if the song is renamed. A booking is
  // stored with the song's id only, and the page has to look up the name.
  const std::string title = game->catalog.songs[static_cast<std::size_t>(game->CatalogIndexOf("ketra-lom"))].title;
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"Score veröffentlicht · +10 V", title, "100 → 110 V · bereits gebucht"}));
  // The sign is the typographic minus, not a hyphen. In the next line the radio song's id yields
  // no title, so a general phrase stands in its place.
  EXPECT_EQ(rows[1][0], "Radio-Wunsch · −20 V");
  EXPECT_EQ(rows[1][1], "Dein Auftritt");
  EXPECT_EQ(rows[2][0], "Live-Kopfgeld · −30 V");
  Shot("arena-account.png");
}

TEST_F(ArenaPageTest, TheLiveBountyIsPlayableOnlyOnItsOwnChart) {
  Boot();
  const Song& song = game->catalog.songs[static_cast<std::size_t>(game->CatalogIndexOf("ketra-lom"))];
  // Index 1 is the normal difficulty, as the started run confirms further down. The value must not
  // be empty, or the playable case would no longer prove that a matching revision is what unlocks
  // the button.
  const std::string revision = song.Revision(1, true).value_or("");
  ASSERT_FALSE(revision.empty());
  OpenPage();
  struct Case {
    const char* name;
    ArenaBounty bounty;
    std::string explanation;
    bool playable;
  };
  // The playable case has to stay last: the press after the loop joins whichever bounty was
  // scripted last. The extreme case carries a matching normal revision and is still refused, so
  // the revision alone is not enough.
  const Case cases[] = {
      {"another chart",
       {.song = "ketra-lom", .difficulty = "normal", .mode = "arcade", .revision = "other", .score = 900},
       "Diese Herausforderung gehört zu einer anderen Partitur.",
       false},
      {"extreme",
       {.song = "ketra-lom", .difficulty = "extreme", .mode = "arcade", .revision = revision, .score = 900},
       "Die Herausforderung wird geprüft.",
       false},
      {"not in the game",
       {.song = "radio-weite", .difficulty = "normal", .mode = "arcade", .score = 900},
       "Dieser Song ist im Spiel noch nicht verfügbar.",
       false},
      {"playable",
       {.song = "ketra-lom", .difficulty = "normal", .mode = "arcade", .revision = revision, .score = 900},
       "Normal · Arcade · kein V-Einsatz",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArenaState state = BaseState();
    state.radio.bounty = c.bounty;
    state.radio.bounty.alias = "Nox";
    state.radio.bounty.title = "Ketra Lom";
    ScriptState(state);
    // The open section survives a new state, and pressing its header again would fold it. So it is
    // pressed only when it is not open yet.
    if (game->arenaSection != 1) Press("Arena section wishes");
    ASSERT_NE(On("Arena active bounty"), nullptr);
    std::vector<std::string> texts = TextsOf("Arena active bounty");
    // The first text of the card is the heading and the last one the explanation, whatever stands
    // between them.
    EXPECT_EQ(texts.front(), "Kopfgeld von Nox");
    EXPECT_EQ(texts.back(), c.explanation);
    EXPECT_EQ(Reacts("Arena join active bounty"), c.playable);
  }
  Shot("arena-bounty.png");
  Press("Arena join active bounty");
  EXPECT_FALSE(game->ArenaOpen());
  // Joining closes the page at once, but the run starts some frames later, so up to 900 frames are
  // allowed before the error message is reported.
  EXPECT_TRUE(RunUntil([&] { return game->playing; }, 900)) << game->errorMessage;
  EXPECT_EQ(game->difficulty, 1);
  EXPECT_EQ(game->SelectedSong()->id, "ketra-lom");

  // During a run the page is refused; the tab stops the run first.
  game->OpenArena();
  EXPECT_FALSE(game->ArenaOpen());
  game->OpenArenaTab();
  EXPECT_FALSE(game->playing);
  EXPECT_TRUE(game->ArenaOpen());
}

TEST_F(ArenaPageTest, OnlyAPublishableRunIsTheLastResult) {
  Boot();
  struct Case {
    const char* name;
    std::string song;
    bool encore, aborted, practice;
    bool shown;
  };
  const Case cases[] = {{"a run", "ketra-lom", false, false, false, true},
                        {"the daily gig", "tages-gig", false, false, false, false},
                        {"an encore", "ketra-lom", true, false, false, false},
                        {"aborted", "ketra-lom", false, true, false, false},
                        {"practice", "ketra-lom", false, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run is put together by hand and set as the last one, which spares playing a song for
    // each case. Practice is a flag of the game, not of the run, and is set separately.
    TikoRun run;
    run.id = NewGuid();
    run.song = c.song;
    run.title = "Ketra Lom";
    run.score = 5000;
    run.accuracy = 97.25;
    run.encore = c.encore;
    run.aborted = c.aborted;
    game->lastRun = run;
    game->practice = c.practice;
    OpenPage();
    EXPECT_EQ(On("Arena result score") != nullptr, c.shown);
    if (c.shown) {
      // 97.25 is exact in binary and lies halfway between two shown values; the page is expected
      // to show 97,2 and not 97,3.
      EXPECT_EQ(TextsOf("Arena result score")[1], "5.000 Punkte · 97,2 %");
    }
    // Closed after each case so that the next OpenPage builds the card from the next run.
    game->CloseArena();
    Frame();
  }
}

TEST_F(ArenaPageTest, TheWalletRowOpensThePageAndClosingReturnsToTheWallet) {
  Boot();
  game->WalletScreen();
  Frame(2);
  Object* entry = Find("Open Live-Arena");
  ASSERT_NE(entry, nullptr);
  Tap(*entry);
  ASSERT_TRUE(game->ArenaOpen());
  EXPECT_EQ(Caption(*On("Close Live-Arena")), "Zurück");
  // On compares object names, not captions. The close button's caption is the same word, but its
  // object has another name, so it does not count here.
  EXPECT_EQ(On("Zurück"), nullptr) << "the home button is the tab's";
  Press("Close Live-Arena");
  EXPECT_FALSE(game->ArenaOpen());
  EXPECT_EQ(game->shellPage, "wallet");
  EXPECT_NE(Find("Live-Arena entry"), nullptr);
}

TEST_F(ArenaPageTest, OverTheLoungeThePageKeepsItPausedAndReturnsToIt) {
  Boot();
  profile().loungeNextWalletUtc = 0;
  game->OpenLiveLounge(false);
  ASSERT_TRUE(game->LoungeOpen());
  Frame(30);
  game->OpenArena();
  ASSERT_TRUE(game->ArenaOpen());
  EXPECT_TRUE(game->loungePaused);
  // The caption depends on where the page was opened from: over the lounge it names the lounge,
  // from the wallet it only says back.
  EXPECT_EQ(Caption(*On("Close Live-Arena")), "Zurück zur Lounge");
  PressEscape();  // the back key closes the arena before the lounge
  EXPECT_FALSE(game->ArenaOpen());
  EXPECT_TRUE(game->LoungeOpen());
  EXPECT_TRUE(game->loungePaused) << "paused until the player resumes it";
}

// Works on the plain page fixture, without a watch prefix on the command line, as no stream link
// is involved.
class ArenaShoutTest : public test::ArenaPageFixture {};

TEST_F(ArenaShoutTest, TheLastResultIsShoutedFromThePageWithItsPlateAndPaidOnce) {
  Boot();
  PlayFlawless();
  Frame(10);
  // Run id and balance are noted before anything is sent, because the checks at the end compare
  // against them.
  const std::string run = game->lastRun->id;
  std::int32_t before = profile().vBalance;
  game->OpenArena();
  Await([&] { return !client().refreshing; });
  Frame(2);
  EXPECT_EQ(Caption(*On("Arena publish score")), "Letzten Auftritt teilen · Vorschau  ›");
  // The broadcast opened from here returns here.
  Press("Arena publish score");
  ASSERT_TRUE(game->ResultBroadcastOpen());
  EXPECT_FALSE(game->ArenaOpen());
  game->CloseResultBroadcast();
  ASSERT_TRUE(game->ArenaOpen());

  // A first answer lost: the pending action is shown and checked again from the page.
  server->SetFault("/api/arena/shout", {.status = 503, .times = 1});
  game->SubmitArena("shout");
  Await([&] { return !client().Busy; });
  Frame(2);
  ASSERT_TRUE(profile().HasArenaPending());
  EXPECT_TRUE(game->arenaStatus->GetText().ends_with("Unbestätigte Aktion · V bleiben auf deinem Konto."))
      << game->arenaStatus->GetText();
  Shot("arena-pending.png");
  Press("Arena retry pending");
  Await([&] { return profile().ArenaShared(run); });
  Frame(2);
  EXPECT_EQ(profile().vBalance, before + 10);
  // The tx is read from the first body that was sent. Two requests went out, and one effect under
  // this tx means that the repeat was not booked a second time.
  EXPECT_EQ(arena->Effects(JsonRead<ArenaSubmission>(BodiesSentTo("/api/arena/shout")[0]).tx), 1);
  ASSERT_NE(On("Arena earned V transfer"), nullptr) << "the +10 V plate";
  ASSERT_NE(game->arenaReward, nullptr);
  // Three seconds at 1/30, after which the balance label must have reached the sum already booked
  // in the profile.
  Frame(90);
  EXPECT_EQ(game->arenaBalance->GetText(), "V " + std::to_string(before + 10));
  Shot("arena-shout-plate.png");
  Press("Gutgeschrieben · weiter");
  Frame(2);
  EXPECT_EQ(game->arenaReward, nullptr);
  EXPECT_EQ(On("Arena earned V transfer"), nullptr);
  EXPECT_EQ(Caption(*On("Arena publish score")), "Veröffentlicht · Status ansehen  ›");
  // Still the two requests from before: dismissing the plate sends nothing and pays nothing more.
  EXPECT_EQ(BodiesSentTo("/api/arena/shout").size(), 2u);
  EXPECT_EQ(profile().vBalance, before + 10);
}

}  // namespace
}  // namespace tiko
