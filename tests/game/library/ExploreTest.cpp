// The explore page on a real game and profile: the shelves' candidates and reasons, the preferred
// genre, the goal captions, the crown compass, the start of a goal and the guided first practice.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "base/NumberFormat.h"
#include "core/session/ScoreChase.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "game/ui/TikoSongMap.h"
#include "profile/ArtistMark.h"

namespace tiko::test {
namespace {

// Checks which songs the explore page offers, which goal or reason it names for them and what
// starting one does. Most tests plant records in a real game's profile, sometimes over a small
// made-up catalog, and read the captions or candidates back. Tests that replace the whole catalog
// also clear the score keys, and tables that vary records empty them at the top of each pass,
// because a leftover would change the next row. A few tests go further and build pages or start
// real runs.
Song Made(const std::string& id, const std::string& genre, int chapter) {
  Song song;
  song.id = id;
  song.title = "Titel " + id;
  song.genreId = genre;
  song.chapter = chapter;
  song.duration = 125;
  return song;
}

class ExploreTest : public LibraryGame {
 protected:
  // Empties the profile's records, favourites and played songs, so that a test sees only what it
  // plants. Drawing is made rare until a picture is wanted.
  void SetUp() override {
    Boot();
    game->profile->records.clear();
    game->profile->favourites.clear();
    game->profile->playedSongs.clear();
    app->SetRenderFrameInterval(1000000);
  }
  // A record of a song's key with a score and a medal.
  void Record(const std::string& key, int score, int medal, double accuracy = 60) {
    // The record is appended without replacing one of the same key. The default accuracy of 60
    // lies between the 50 % that opens the full song and the 75 % that opens Normal, as the goal
    // captions put it.
    TikoRecord record;
    record.key = key;
    record.score = score;
    record.medal = medal;
    record.best_accuracy = accuracy;
    game->profile->records.push_back(record);
  }
  void Synthetic() {
    // One pop, two rock and one jazz song, all in chapter 1, so that rock can win by number and
    // the other genres can tie. The score keys are cleared after the swap, since they belonged to
    // the previous catalog.
    game->catalog.songs = {Made("ketra-lom", "pop", 1), Made("vind-rost", "rock", 1), Made("samo-tirel-eng", "rock", 1),
                           Made("nakvedo", "jazz", 1)};
    game->profile->openedSongs.clear();
    game->ClearScoreKeys();
  }
  std::vector<std::string> Ids(std::int32_t shelf) {
    std::vector<std::string> ids;
    for (const ExploreCandidate& c : game->ExploreCandidates(shelf)) ids.push_back(c.Id);
    return ids;
  }
  // Every text of the crown compass on a fresh explore page, joined by "|".
  std::string CompassTexts() {
    // The page is built again on each call, so the texts reflect the profile and catalog as they
    // are now. Hidden texts are included, and a missing compass returns a marker that shows up in
    // the failure message.
    game->ExploreScreen();
    Frame(2);
    engine::Object* compass = Find("Explore crown compass");
    if (compass == nullptr) return "<no compass>";
    std::string texts;
    for (auto* text : compass->GetComponentsInChildren<engine::Text>(true)) texts += text->GetText() + "|";
    return texts;
  }
  // Draws each of the thirty frames before the picture is taken, then goes back to rare drawing.
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame(30);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
};

// The built-in "ketra-lom" easy arcade chart and its artist mark share a revision.
TEST_F(ExploreTest, GoldShelfListsSilverRecordsOfTheMarkedRevisionWithin85Percent) {
  const ArtistMark* mark = TikoGame::ExploreMark("ketra-lom", 0, true);
  ASSERT_NE(mark, nullptr);
  ASSERT_GT(mark->maximum, 0);
  std::string key = game->ScoreKey("ketra-lom", 0, true);
  // The table relies on this: if the chart and its mark had different revisions, the row at 86 %
  // would be hidden as well.
  ASSERT_EQ(TikoGame::KeyRevision(key), mark->revision);
  int gold = ScoreChase::Threshold(mark->maximum, 3);
  struct Case {
    const char* name;
    std::string key;
    double percent;
    int medal;
    // Each hidden row breaks one condition: 84.9 is under the 85 % limit, "other" is not the
    // marked revision, and medal 3 is gold already.
    bool listed;
  } cases[] = {{"86 % at the marked revision", key, 86, 2, true},
               {"84.9 % stays hidden", key, 84.9, 2, false},
               {"another revision is hidden", "ketra-lom:easy:other:score-5", 90, 2, false},
               {"a gold record is skipped", key, 96, 3, false}};
  for (const Case& c : cases) {
    game->profile->records.clear();
    // The cast drops the fraction. With a maximum of 1000, 86 % gives 860 and 84.9 % gives 849,
    // still below the limit of 850.
    auto score = static_cast<int>(mark->maximum * c.percent / 100);
    Record(c.key, score, c.medal);
    // ExploreCandidates gets the shelf as an argument, but ExploreReason reads it from the game,
    // so both have to name the gold shelf.
    game->exploreShelf = 2;
    std::vector<ExploreCandidate> shelf = game->ExploreCandidates(2);
    auto found =
        std::find_if(shelf.begin(), shelf.end(), [](const ExploreCandidate& e) { return e.Id == "ketra-lom"; });
    // Has to stop the test on a mismatch, because found is dereferenced below and would be the end
    // of the list.
    ASSERT_EQ(found != shelf.end(), c.listed) << c.name;
    if (!c.listed) continue;
    EXPECT_EQ(found->PointsToGold, gold - score) << c.name;
    EXPECT_TRUE(found->Arcade);
    EXPECT_EQ(game->ExploreReason(*found),
              NumberFormat::German().Format(gold - score, "#,0") + " Punkte bis Gold · aktuelle Partitur");
  }
}

TEST_F(ExploreTest, PreferredGenreCountsFavouritesAndChapterBestsFirstRiseWins) {
  Synthetic();
  struct Case {
    const char* name;
    std::vector<std::string> favourites;
    std::vector<std::string> played;
    // With a favourite worth 3 and a best worth 1, jazz at 3 beats rock at 2, and two rock bests
    // beat one pop best. At 1 to 1 pop stays ahead, because a later genre needs a strictly higher
    // count to take over.
    std::string genre;
  } cases[] = {{"nothing liked", {}, {}, ""},
               {"a favourite weighs 3", {"nakvedo"}, {"vind-rost", "samo-tirel-eng"}, "jazz"},
               {"two rock bests beat one pop best", {}, {"ketra-lom", "vind-rost", "samo-tirel-eng"}, "rock"},
               {"a tie keeps the first to rise", {}, {"ketra-lom", "nakvedo"}, "pop"}};
  for (const Case& c : cases) {
    game->profile->records.clear();
    game->profile->favourites = c.favourites;
    // An accuracy of 40 is below the 50 % that opens the full song, and the best still counts
    // towards the genre.
    for (const std::string& id : c.played) Best(id, 0, 40);
    EXPECT_EQ(game->PreferredGenre(), c.genre) << c.name;
  }
}

TEST_F(ExploreTest, EveryReasonLine) {
  // One candidate serves all rows. Its 95 seconds read as 1:35, level 1 as Normal, and 12345 gets
  // a German thousands point; the points stay set throughout but appear only on the gold shelf.
  ExploreCandidate c;
  c.Ready = true;
  c.Level = 1;
  c.Seconds = 95;
  c.PointsToGold = 12345;
  struct Case {
    const char* name;
    int shelf;
    bool ready, favourite, played;
    // The rows also fix the order of the reasons: a song that is not ready says so even when it is
    // a played favourite, and a favourite is named as such before having been played matters.
    std::string reason;
  } cases[] = {{"not ready", 0, false, true, true, "Einmal herunterladen · danach auch offline"},
               {"new to you", 1, true, false, false, "Noch kein Auftritt · entdecke diesen Song"},
               {"short", 3, true, false, false, "Arcade · 1:35 Minuten für deinen Flow"},
               {"gold", 2, true, false, true, "12.345 Punkte bis Gold · aktuelle Partitur"},
               {"favourite", 0, true, true, true, "Dein Favorit · Normal ist freigespielt"},
               {"played", 0, true, false, true, "Dein nächster Schritt · Normal ist offen"},
               {"otherwise", 0, true, false, false, "Ein neuer Song für dich · Normal"}};
  for (const Case& row : cases) {
    game->exploreShelf = row.shelf;
    c.Ready = row.ready;
    c.Favourite = row.favourite;
    c.Played = row.played;
    EXPECT_EQ(game->ExploreReason(c), row.reason) << row.name;
  }
}

TEST_F(ExploreTest, GoalCaptionsFollowTheNextGoal) {
  Synthetic();
  const Song& song = game->catalog.songs[0];
  // Difficulty and mode are set before the key is made, because GoalRecordKey is given only the
  // song and has to take the rest from the game.
  game->difficulty = 0;
  game->profile->arcadeMode = true;
  std::string key = game->GoalRecordKey(song);
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> bests;  // difficulty, accuracy
    int medal;
    bool encore;
    // The rows climb the ladder: 60 on easy passes the 50 % goal but not 75, so Normal is next; 80
    // passes 75, so Hard is next. With 90 on both levels everything is open and the medal decides:
    // 3 leads to diamond, 4 to beating one's own record.
    std::string caption;
  } cases[] = {{"no full song yet", {}, 0, false, "Arcade mit 50 % schaffen · den ganzen Song öffnen"},
               {"normal next", {{0, 60}}, 0, false, "75 % auf Leicht erreichen · Normal öffnen"},
               {"hard next", {{0, 80}}, 0, false, "85 % auf Normal erreichen · Schwer öffnen"},
               {"encore first run", {}, 0, true, "Encore-Master · deine erste Bestmarke"},
               {"diamond next", {{0, 90}, {1, 90}}, 3, false, "Ziel: Diamant · 99 % der Maximalpunkte · fehlerfrei"},
               {"record next", {{0, 90}, {1, 90}}, 4, false, "Diamant geschafft · deine Bestmarke wartet"}};
  for (const Case& c : cases) {
    game->profile->records.clear();
    game->encoreActive = c.encore;
    for (auto [level, accuracy] : c.bests) Best(song.id, level, accuracy);
    // The medal goes on the key of the chosen difficulty and mode, apart from the bests that open
    // levels.
    if (c.medal > 0) Record(key, 1000, c.medal, 90);
    EXPECT_EQ(game->FocusDetail(song), c.caption) << c.name;
  }
  game->encoreActive = false;
}

TEST_F(ExploreTest, GoldCaptionNeedsAMarkOfTheRecordsRevision) {
  const Song* song = CatalogSong("ketra-lom");
  ASSERT_NE(song, nullptr);
  const ArtistMark* mark = TikoGame::ExploreMark("ketra-lom", 0, true);
  ASSERT_NE(mark, nullptr);
  game->difficulty = 0;
  game->profile->arcadeMode = true;
  // Integer division rounds down, and the expected distance to gold is worked out from this same
  // score, so the two agree to the point.
  int score = mark->maximum * 86 / 100;
  Record(game->GoalRecordKey(*song), score, 2, 86);
  Best(song->id, 1, 90);  // Schwer open: gold is the next goal
  int points = ScoreChase::Threshold(mark->maximum, 3) - score;
  EXPECT_EQ(game->FocusDetail(*song),
            NumberFormat::German().Format(points, "#,0") + " Punkte bis Gold · aktuelle Partitur");
}

TEST_F(ExploreTest, CrownCompassPrefersTheHighestFractionTiesToTheLowerChapter) {
  game->catalog.songs = {Made("ketra-lom", "pop", 1), Made("vind-rost", "rock", 1), Made("samo-tirel-eng", "rock", 1),
                         Made("nakvedo", "jazz", 1)};
  game->ClearScoreKeys();
  struct Case {
    const char* name;
    // The target is the first song in catalog order without gold: once "ketra-lom" has it,
    // "vind-rost" is next. When all four have it the chapter is still named, but no song.
    std::vector<std::string> mastered;
    int chapter;
    std::string song;
  } cases[] = {{"none mastered: the first open chapter", {}, 1, "ketra-lom"},
               {"one of four", {"ketra-lom"}, 1, "vind-rost"},
               {"all mastered", {"ketra-lom", "vind-rost", "samo-tirel-eng", "nakvedo"}, 1, ""}};
  for (const Case& c : cases) {
    game->profile->records.clear();
    for (const std::string& id : c.mastered) Record(id + ":easy:r1:score-5", 1000, 3, 96);
    // Filled in by the call as a catalog index. It starts at -1, which stands for no song and is
    // turned into an empty id below before it could be used as an index.
    std::int32_t song = -1;
    EXPECT_EQ(game->BestCrownTargetChapter(song), c.chapter) << c.name;
    EXPECT_EQ(song < 0 ? "" : game->catalog.songs[static_cast<std::size_t>(song)].id, c.song) << c.name;
  }
}

TEST_F(ExploreTest, AllCrownsNamesTheCatalogCountAndTheLockedVariant) {
  game->catalog.songs = {Made("ketra-lom", "pop", 1), Made("vind-rost", "rock", 1)};
  game->ClearScoreKeys();
  // Medal 3 counts as gold, so both songs of this two-song catalog are crowned.
  for (const char* id : {"ketra-lom", "vind-rost"}) Record(std::string(id) + ":easy:r1:score-5", 1000, 3, 96);
  game->exploreShelf = 0;
  std::string texts = CompassTexts();
  EXPECT_NE(texts.find("Du hast alle 2 Songs auf Gold+"), std::string::npos) << texts;
  Song locked = Made("zwei-a", "pop", 2);
  // A level far out of reach for this profile keeps the new chapter closed. The compass then has
  // nothing open left to aim at and announces the locked chapter.
  locked.unlockLevel = 99;
  game->catalog.songs.push_back(locked);
  texts = CompassTexts();
  EXPECT_NE(texts.find("NÄCHSTES KAPITEL NOCH GESPERRT"), std::string::npos) << texts;
}

TEST_F(ExploreTest, PlayResultFocusPlaysThePrerequisite) {
  struct Case {
    PlayerGoalKind goal;
    // A goal is reached by playing the level before it: Normal is opened on easy (0) and Hard on
    // Normal (1). The full song keeps the current level, except that 3 drops to 2.
    int current, difficulty;
  } cases[] = {{PlayerGoalKind::FullSong, 0, 0},
               {PlayerGoalKind::FullSong, 2, 2},
               {PlayerGoalKind::FullSong, 3, 2},
               {PlayerGoalKind::Normal, 2, 0},
               {PlayerGoalKind::Hard, 0, 1}};
  // Every level open, so the start keeps the level asked for.
  for (int level : {0, 1}) Best("ketra-lom", level, 90);
  for (const Case& c : cases) {
    Select("ketra-lom");
    game->difficulty = c.current;
    // Switched off first, so the later check shows that the full-song goal turns arcade on by
    // itself.
    game->profile->arcadeMode = false;
    game->PlayResultFocus(static_cast<std::int32_t>(c.goal));
    EXPECT_EQ(game->difficulty, c.difficulty) << static_cast<int>(c.goal) << " from " << c.current;
    if (c.goal == PlayerGoalKind::FullSong) {
      EXPECT_TRUE(game->profile->arcadeMode);
    }
    // Each row starts a run, which has to end before the next row selects a song and a level.
    game->StopGameplay();
    Frame(2);
  }
}

TEST_F(ExploreTest, FirstPracticeIsAGuidedEasyArcadeRunOfKetraLom) {
  // These values are the opposite of what the guided run should set, so each check below proves a
  // change and not a default.
  game->profile->tutorialSeen = false;
  game->profile->arcadeMode = false;
  game->difficulty = 2;
  game->StartFirstPractice();
  ASSERT_TRUE(Until([&] { return game->playing; }, 6000));
  EXPECT_TRUE(game->introRun);
  EXPECT_TRUE(game->practice);
  EXPECT_EQ(game->SelectedSong()->id, "ketra-lom");
  EXPECT_EQ(game->difficulty, 0);
  EXPECT_TRUE(game->profile->arcadeMode);
  EXPECT_TRUE(game->profile->tutorialSeen);
  // Waits for pending profile writes; without it the search below could read the folder before the
  // new value is on disk.
  TikoProfile::FinishSaves();
  bool saved = false;
  // Searches each JSON file below the folder, so the test does not depend on a file name. The
  // pattern allows spaces around the colon, and up to 1 << 24 bytes (16 MiB) are read per file.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      saved |= std::regex_search(ReadText(entry.path().string(), 1 << 24), std::regex("\"tutorialSeen\"\\s*:\\s*true"));
  EXPECT_TRUE(saved);
}

TEST_F(ExploreTest, ShelvesEmptyGoldAndCompassScreens) {
  game->profile->openedSongs = {};
  game->exploreShelf = 0;
  game->OpenExplore();
  EXPECT_EQ(game->shellPage, "explore");
  EXPECT_NE(Find("Explore ketra-lom"), nullptr);
  EXPECT_NE(Find("Explore crown compass"), nullptr);
  EXPECT_NE(Find("Explore collection link"), nullptr);
  // Each row carries the song's waveform strip, bracketing the arcade cut it plays.
  for (const ExploreCandidate& c : game->ExploreCandidates(0)) {
    engine::Object* strip = Find("Explore waveform " + c.Id);
    ASSERT_NE(strip, nullptr) << c.Id;
    EXPECT_EQ(strip->Parent(), Find("Explore " + c.Id));
    const TikoSongMap& map = *strip->GetComponent<TikoSongMap>();
    const Song& song = game->catalog.songs[static_cast<std::size_t>(c.Index)];
    EXPECT_EQ(map.Density.size(), song.waveform.size()) << c.Id;
    // A window is drawn only for an arcade candidate whose song has a cut. A cut starting at 30
    // and lasting 60 seconds is bracketed from 30 to 90; otherwise both ends are -1.
    bool cut = c.Arcade && song.arcadeDuration > 0;
    EXPECT_DOUBLE_EQ(map.WindowStart, cut ? song.arcadeStart : -1) << c.Id;
    EXPECT_DOUBLE_EQ(map.WindowEnd, cut ? song.arcadeStart + song.arcadeDuration : -1) << c.Id;
  }
  Shot("explore-shelves.png");
  // SetUp removed the records, so there is no silver one to list and the gold shelf shows its
  // empty state.
  game->exploreShelf = 2;
  game->ExploreScreen();
  EXPECT_NE(Find("Explore empty"), nullptr);
  Shot("explore-empty-gold.png");
  game->CloseExplore();
  EXPECT_EQ(game->shellPage, "home");
}

TEST_F(ExploreTest, AMovedSongIsNotStartedAndThePageRebuilds) {
  game->exploreShelf = 0;
  game->ExploreScreen();
  ExploreCandidate moved = game->ExploreCandidates(0).front();
  // The index still points to a real song, but the id no longer matches it. The start has to
  // compare the two and refuse, or the player would get a different song from the one tapped.
  moved.Id = "nicht-da";
  game->StartExplore(moved);
  EXPECT_EQ(game->shellPage, "explore");
  EXPECT_FALSE(game->preparing);
}

TEST_F(ExploreTest, InvitationNamesTheSelectedSongsGoalAndOpensExplore) {
  Select("ketra-lom");
  engine::RectTransform* page = game->Shell("Test", "test", false);
  game->BuildPlayInvitation(*game->FixedPanel("Invitation", *page, {0, 0, 0, 0}, 0.1f, 0.4f, 0.8f, 0.1f));
  EXPECT_EQ(game->homeWish->GetText(), "Dein nächster Auftritt");
  // Building the invitation leaves a general title; the goal and the song's name come only with
  // this refresh.
  game->RefreshPlayInvitation();
  EXPECT_EQ(game->homeWish->GetText(), "Dein Ziel · Voller Song");
  EXPECT_EQ(game->homeWishHint->GetText(), CatalogSong("ketra-lom")->title + " · Empfehlungen entdecken  ›");
  // Set to another page first, so the last check proves that the tap overwrites the origin.
  game->exploreOrigin = "collection";
  engine::Object* invitation = Find("Home next performance");
  ASSERT_NE(invitation, nullptr);
  // Raises the click directly, so the result does not depend on where the invitation lies on the
  // screen.
  invitation->GetComponent<engine::Button>()->onClick.Raise();
  EXPECT_EQ(game->shellPage, "explore");
  EXPECT_EQ(game->exploreOrigin, "home");
}

TEST_F(ExploreTest, StatusLineShowsTheDownloadMessageThenTheExplanation) {
  game->exploreShelf = 3;
  game->ExploreScreen();
  EXPECT_EQ(game->exploreStatus->GetText(), "Kurze Arcade-Auftritte · direkt losspielen");
  // A download message takes the line for as long as it is not empty; once cleared, the shelf's
  // explanation returns. Both changes show only after UpdateAccessButtons.
  game->downloadMessage = "Download läuft";
  game->UpdateAccessButtons();
  EXPECT_EQ(game->exploreStatus->GetText(), "Download läuft");
  game->downloadMessage.clear();
  game->UpdateAccessButtons();
  EXPECT_EQ(game->exploreStatus->GetText(), game->exploreExplanation);
}

TEST_F(ExploreTest, CompassScreen) {
  game->catalog.songs = {Made("ketra-lom", "pop", 1), Made("vind-rost", "rock", 1), Made("samo-tirel-eng", "rock", 1)};
  game->ClearScoreKeys();
  // One gold among three songs gives "1 / 3" and leaves 3 - 1 = 2 to go. The gold shelf is chosen
  // to show that the compass appears there as well.
  Record("ketra-lom:easy:r1:score-5", 1000, 3, 96);
  game->exploreShelf = 2;
  std::string texts = CompassTexts();
  EXPECT_NE(texts.find("1 / 3 auf Gold+ · noch 2 bis +"), std::string::npos) << texts;
  Shot("explore-compass.png");
}

}  // namespace
}  // namespace tiko::test
