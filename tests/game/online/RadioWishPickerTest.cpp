// The arena's wishes section and its radio song picker on the real game: 2,000 scripted radio
// tracks shown 40 at a time, searched by title or genre regardless of case and accents, picked for
// the section and its bounty row; the availability hints at the edges of the price; the wish on
// air; a wish confirmed, sent and booked (20 V, once, no plate); and the back key's order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/online/ArenaRadioCatalog.h"
#include "game/online/ArenaPageFixture.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::Object;

// Drives the arena page by pressing named objects and reading the texts beneath them.
// BootWithTracks supplies the catalog, OpenWishes goes to the section, and the picker's choice
// lands in game->wishedTrack, from which the wish and bounty rows take their texts and decide
// whether they react. Boot has to come before any page is opened, and the picker must be open
// before Search types into it. The price tests set the balance directly, while the last test
// spends it through the confirmation and the server.
class RadioWishPickerTest : public test::ArenaPageFixture {
 protected:
  // 2,000 tracks: one by a title with an umlaut (an id the stand-in knows), one the game can play,
  // the rest numbered.
  void BootWithTracks() {
    ArenaRadioCatalog catalog{.ok = true};
    for (int i = 0; i < 2000; ++i)
      catalog.tracks.push_back(
          {.id = "t" + std::to_string(i), .title = "Titel " + std::to_string(i), .genre = "Ambient"});
    // Both special tracks replace numbered ones, so the total stays 2000 and they lie within the
    // first 40 rows, visible without a search.
    catalog.tracks[7] = {.id = "radio-glas", .title = "Über den Dächern", .genre = "Synthpop"};
    catalog.tracks[9] = {.id = "radio-ketra", .title = "Ketra Lom (Radio)", .genre = "Pop", .gameId = "ketra-lom"};
    // Scripted before Boot, so that the catalog the game fetches is this one.
    server->Script("/api/arena/catalog", server::Response{.body = JsonWrite(catalog)});
    Boot();
    Await([&] { return !client().Tracks.empty(); });
    ASSERT_EQ(client().Tracks.size(), 2000u);
  }
  void OpenWishes() {
    OpenPage();
    Press("Arena section wishes");
    ASSERT_EQ(game->arenaSection, 1);
  }
  // A row may still be null when its track has not been shown yet. Hidden rows stay built, so this
  // count can be lower than BuiltRows after a search.
  int ShownRows() const {
    int shown = 0;
    for (const auto& [track, row] : game->radioPickerRows) shown += row != nullptr && row->Owner().ActiveSelf();
    return shown;
  }
  int BuiltRows() const {
    int built = 0;
    for (const auto& [track, row] : game->radioPickerRows) built += row != nullptr;
    return built;
  }
  bool MoreShown() const { return game->radioMoreRow->Owner().ActiveSelf(); }
  // The two frames let the list be filtered before rows are counted.
  void Search(const std::string& text) {
    Type("Radio song search", text);
    Frame(2);
  }
};

TEST_F(RadioWishPickerTest, TwoThousandTracksShowFortyAtATimeAndTheSearchIgnoresAccents) {
  BootWithTracks();
  OpenWishes();
  Press("Choose any radio song");
  ASSERT_NE(game->radioPicker, nullptr);
  EXPECT_TRUE(Shows("2000 Songs · Suche nach Titel oder Genre"));
  EXPECT_EQ(ShownRows(), 40);
  EXPECT_EQ(BuiltRows(), 40) << "rows are made when first shown";
  EXPECT_TRUE(MoreShown());
  EXPECT_EQ(TextsOf("Radio track radio-ketra"), (std::vector<std::string>{"Ketra Lom (Radio)", "Pop", "★ IM SPIEL"}));
  EXPECT_EQ(TextsOf("Radio track t0"), (std::vector<std::string>{"Titel 0", "Ambient", "24/7 RADIO"}));
  Shot("radio-picker.png");
  Press("More radio songs");
  EXPECT_EQ(ShownRows(), 80);
  Press("More radio songs");
  EXPECT_EQ(ShownRows(), 120);

  // No other title or genre contains a u: "Titel", "Ambient", "Synthpop" and "Ketra Lom (Radio)"
  // all lack it. A single hit therefore proves that the ü was matched.
  Search("u");  // a plain u finds the ü
  EXPECT_EQ(ShownRows(), 1);
  Search("uber");
  EXPECT_EQ(ShownRows(), 1);
  EXPECT_TRUE(On("Radio track radio-glas") != nullptr);
  EXPECT_FALSE(MoreShown());
  Search("SYNTH");
  EXPECT_EQ(ShownRows(), 1) << "the genre is searched too";
  // The list had grown to 120 rows before the searches, so 40 shows that a new search also starts
  // the paging over.
  Search("   ");
  EXPECT_EQ(ShownRows(), 40) << "blanks show every track again, 40 at a time";
  EXPECT_TRUE(MoreShown());
  Search("keine solchen");
  EXPECT_EQ(ShownRows(), 0);
  EXPECT_FALSE(MoreShown());
}

TEST_F(RadioWishPickerTest, APickedTrackBecomesTheWishAndItsGameSongTheBounty) {
  BootWithTracks();
  // A record on the game song behind the radio track, in the current mode and level.
  profile().Record("ketra-lom:easy:r1:score-5", 48211, 96.4, 120);
  // Enough for the 30 V bounty, so when its button does not react below, the reason is the chosen
  // track and not the balance.
  profile().vBalance = 100;
  OpenWishes();
  Press("Choose any radio song");
  Search("Dächern");
  Press("Radio track radio-glas");
  EXPECT_EQ(game->radioPicker, nullptr);
  ASSERT_TRUE(game->wishedTrack.has_value());
  EXPECT_EQ(game->wishedTrack->id, "radio-glas");
  EXPECT_EQ(TextsOf("Arena song selection")[1], "Über den Dächern");
  // This track has no game song behind it, so no record can back a bounty.
  EXPECT_EQ(TextsOf("Arena bounty action").back(), "Wähle einen Song, der auch im Spiel verfügbar ist.");
  EXPECT_FALSE(Reacts("Arena bounty 30 V"));

  Press("Choose any radio song");
  Search("ketra");
  Press("Radio track radio-ketra");
  EXPECT_EQ(TextsOf("Arena song selection")[1], "Ketra Lom (Radio)");
  // The points come from the record stored above for "ketra-lom", found through the track's
  // gameId.
  EXPECT_EQ(TextsOf("Arena bounty action").back(), "48.211 Punkte · Die nächste Ansicht zeigt die Bestätigung.");
  EXPECT_TRUE(Reacts("Arena bounty 30 V"));

  // Cancelling keeps the pick; the back key closes the picker, then the arena.
  Press("Choose any radio song");
  Press("Cancel radio selection");
  EXPECT_EQ(game->radioPicker, nullptr);
  EXPECT_EQ(game->wishedTrack->id, "radio-ketra");
  Press("Choose any radio song");
  // Pressing the field starts an edit, which takes the first back key for itself.
  Press("Radio song search");
  PressEscape();
  EXPECT_NE(game->radioPicker, nullptr) << "back while typing only ends the edit";
  // The pause sets the next back key apart from the end of the edit, so that it closes the picker.
  Frame(20);
  PressEscape();
  EXPECT_EQ(game->radioPicker, nullptr);
  EXPECT_TRUE(game->ArenaOpen());
  // Scrolling must belong to the arena's own list again once the picker has gone.
  EXPECT_EQ(game->shellScroll, game->arenaScroll);
  PressEscape();
  EXPECT_FALSE(game->ArenaOpen());
  EXPECT_EQ(game->wishedTrack->id, "radio-ketra") << "kept after the arena closes";
}

TEST_F(RadioWishPickerTest, TheWishHintAtThePricesEdgesAndTheWishOnAir) {
  BootWithTracks();
  struct Case {
    std::int32_t balance;
    bool reacts;
    std::string hint;
  };
  // Exactly 20 V is enough for the wish. With 19 V the button does not react and the hint names
  // the difference, 20 - 19 = 1 V.
  const Case cases[] = {{20, true, "Die nächste Ansicht zeigt die Bestätigung."}, {19, false, "Noch 1 V nötig."}};
  OpenWishes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance);
    profile().vBalance = c.balance;
    // The balance is changed behind the page's back, so the page is built again to show it.
    game->BuildArena();
    Frame(2);
    EXPECT_EQ(Reacts("Arena wish 20 V"), c.reacts);
    EXPECT_EQ(TextsOf("Arena wish action").back(), c.hint);
  }
  struct Air {
    const char* status;
    std::string line;
  };
  // Only "playing" reads as running; an empty status is shown like a queued wish.
  for (const Air& air :
       {Air{"playing", "Weite · läuft"}, Air{"queued", "Weite · als Nächstes"}, Air{"", "Weite · als Nächstes"}}) {
    SCOPED_TRACE(air.status);
    ArenaState state = BaseState();
    state.radio.wishTrack = "Weite";
    state.radio.wishStageName = "Ada";
    state.radio.wishStatus = air.status;
    ScriptState(state);
    EXPECT_EQ(TextsOf("Arena active wish"), (std::vector<std::string>{"Wunsch von Ada", air.line}));
  }
}

TEST_F(RadioWishPickerTest, AConfirmedWishIsSentBookedOnceAndOnlyRebuildsThePage) {
  BootWithTracks();
  profile().vBalance = 100;
  OpenWishes();
  Press("Choose any radio song");
  Search("Dächern");
  Press("Radio track radio-glas");
  Press("Arena wish 20 V");
  ASSERT_NE(game->spendModal, nullptr);
  Tap(*FindBelow(game->spendModal->Owner(), "Confirm spend 20 V"));
  // Waits until the action is no longer pending and the client is idle, so the balance and history
  // are final when read.
  Await([&] { return !profile().HasArenaPending() && !client().Busy; });
  Frame(2);
  auto bodies = BodiesSentTo("/api/arena/wish");
  ASSERT_EQ(bodies.size(), 1u);
  ArenaSubmission wish = JsonRead<ArenaSubmission>(bodies[0]);
  EXPECT_EQ(wish.song, "radio-glas");
  EXPECT_EQ(wish.difficulty, "easy");
  EXPECT_EQ(wish.mode, "arcade");
  EXPECT_EQ(wish.score, 0) << "no game song behind the track";
  EXPECT_FALSE(wish.publishChat);
  EXPECT_EQ(arena->Effects(wish.tx), 1) << client().Message;
  // The price is taken once: 100 - 20 = 80.
  EXPECT_EQ(profile().vBalance, 80);
  EXPECT_EQ(game->arenaReward, nullptr) << "a wish earns nothing: no plate";
  EXPECT_EQ(On("Arena earned V transfer"), nullptr);
  EXPECT_EQ(profile().arenaHistory.front().kind, "wish");
}

}  // namespace
}  // namespace tiko
