// The doors a player takes on the real headless game lead to the finished pages: the home links,
// the daily board's way to the gig lobby, every way of choosing a song ending in the same state,
// starts that cannot go ahead, the hero after a start request, the arena tab's back and the cover
// flights between lists.

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "game/library/TikoCoverLink.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

class DoorsTest : public LibraryGame {
 protected:
  void SetUp() override {
    BootWithOpenFeedSongs();
    game->profile->tutorialSeen = true;
    game->profile->statsConsent = 2;  // answered: the consent question stays away from the doors
    Frame(70);                        // past the boot screen's fade
    Home("ketra-lom");
  }
  void Home(const std::string& id) {
    Select(id);
    game->MainMenu();
    Frame(2);
  }
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame(40);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
  std::string HeroGoal() const { return game->heroGoal != nullptr ? game->heroGoal->GetText() : "<no hero>"; }
  // What a selection leaves behind, for comparing two ways of choosing one song.
  struct Choice {
    std::int32_t index;
    double from, until;
    bool arcade;
    std::string download, goal, page;
    bool operator==(const Choice&) const = default;
    friend void PrintTo(const Choice& c, std::ostream* out) {
      *out << "song " << c.index << ", window " << c.from << ".." << c.until << (c.arcade ? ", arcade" : ", full")
           << ", download '" << c.download << "', goal '" << c.goal << "', page " << c.page;
    }
  };
  Choice Chosen() const {
    return {game->songIndex,       game->practiceFrom, game->practiceUntil, game->profile->arcadeMode,
            game->downloadMessage, HeroGoal(),         game->shellPage};
  }
  // The state a home selection of the song gives, after a practice window and a download message
  // were left by an earlier choice.
  Choice HomeChoiceOf(const std::string& id) {
    Home("ketra-lom");
    Dirty();
    game->SelectHomeSong(game->CatalogIndexOf(id));
    Frame(2);
    return Chosen();
  }
  void Dirty() {
    game->practiceFrom = 10;
    game->practiceUntil = 20;
    game->downloadMessage = "Download unterbrochen";
  }
  // The song of the collection's first bound card.
  std::string ShownCard() {
    game->ForgetListPlace("collection");
    game->Collection();
    Frame(2);
    // The topmost card whose middle lies in the list's view.
    auto& view = *engine::RectTransform::Of(game->shellScroll->Owner());
    float low = view.LocalToWorld(view.GetRect().Min()).y, high = view.LocalToWorld(view.GetRect().Max()).y;
    std::string shown = "<no card>";
    float top = low;
    for (const auto& [song, row] : game->collectionRows) {
      float y = Centre(row->Owner()).y;
      if (y > top && y < high) top = y, shown = song;
    }
    return shown;
  }
  engine::RawImage* CardCover(const std::string& id) {
    engine::Object* row = Find("Collection song " + id);
    if (row == nullptr) return nullptr;
    return game->pooledCards[engine::RectTransform::Of(*row)].Art;
  }
  engine::Object* Flight() const { return FindBelow(game->canvas->Owner(), "Songcover connected transition"); }
};

TEST_F(DoorsTest, TheHomeLinksOpenHelpAndStudioAndTheDailyBoardOpensTheGigLobby) {
  Tap(*Find("Home help"));
  ASSERT_EQ(game->shellPage, "help");
  EXPECT_NE(Find("Zwei Daumen"), nullptr) << "the help page's own first row";
  Shot("help-from-home.png");
  PressEscape();
  EXPECT_EQ(game->shellPage, "home");

  Tap(*Find("Home studio"));
  ASSERT_EQ(game->shellPage, "backstage");
  EXPECT_EQ(game->backstageOrigin, "home");
  EXPECT_NE(Find("Studio saving goal"), nullptr) << "the studio's own controls";
  Shot("studio-from-home.png");
  PressEscape();
  EXPECT_EQ(game->shellPage, "home");

  game->PlayerLeaderboard(false, true);
  Frame(2);
  ASSERT_EQ(game->shellPage, "leaderboard");
  Tap(*Find("Zur Tages-Setlist"));
  ASSERT_EQ(game->shellPage, "gig-lobby");
  EXPECT_NE(Find("Start daily gig"), nullptr) << "the lobby's own start button";
  EXPECT_EQ(game->lobbySongs.size(), 3u);
  Shot("gig-lobby-from-board.png");
}

TEST_F(DoorsTest, EveryWayOfChoosingASongLeavesWhatAHomeSelectionLeaves) {
  // The song gate's goal button: the goal song, as a home selection of it gives.
  Select("isko-varn");
  const Song gated = *CatalogSong("isko-varn");
  const std::string goal = game->catalog.songs[static_cast<std::size_t>(game->ChapterGoalIndex(gated))].id;
  const Choice goalAtHome = HomeChoiceOf(goal);
  Select("isko-varn");
  game->SongGate(gated);
  Frame(2);
  Dirty();
  Tap(*Find("Select chapter goal song"));
  EXPECT_EQ(Chosen(), goalAtHome);
  EXPECT_EQ(game->profile->selectedSong, goal);

  // A collection card: the card's song.
  const std::string shown = ShownCard();
  const Choice cardAtHome = HomeChoiceOf(shown);
  game->Collection();
  Frame(2);
  Dirty();
  engine::Object* card = Find("Collection select song " + shown);
  ASSERT_NE(card, nullptr);
  Tap(*card);
  Choice fromCard = Chosen();
  EXPECT_EQ(game->songOrigin, "collection");
  fromCard.page = cardAtHome.page;  // the way back to the collection is the only difference
  EXPECT_EQ(fromCard.index, cardAtHome.index);
  EXPECT_EQ(fromCard, cardAtHome);

  // The storage page's "Laden & spielen": a start of that song, which first downloads it. The
  // server holds a file back, so the start is still waiting for its download when it is checked.
  HeldAnswer drums(*server, std::string(kSongsAddress) + "fenra-mol-r1/drums.ogg");
  game->StorageScreen();
  Frame(2);
  Dirty();
  engine::Object* row = Find("Fenra Mol");
  ASSERT_NE(row, nullptr);
  engine::Object* load = FindBelow(*row, "Laden & spielen");
  ASSERT_NE(load, nullptr);
  game->shellScroll->SetVerticalNormalizedPosition(0);
  Frame(2);
  Tap(*load);
  EXPECT_EQ(game->songIndex, game->CatalogIndexOf("fenra-mol"));
  EXPECT_EQ(game->practiceFrom, -1);
  EXPECT_EQ(game->practiceUntil, -1);
  EXPECT_EQ(game->downloadMessage, "");
  EXPECT_TRUE(game->launchPending);
  EXPECT_EQ(game->launchId, std::optional<std::string>("fenra-mol"));
  game->CancelPendingLaunch();
}

TEST_F(DoorsTest, AStartThatCannotGoAheadShowsTheGateOrThePackagePage) {
  struct Case {
    const char* song;
    bool practicePage;
    const char* page;
    const char* element;
  } cases[] = {
      {"isko-varn", false, "songgate", "Gate lock badge"},
      {"fenra-mol", false, "package", "Zurück zur Sammlung"},
      {"isko-varn", true, "songgate", "Gate lock badge"},
      {"fenra-mol", true, "package", "Zurück zur Sammlung"},
  };
  for (const Case& c : cases) {
    Home(c.song);
    if (c.practicePage)
      game->PracticeScreen();
    else
      game->StartRoutine(game->Begin(false, false));
    Frame(2);
    EXPECT_EQ(game->shellPage, c.page) << c.song << (c.practicePage ? " from practice" : " from Begin");
    EXPECT_NE(Find(c.element), nullptr) << c.page;
    EXPECT_FALSE(game->preparing);
  }
}

TEST_F(DoorsTest, AStartRequestShowsTheCutAndLevelItSettledOnInTheHero) {
  Home("fenra-mol");
  game->profile->arcadeMode = false;
  game->difficulty = 2;
  game->RefreshHero();
  const std::string before = Caption("Home play setup");
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(game->launchPending);
  EXPECT_TRUE(game->profile->arcadeMode);
  EXPECT_EQ(game->difficulty, 0);
  const std::string after = Caption("Home play setup");
  EXPECT_NE(after, before);
  EXPECT_EQ(after.rfind("Arcade · Leicht", 0), 0u) << after;
  game->CancelPendingLaunch();
}

TEST_F(DoorsTest, BackOnTheArenaTabLeadsHomeInsteadOfAnEmptyPage) {
  Tap(*FindBelow(game->canvas->Owner(), "Live-Arena"));
  ASSERT_EQ(game->shellPage, "arena");
  ASSERT_TRUE(game->ArenaOpen());
  EXPECT_NE(FindBelow(game->canvas->Owner(), "Live-Arena content"), nullptr);
  PressEscape();
  EXPECT_FALSE(game->ArenaOpen());
  EXPECT_EQ(game->shellPage, "home");
  EXPECT_NE(Find("Hero play"), nullptr);
}

TEST_F(DoorsTest, AListCoverFliesOntoItsCardAndARebindCancelsTheFlight) {
  const std::string shown = ShownCard();
  Select(shown);
  game->Collection();
  Frame(2);
  engine::RawImage* cover = CardCover(shown);
  ASSERT_NE(cover, nullptr);
  // The queued cover is photographed; the list's completion flies it onto the visible card.
  game->QueueListCover(cover);
  ASSERT_NE(game->coverSnapshot, nullptr);
  EXPECT_EQ(game->coverSnapshotSong, std::optional<std::string>(shown));
  EXPECT_TRUE(game->queuedListCover);
  game->CompleteListCover();
  ASSERT_TRUE(game->coverLink);
  EXPECT_EQ(game->coverLink->Target(), cover);
  EXPECT_EQ(game->coverSnapshot, nullptr) << "the snapshot now belongs to the flight";
  EXPECT_FLOAT_EQ(cover->GetColor().a, 0) << "hidden while the snapshot flies";
  ASSERT_TRUE(RunUntil([&] { return !game->coverLink; }, 240));
  EXPECT_FLOAT_EQ(cover->GetColor().a, 1) << "landed and shown again";
  EXPECT_EQ(Flight(), nullptr);

  // A rebind of the card to another song while the snapshot flies ends the flight at once.
  game->QueueListCover(cover);
  game->CompleteListCover();
  ASSERT_TRUE(game->coverLink);
  Frame(2);
  const std::string other = shown == "ketra-lom" ? "lumo-tares" : "ketra-lom";
  game->BindCollectionCard(*engine::RectTransform::Of(*Find("Collection song " + shown)), game->CatalogIndexOf(other));
  EXPECT_FALSE(game->coverLink);
  EXPECT_FLOAT_EQ(cover->GetColor().a, 1);

  // A card tap queues its cover; home shows the album display, so no flight starts and the
  // snapshot is let go.
  Tap(*Find("Collection select song " + ShownCard()));
  ASSERT_EQ(game->shellPage, "home");
  EXPECT_FALSE(game->coverLink);
  EXPECT_EQ(game->coverSnapshot, nullptr);
  EXPECT_FALSE(game->queuedListCover);
}

TEST_F(DoorsTest, AListCoverWithReducedEffectsOrOutOfSightFliesNothing) {
  const std::string shown = ShownCard();
  engine::RawImage* cover = CardCover(shown);
  ASSERT_NE(cover, nullptr);
  game->profile->reducedEffects = true;
  game->QueueListCover(cover);
  EXPECT_EQ(game->coverSnapshot, nullptr);
  EXPECT_FALSE(game->queuedListCover);
  game->profile->reducedEffects = false;
  // The selected song has no card in view: the photograph is dropped.
  game->QueueListCover(cover);
  Select("isko-varn");
  game->songListCovers.erase("isko-varn");
  game->CompleteListCover();
  EXPECT_FALSE(game->coverLink);
  EXPECT_EQ(game->coverSnapshot, nullptr);
}

}  // namespace
}  // namespace tiko::test
