// The discovery page on the real headless game against the stand-in server (its arena routes
// answer the stage-wish sync): paging, title search, top wishes, the wish toggle with its cue,
// haptics and sync, the genres page, covers and their faults, and the back key while searching.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Collation.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/web/WebClient.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/LibraryGame.h"
#include "game/platform/TikoHaptics.h"
#include "profile/TikoProfile.h"
#include "server/ArenaStandIn.h"

namespace tiko::test {
namespace {

// The tests drive the discovery page of a booted game whose web requests go to a local server, and
// check both what the page shows and what the server received. SetUp starts the server, adds the
// arena routes, boots the game, builds the page and waits for its first answers. Tests then tap
// controls or change the game's fields and rebuild with Open or Search. Rows, pager and status are
// read back from the page's objects, while sync and cover loading are checked through the recorded
// requests. Since answers arrive later, those checks first wait for loads or syncing to end.
constexpr const char* kHarbour = "e5a7c9db426f8bad";  // "Hafenkräne", not playable
constexpr const char* kVelvet = "d4f6b8ca315e7a9c";   // "Samtpfote", not playable

// Each test gets a fresh server, arena and game, so wishes, covers and recorded requests do not
// carry over from one test to the next.
class DiscoveryTest : public LibraryGame {
 protected:
  void SetUp() override {
    StartServer();
    arena = std::make_unique<server::ArenaStandIn>(*server, (std::filesystem::path(arenaFolder.Path())).string(),
                                                   server::ArenaStandIn::LoadSeed(""));
    Boot();
    Open();
    // The page's first answers (the community's wishes, the covers) land before a test sets what
    // they would overwrite, however long the server takes.
    ASSERT_TRUE(app->Web().WaitForAnswers(kHangSeconds));
    Frame();
  }
  void TearDown() override {
    LibraryGame::TearDown();
    arena.reset();
  }
  // Also serves as a rebuild: calling it while the page is open shows fields that a test has just
  // changed.
  void Open() {
    game->Discovery();
    Frame(3);
  }
  // Rows are named after their track's title, so the names give the shown order. An empty list
  // holds a single row, "Keine Treffer".
  std::vector<std::string> Rows() const {
    std::vector<std::string> titles;
    for (engine::Object* row : game->shellScroll->content->Owner().Children()) titles.push_back(row->Name());
    return titles;
  }
  std::string Status() const { return game->discoveryStatus->GetText(); }
  // The pager is recognised by the fixed middle part of its text, since its counts change. Without
  // a pager the result is a readable placeholder that fails the comparison.
  std::string Pager() const {
    for (engine::Object* child : game->menu->Owner().Children())
      if (auto* text = FindText(*child, "  ·  Seite ")) return text->GetText();
    return "<no pager>";
  }
  // Searches depth first: an object's own text comes before its children, and the first match
  // wins. The result is null when nothing matches.
  static engine::Text* FindText(engine::Object& root, const std::string& part) {
    if (auto* text = root.GetComponent<engine::Text>();
        text != nullptr && text->GetText().find(part) != std::string::npos)
      return text;
    for (engine::Object* child : root.Children())
      if (auto* found = FindText(*child, part)) return found;
    return nullptr;
  }
  // The named object must be on the page and carry a button; neither is checked here.
  bool Interactable(const std::string& name) const {
    return Find(name)->GetComponent<engine::Button>()->Interactable();
  }
  // Sets the whole text at once and taps the search button, so umlauts and blanks reach the search
  // unchanged.
  void Search(const std::string& query) {
    game->discoverySearch->SetText(query);
    Tap(*Find("Suchen"));
    Frame(2);
  }
  // Adds 1 for each request whose method and path both match. Call ClearRequests first to count
  // just what a step causes.
  std::size_t Requests(const std::string& method, const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : server->Requests()) count += request.method == method && request.path == path;
    return count;
  }
  // Look the cover up again after each rebuild, as the rows may be new objects. A missing row
  // gives null.
  engine::RawImage* Cover(const std::string& title) const {
    engine::Object* row = Find(title);
    return row != nullptr ? FindBelow(*row, "Cover")->GetComponent<engine::RawImage>() : nullptr;
  }
  // Waits until no cover load is pending. A failed load ends the wait as well, so this says
  // nothing about success; callers check the cover itself.
  bool Settle() {
    return Until([&] { return game->discoveryCoverLoads.empty(); }, 20000);
  }
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame(30);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }

  TempFolder arenaFolder;
  std::unique_ptr<server::ArenaStandIn> arena;
};

TEST_F(DiscoveryTest, TheCatalogueCountsAndPagesTenTracksAPage) {
  EXPECT_EQ(game->shellPage, "discovery");
  EXPECT_EQ(game->DiscoveryCount(), 24);
  EXPECT_EQ(Status(), "24 Songs · Antippen für Hörprobe");
  EXPECT_EQ(Pager(), "24 Songs  ·  Seite 1 / 3");
  // Ten tracks fill a page, so 24 tracks make three pages of 10, 10 and 4.
  EXPECT_EQ(Rows().size(), 10u);
  EXPECT_FALSE(Interactable("Vorherige Seite"));
  Shot("discovery.png");
  Tap(*Find("Nächste Seite"));
  Tap(*Find("Nächste Seite"));
  Frame(2);
  EXPECT_EQ(Pager(), "24 Songs  ·  Seite 3 / 3");
  EXPECT_EQ(Rows().size(), 4u);
  // At either end the button that would leave the range is disabled: "previous" on page 1, "next"
  // on page 3.
  EXPECT_FALSE(Interactable("Nächste Seite"));
  EXPECT_TRUE(Interactable("Vorherige Seite"));
  // A playable track starts; the others preview and take wishes.
  EXPECT_EQ(FindBelow(*Find("Hafenkräne"), "Spielen"), nullptr);
  ASSERT_NE(Find(std::string("Stage wish ") + kHarbour), nullptr);
  EXPECT_EQ(Caption(std::string("Stage wish ") + kHarbour), "★ Wünschen");
}

TEST_F(DiscoveryTest, TheSearchFindsTitlesIgnoringCaseButNotAccents) {
  // Starts on a later page, so the first search has to bring the page back to 0; a single result
  // would otherwise lie outside the shown page.
  game->discoveryPage = 2;
  // Case and outer blanks do not matter, but "krane" misses "Hafenkräne", unlike in the
  // collection's search, which folds accents. Without a match the pager still reads "1 / 1", not
  // "1 / 0".
  struct Case {
    const char* query;
    std::vector<std::string> rows;
    const char* pager;
  } cases[] = {
      {"kräne", {"Hafenkräne"}, "1 Song  ·  Seite 1 / 1"},
      {"KRÄNE", {"Hafenkräne"}, "1 Song  ·  Seite 1 / 1"},
      {"  kräne ", {"Hafenkräne"}, "1 Song  ·  Seite 1 / 1"},
      {"krane", {"Keine Treffer"}, "0 Songs  ·  Seite 1 / 1"},
  };
  for (const Case& c : cases) {
    Search(c.query);
    EXPECT_EQ(Rows(), c.rows) << c.query;
    EXPECT_EQ(Pager(), c.pager) << c.query;
    EXPECT_EQ(game->discoveryPage, 0) << c.query;
    EXPECT_FALSE(Interactable("Vorherige Seite"));
    EXPECT_FALSE(Interactable("Nächste Seite"));
  }
  EXPECT_EQ(FindText(*Find("Keine Treffer"), "Kein Song")->GetText(), "Kein Song zu dieser Suche gefunden.");
  // A search switches both wish modes off at the next build.
  game->discoveryOnlyWished = game->discoverySortTopWishes = true;
  // The new query must win over both modes set above: "Mond" lists its one title, whatever was
  // wished for.
  Search("Mond");
  EXPECT_FALSE(game->discoveryOnlyWished);
  EXPECT_FALSE(game->discoverySortTopWishes);
  EXPECT_EQ(Rows(), std::vector<std::string>{"Mondgarten"});
}

TEST_F(DiscoveryTest, TopWishesListOnlyTracksNotPlayableYetByTheirCounts) {
  UseFeedCatalog();
  // The counts give a known order: "Samtpfote" has 5, "Kupferregen" 2, and the player's own wish
  // lifts "Glasgarten" to 1. The other three stay at 0 and follow by title.
  game->communityStageWishes = {{kVelvet, 5}, {"b2d4f6a8193c5e7a", 2}};
  game->profile->stageWishes = {"f6b8daec5370c9be"};
  Tap(*Find("Discovery top wishes filter"));
  Frame(2);
  EXPECT_EQ(Caption("Discovery top wishes filter"), "🔥 Top-Wünsche");
  // Own wish (count 1) before the rest at 0, those by title.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Samtpfote", "Kupferregen", "Glasgarten", "Hafenkräne", "Mondgarten",
                                              "Nordlicht Express"}));
  // The two wish modes exclude each other, so choosing the player's own wishes switches the top
  // wishes off.
  Tap(*Find("Discovery stage wish filter"));
  Frame(2);
  EXPECT_FALSE(game->discoverySortTopWishes);
  EXPECT_EQ(Caption("Discovery stage wish filter"), "★ Meine (1)");
  EXPECT_EQ(Rows(), std::vector<std::string>{"Glasgarten"});
  // Changing the profile directly does not redraw the page, so Open follows. The empty list now
  // explains how to wish, not that a search failed.
  game->profile->stageWishes.clear();
  Open();
  EXPECT_EQ(Caption("Discovery stage wish filter"), "★ Meine (0)");
  EXPECT_EQ(FindText(*Find("Keine Treffer"), "Bühne")->GetText(),
            "Du hast dir noch keinen Song für die Bühne gewünscht.\nTippe bei einem Song auf „★ Wünschen“.");
  Shot("discovery-no-wishes.png");
}

TEST_F(DiscoveryTest, AWishCountsPlaysTheCueSyncsAndKeepsThePlace) {
  Search("garten");  // Mondgarten, Glasgarten
  // Scrolls to the end and notes the offset, because the tap on a wish must not send the list back
  // to the top.
  game->shellScroll->SetVerticalNormalizedPosition(0);
  Frame(3);
  const float offset = game->shellScroll->content->AnchoredPosition().y;
  // From here on the recorded requests belong to the wish, so exactly one POST is expected.
  server->ClearRequests();
  const std::string wish = std::string("Stage wish ") + "a1c3e5f7091b2d4f";
  // Cleared so that "confirm" can only have been set by the tap that follows.
  game->celebration->LastCue.clear();
  Tap(*Find(wish));
  Frame(2);
  EXPECT_TRUE(game->profile->StageWished("a1c3e5f7091b2d4f"));
  EXPECT_EQ(Caption(wish), "✓ Gewünscht · ★ 1");
  // The status counts the whole catalogue of 24, not the two search results, and adds the one new
  // wish.
  EXPECT_EQ(Status(), "24 Songs · 1 Community-Wünsche · Antippen für Hörprobe");
  EXPECT_EQ(game->celebration->LastCue, "confirm");
  EXPECT_EQ(game->haptics->LastPattern(), 1);
  EXPECT_NEAR(game->shellScroll->content->AnchoredPosition().y, offset, 1);
  // Waits for the answer as well as the request. The answer rewrites the community counts, so
  // values set by hand below would be overwritten if it were still on its way.
  ASSERT_TRUE(Until([&] { return Requests("POST", "/api/arena/stage-wishes") == 1 && !game->stageWishesSyncing; }));
  EXPECT_EQ(game->communityStageWishes["a1c3e5f7091b2d4f"], 1);
  Shot("discovery-wished.png");
  // Un-wishing a track the community count holds at 0 leaves count and total alone.
  game->communityStageWishes["a1c3e5f7091b2d4f"] = 0;
  // With the track at 0 and the total at 3, taking the wish back must give 0 and 3, not -1 and 2.
  game->communityTotalWishes = 3;
  game->ToggleStageWish("a1c3e5f7091b2d4f");  // checked before the sync's answer rewrites the counts
  EXPECT_FALSE(game->profile->StageWished("a1c3e5f7091b2d4f"));
  EXPECT_EQ(game->communityTotalWishes, 3);
  EXPECT_EQ(game->CommunityWishCount("a1c3e5f7091b2d4f"), 0);
  // An empty id is a valid question and counts 0.
  EXPECT_EQ(game->CommunityWishCount(""), 0);
}

TEST_F(DiscoveryTest, TheGenresPageSortsGenresAndFilters) {
  Tap(*Find("Discovery genre"));
  Frame(2);
  EXPECT_EQ(game->shellPage, "genres");
  const std::vector<std::string> genres = game->DiscoveryGenres();
  ASSERT_FALSE(genres.empty());
  EXPECT_EQ(genres.front(), "Alle Genres");
  // Starts at 2 because entry 0 is the fixed "Alle Genres", which is not part of the sorted order.
  // Each genre must sort strictly before the next, so a duplicate would fail too.
  for (std::size_t i = 2; i < genres.size(); ++i) EXPECT_LT(Collation::Compare(genres[i - 1], genres[i]), 0);
  Shot("discovery-genres.png");
  Tap(*Find("Genre Funk"));
  Frame(2);
  EXPECT_EQ(game->shellPage, "discovery");
  EXPECT_EQ(Caption("Discovery genre"), "Funk  ›");
  for (const std::string& title : Rows()) EXPECT_NE(title, "Mondgarten");
  // Back leads from the filtered page to the collection, not to the genres page that was open
  // before.
  game->BackFromShell();
  EXPECT_EQ(game->shellPage, "collection");
}

TEST_F(DiscoveryTest, CoversLoadOnceAt160AndFaultsKeepThePlaceholder) {
  ASSERT_TRUE(Settle());
  engine::RawImage* first = Cover(game->discovery->tracks.front().title);
  ASSERT_NE(first, nullptr);
  // Looking up a missing id adds an empty entry to the map, so the check that follows is what
  // shows that the cover was loaded.
  auto texture = game->discoveredCovers[game->discovery->tracks.front().id];
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 160);
  EXPECT_EQ(texture->Height(), 160);
  EXPECT_EQ(texture->Format(), engine::TextureFormat::RGB8);
  EXPECT_EQ(first->GetTexture(), texture);
  // White leaves the picture's own colours unchanged; the placeholder's grey tint must be gone.
  EXPECT_EQ(first->GetColor(), (engine::Color{1, 1, 1, 1}));
  // Faults on the last page: each keeps its tint and caches nothing.
  game->discoveredCovers.clear();
  game->discoveryCoverFailedAt.clear();
  const std::string route = std::string("/assets/covers/") + kHarbour + ".jpg";
  // One byte more than 2 MiB (2 · 1024 · 1024 = 2,097,152), so this is the smallest body above
  // that size.
  server::Response big{.status = 200, .body = std::string(2097153, 'x'), .contentType = "image/jpeg"};
  // Each fault is armed by a function, so it is set up just before its own search and cannot
  // affect the case before it.
  struct Fault {
    const char* name;
    std::function<void()> arm;
  } faults[] = {
      {"503", [&] { server->SetFault(route, {.status = 503, .times = 1}); }},
      {"redirect", [&] { server->SetFault(route, {.redirectTo = "/assets/covers/a1c3e5f7091b2d4f.jpg", .times = 1}); }},
      {"2,097,153 bytes", [&] { server->Script(route, big); }},
  };
  for (const Fault& fault : faults) {
    // Emptied before every case, so that no failure noted earlier influences whether the cover is
    // requested again.
    game->discoveryCoverFailedAt.clear();
    fault.arm();
    // Narrows the page to the track whose cover route has the fault.
    Search("Hafen");
    ASSERT_TRUE(Settle()) << fault.name;
    EXPECT_FALSE(game->discoveredCovers.contains(kHarbour)) << fault.name;
    EXPECT_EQ(Cover("Hafenkräne")->GetColor(), (engine::Color{0.4f, 0.45f, 0.45f, 1})) << fault.name;
  }
  // Five rebuilds while the cover is on its way make one request; it lands on the newest row.
  game->discoveryCoverFailedAt.clear();
  server->ClearRequests();
  // The 400 ms delay keeps the first request open while the page is rebuilt five times. Each
  // rebuild has to join the pending load; a load per rebuild would show as five requests.
  server->SetFault(route, {.delayMs = 400, .times = 1});
  for (int i = 0; i < 5; ++i) Open();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Requests("GET", route), 1u);
  // The rows that were shown when the load began have been replaced since, so the picture must be
  // put on the row of the latest build.
  EXPECT_EQ(Cover("Hafenkräne")->GetColor(), (engine::Color{1, 1, 1, 1}));
}

TEST_F(DiscoveryTest, OnlyPlainPathsBelowTheCoversFolderAreRequested) {
  // A path has to start with "assets/covers/", without a slash in front. "..", a backslash, a
  // percent sign, "?" and "#" are each refused, even where the start is right.
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"assets/covers/a1c3e5f7091b2d4f.jpg", true},
      {"", false},
      {"assets/other/a.jpg", false},
      {"assets/covers/../catalog/zelm-6.json", false},
      {"assets/covers/a\\b.jpg", false},
      {"assets/covers/%2e%2e/a.jpg", false},
      {"assets/covers/a.jpg?x=1", false},
      {"assets/covers/a.jpg#x", false},
      {"/assets/covers/a.jpg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TikoGame::DiscoveryCoverAllowed(c.path), c.allowed) << c.path;
  server->ClearRequests();
  // This path would end up in the covers folder again, yet it must not be requested because it
  // contains "..". The second track's path lies outside the folder.
  game->discovery->tracks[0].cover = "assets/covers/../covers/x.jpg";
  game->discovery->tracks[1].cover = "assets/elsewhere/x.jpg";
  // Covers kept from the first build would need no request, so they are dropped before the page is
  // built again.
  game->discoveredCovers.clear();
  Open();
  ASSERT_TRUE(Settle());
  for (const auto& request : server->Requests()) {
    EXPECT_EQ(request.path.find(".."), std::string::npos);
    EXPECT_EQ(request.path.find("elsewhere"), std::string::npos);
  }
}

TEST_F(DiscoveryTest, PlayOpensHomeAndBackWhileSearchingStaysOnThePage) {
  Search("Ketra");
  ASSERT_EQ(Rows().size(), 1u);
  // The button is looked up below the row, since other playable rows use the same name "Spielen".
  Tap(*FindBelow(*Find(Rows().front()), "Spielen"));
  Frame(3);
  EXPECT_EQ(game->shellPage, "home");
  EXPECT_EQ(game->SelectedSong()->id, "ketra-lom");
  Open();
  Tap(*Find("Songs suchen"));
  ASSERT_TRUE(game->discoverySearch->IsFocused());
  // While the search field has focus, back ends the edit and the page stays.
  game->BackFromShell();
  Frame(2);
  EXPECT_EQ(game->shellPage, "discovery");
  game->BackFromShell();  // within the guard after the edit
  EXPECT_EQ(game->shellPage, "discovery");
  // Lets the guard run out, after which the same call leaves for the collection.
  Frame(60);
  game->BackFromShell();
  EXPECT_EQ(game->shellPage, "collection");
}

}  // namespace
}  // namespace tiko::test
