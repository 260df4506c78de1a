// The collection page on the real headless game: the count line and empty states of every
// filter, search typed through the event system (umlauts, case, blanks, cancelled edits), the
// pooled cards and their rebinding, the chapter and genre pickers and the way to the home page.

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "game/ui/TikoVirtualCollection.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

// The tests open the collection page, change its filter, chapter, genre and query, and compare the
// labels and cards that result. Open has to run first, because the helpers read the started game.
// Tests set the four filter fields on the game directly, tap a control or type; a direct change
// shows on the page after Collection rebuilds it and a few frames have run. Rendering is almost
// switched off between screenshots, so the frames mainly advance input and layout. Checks of the
// bare filter rules skip the page and read FilterCollection.
class CollectionTest : public LibraryGame {
 protected:
  // An empty override keeps the base fixture's set-up from running, so each test starts the game
  // itself through Open.
  void SetUp() override {}  // the collection needs no server: the built-in catalog serves
  // The huge render interval makes the frames of a test skip drawing; Shot lowers it for a
  // picture. Waiting for booted comes before Collection, since the page is built from the loaded
  // game.
  void Open() {
    Start();
    app->SetRenderFrameInterval(1000000);
    ASSERT_TRUE(Until([&] { return game->booted; }));
    game->Collection();
    Frame(3);
  }
  // How far the list content has moved up (0: at the top).
  float ListOffset() const { return engine::RectTransform::Of(game->virtualCollection->Owner())->AnchoredPosition().y; }
  // A missing card or line gives a text such as "<no Collection song plain Song title>" instead of
  // a null access, so the failed comparison names what was not found.
  std::string Line(const std::string& card, const std::string& line) const {
    engine::Object* row = Find(card);
    engine::Object* text = row != nullptr ? FindBelow(*row, line) : nullptr;
    return text != nullptr ? text->GetComponent<engine::Text>()->GetText() : "<no " + card + " " + line + ">";
  }
  std::string Count() const { return game->collectionCount->GetText(); }
  // The label may keep an old text while it is hidden, so the text counts when the label is active
  // in the hierarchy; otherwise the result is "", which the cases with songs expect.
  std::string Empty() const {
    return game->collectionEmpty->Owner().ActiveInHierarchy() ? game->collectionEmpty->GetText() : "";
  }
  // Counts the entries of the list, not the card objects: with 12 songs this is 12 although fewer
  // cards exist, as the scrolling test shows.
  int Cards() const { return static_cast<int>(game->virtualCollection->Items.size()); }
  // Writes all four fields, so an argument left out clears what an earlier call set.
  // Filter("Favoriten") therefore also drops chapter, genre and query.
  void Filter(const std::string& key, int chapter = 0, const std::string& genre = "", const std::string& query = "") {
    game->collectionFilter = key;
    game->collectionChapter = chapter;
    game->collectionGenre = genre;
    game->collectionQuery = query;
    game->Collection();
    Frame(2);
  }
  // Typed text goes to the field that has focus, so this must come before Type.
  void Focus() {
    Tap(*Find("Song search"));
    ASSERT_TRUE(game->collectionSearch->IsFocused());
  }
  // Sends one event per byte. Pass ASCII here: an umlaut takes two bytes in UTF-8 and would be
  // split over two events.
  void Type(const std::string& text) {
    for (char c : text) engine::EventSystem::Current()->TextInput(std::string(1, c));
    Frame(2);
  }
  // The release is stamped 0.02 s after the press, which makes it a short tap of the key. Several
  // frames follow so that both events are handled before the caller checks the result.
  void Press(engine::Key key) {
    double now = engine::Time::RealTime();
    app->Script().Add({.kind = engine::InputKind::KeyDown, .key = key, .timestamp = now});
    app->Script().Add({.kind = engine::InputKind::KeyUp, .key = key, .timestamp = now + 0.02});
    Frame(4);
  }
  // Draws every frame for 30 frames, so the picture shows a settled page, then restores the sparse
  // interval that Open chose.
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame(30);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
  // Sets just the fields that the filter cases tell songs apart by; everything else, the artist
  // included, keeps its default.
  Song Listed(std::string id, std::string title, std::string genre, int chapter) {
    Song song;
    song.id = std::move(id);
    song.title = std::move(title);
    song.genre = std::move(genre);
    song.chapter = chapter;
    return song;
  }
  // FilterCollection returns indexes into the catalog. Turning them into ids keeps their order, so
  // the comparison checks the order as well as the selection.
  std::vector<std::string> Passing() {
    std::vector<std::string> ids;
    for (std::int32_t index : game->FilterCollection()) ids.push_back(game->catalog.songs[index].id);
    return ids;
  }
};

TEST_F(CollectionTest, EveryFilterCountsAndExplainsAnEmptyList) {
  Open();
  EXPECT_EQ(game->shellPage, "collection");
  // The first number counts the songs that pass, the second the whole catalog; the active filter's
  // label follows.
  EXPECT_EQ(Count(), "12 von 12 Songs · Alle");
  Shot("collection.png");
  struct Case {
    const char* filter;
    int chapter;
    const char* genre;
    const char* query;
    const char* count;
    const char* empty;
  };
  // The key "Offen" appears as "Gold offen", and chapter 2 as "Kapitel 02". An empty favourites
  // list explains the heart when there is no query, but with "ketra" it suggests changing the
  // search. "dance" finds the same two songs as "Dance" and is shown as given, and a query of
  // three blanks filters nothing.
  const Case cases[] = {
      {"Offen", 0, "", "", "3 von 12 Songs · Gold offen", ""},
      {"Bereit", 0, "", "", "3 von 12 Songs · Bereit", ""},
      {"Favoriten", 0, "", "", "0 von 12 Songs · Favoriten",
       "Deine Lieblingssongs warten hier.\nMarkiere einen Song mit dem Herz."},
      {"Favoriten", 0, "", "ketra", "0 von 12 Songs · Favoriten",
       "Kein passender Song.\nÄndere die Suche oder den Filter."},
      {"Alle", 2, "", "", "4 von 12 Songs · Alle · Kapitel 02", ""},
      {"Alle", 0, "Dance", "", "2 von 12 Songs · Alle · Dance", ""},
      {"Alle", 0, "dance", "", "2 von 12 Songs · Alle · dance", ""},
      {"Alle", 0, "", "   ", "12 von 12 Songs · Alle", ""},
  };
  for (const Case& c : cases) {
    Filter(c.filter, c.chapter, c.genre, c.query);
    EXPECT_EQ(Count(), c.count) << c.filter << " " << c.genre << " " << c.query;
    EXPECT_EQ(Empty(), c.empty) << c.filter << " " << c.query;
  }
  Filter("Favoriten");
  Shot("collection-favourites-empty.png");
}

TEST_F(CollectionTest, GoldOpenSaysSoWhenEveryOpenSongHasGold) {
  Open();
  // Gold on every song, so whatever is open has it.
  for (const Song& song : game->catalog.songs) {
    TikoRecord record;
    // The key starts with the song's id, for example "ketra-lom:easy:r1:score-5", which ties the
    // record to that song.
    record.key = song.id + ":easy:r1:score-5";
    record.best_accuracy = 100;
    record.medal = 3;
    game->profile->records.push_back(record);
  }
  // The list is worked out again on this rebuild, so the records have to be in the profile before
  // it. The count drops from 3 to 0, and the message is neither the one for favourites nor the one
  // for a search without a match.
  Filter("Offen");
  EXPECT_EQ(Count(), "0 von 12 Songs · Gold offen");
  EXPECT_EQ(Empty(), "Alle freigespielten Songs hier\nhaben bereits Gold oder Diamant!");
}

TEST_F(CollectionTest, TypingSearchesAndACancelledEditKeepsTheTypedQuery) {
  Open();
  Focus();
  // Upper case must still find "Ketra Lom", while the query keeps the spelling that was typed.
  Type("KETRA");
  EXPECT_EQ(game->collectionQuery, "KETRA");
  EXPECT_EQ(Cards(), 1);
  EXPECT_EQ(Count(), "1 von 12 Songs · Alle");
  EXPECT_LE(ListOffset(), 0.5f);
  Shot("collection-search.png");
  // One Backspace for each of the five letters of "KETRA". The field keeps its focus, so the next
  // text can be typed without another tap.
  for (int i = 0; i < 5; ++i) Press(engine::Key::Backspace);
  EXPECT_EQ(game->collectionQuery, "");
  EXPECT_EQ(Cards(), 12);

  Type("vind");
  ASSERT_EQ(Cards(), 1);
  // Escape must end the edit and go no further: the page stays, and both the field's text and the
  // query keep "vind". Losing either one would leave the list and the search field showing
  // different things.
  PressEscape();
  Frame(10);
  EXPECT_EQ(game->shellPage, "collection");
  EXPECT_FALSE(game->collectionSearch->IsFocused());
  EXPECT_EQ(game->collectionSearch->GetText(), "vind");
  EXPECT_EQ(game->collectionQuery, "vind");
  EXPECT_EQ(Cards(), 1);
  EXPECT_NE(Find("Collection song vind-rost"), nullptr);
  EXPECT_TRUE(Find("Song search")->ActiveInHierarchy());
}

TEST_F(CollectionTest, TheClearButtonEmptiesTheSearch) {
  Open();
  // Setting the query needs a rebuild before the list shrinks to one card. The button then has to
  // clear two copies, the query and the text in the field, which are checked separately.
  game->collectionQuery = "ketra";
  game->Collection();
  Frame(2);
  ASSERT_EQ(Cards(), 1);
  Tap(*Find("Clear song search"));
  EXPECT_EQ(game->collectionQuery, "");
  EXPECT_EQ(game->collectionSearch->GetText(), "");
  EXPECT_EQ(Cards(), 12);
}

TEST_F(CollectionTest, FilterRulesFoldAccentsAndMergeGenresByCase) {
  Open();
  // Four songs replace the catalog so that each rule has a song to prove it: an umlaut, an empty
  // genre, chapter 0, and one genre in two spellings.
  game->catalog.songs = {Listed("maedchen", "Mädchen", "Pop", 2), Listed("plain", "Ohne Stil", "", 0),
                         Listed("first", "Eins", "rock", 1), Listed("second", "Zwei", "Rock", 3)};
  struct Case {
    const char* query;
    const char* genre;
    int chapter;
    std::vector<std::string> ids;
  };
  // "madchen" finds "Mädchen" because accents and case are folded, and "pop" finds the same song
  // through its genre. "Weitere Musik" stands for songs without a genre. Chapter 1 lists "plain"
  // as well as "first", so a song with chapter 0 passes a chapter filter too.
  const std::vector<Case> cases = {
      {"madchen", "", 0, {"maedchen"}},     {"MÄDCHEN", "", 0, {"maedchen"}},
      {"pop", "", 0, {"maedchen"}},         {"  ", "", 0, {"maedchen", "plain", "first", "second"}},
      {"", "Weitere Musik", 0, {"plain"}},  {"", "", 1, {"plain", "first"}},
      {"", "Rock", 0, {"first", "second"}}, {"", "rock", 0, {"first", "second"}},
  };
  // No rebuild is needed here, since Passing asks the filter directly with the fields just set.
  for (const Case& c : cases) {
    game->collectionQuery = c.query;
    game->collectionGenre = c.genre;
    game->collectionChapter = c.chapter;
    EXPECT_EQ(Passing(), c.ids) << "'" << c.query << "' " << c.genre << " " << c.chapter;
  }
  // The last case left "rock" as the genre, so the fields are reset before pages are built from
  // them.
  game->collectionQuery.clear();
  game->collectionGenre.clear();
  game->collectionChapter = 0;
  game->CollectionGenres();
  Frame(2);
  // "rock" and "Rock" share one entry with 2 songs. It carries the spelling of the earlier song,
  // so no entry named "Rock" may exist.
  EXPECT_EQ(Caption("rock"), "rock");
  EXPECT_EQ(Find("Rock"), nullptr);
  auto texts = Find("rock")->GetComponentsInChildren<engine::Text>(true);
  EXPECT_EQ(texts.back()->GetText(), "2 Songs");
  EXPECT_NE(Find("Weitere Musik"), nullptr);
  game->collectionChapter = 0;
  game->Collection();
  Frame(2);
  EXPECT_EQ(Line("Collection song plain", "Song title"), "Ohne Stil");
  // The song was built without an artist, so one of the card's texts has to show the name expected
  // below. All texts are searched, whichever label holds it.
  auto plain = Find("Collection song plain")->GetComponentsInChildren<engine::Text>(true);
  bool artistShown = false;
  for (auto* text : plain) artistShown = artistShown || text->GetText() == "OSTRABEL";
  EXPECT_TRUE(artistShown);
}

TEST_F(CollectionTest, CardsShowLockAndGoalAndLoseTheLockOnRebind) {
  Open();
  EXPECT_EQ(Line("Collection song ketra-lom", "Song title"), "Ketra Lom");
  engine::Object* ketra = Find("Collection song ketra-lom");
  ASSERT_NE(ketra, nullptr);
  EXPECT_EQ(FindBelow(*ketra, "Song personal record")->GetComponent<engine::Text>()->GetText(), "Noch kein Auftritt");
  EXPECT_EQ(FindBelow(*ketra, "Song next goal")->GetComponent<engine::Text>()->GetText(), "Vollen Song freispielen");
  // Reads the badge's own switch, so the result does not depend on whether its parents are
  // visible.
  EXPECT_FALSE(FindBelow(*ketra, "Card lock badge")->ActiveSelf());

  engine::Object* orlen = Find("Collection song orlen-vase");
  ASSERT_NE(orlen, nullptr);
  EXPECT_EQ(FindBelow(*orlen, "Song personal record")->GetComponent<engine::Text>()->GetText(),
            "Gesperrt · Noch nicht freigespielt");
  EXPECT_EQ(FindBelow(*orlen, "Song next goal")->GetComponent<engine::Text>()->GetText(), "Freischaltung ansehen");
  EXPECT_TRUE(FindBelow(*orlen, "Card lock badge")->ActiveSelf());

  // The same pooled card now shows an open song: badge and dim tint go.
  game->profile->openedSongs.push_back("orlen-vase");
  // The card's transform is the key into pooledCards, so the same reference serves for binding and
  // for finding its artwork afterwards.
  auto& row = *engine::RectTransform::Of(*orlen);
  // Binds this one card directly, which proves that binding itself undoes the locked look; a
  // rebuilt page might hide leftovers by using another card.
  game->BindCollectionCard(row, game->CatalogIndexOf("orlen-vase"));
  EXPECT_FALSE(FindBelow(*orlen, "Card lock badge")->ActiveSelf());
  EXPECT_EQ(game->pooledCards[&row].Art->GetColor().r, 1.0f);
  // The cover registered for the song must be the artwork of the card that now shows it.
  EXPECT_EQ(game->songListCovers.at("orlen-vase"), game->pooledCards[&row].Art);
}

TEST_F(CollectionTest, ScrollingRebindsPooledCardsAndKeepsTheirRows) {
  Open();
  const int pool = game->virtualCollection->PoolCount();
  // Fewer cards than songs means that cards must be reused, without which the rest of this test
  // would prove nothing.
  EXPECT_LT(pool, 12);
  EXPECT_EQ(static_cast<int>(game->pooledCards.size()), pool);
  // Position 0 is the bottom of the list, where "ostra-vel" gets a card.
  game->shellScroll->SetVerticalNormalizedPosition(0);
  Frame(3);
  EXPECT_NE(Find("Collection song ostra-vel"), nullptr);
  EXPECT_EQ(game->virtualCollection->PoolCount(), pool);
  // One row per pooled card: a row left over from a song that scrolled away would make this larger
  // than the pool.
  EXPECT_EQ(game->collectionRows.size(), static_cast<std::size_t>(pool));
  Shot("collection-bottom.png");
}

TEST_F(CollectionTest, ACardOpensHomeAndBackRestoresThePlace) {
  Open();
  game->shellScroll->SetVerticalNormalizedPosition(0);
  Frame(3);
  engine::Object* card = Find("Collection song ostra-vel");
  ASSERT_NE(card, nullptr);
  // Calls the selection directly with no cover. The page is at the bottom at this point, which is
  // the place that the return must restore.
  game->SelectClaritySong(game->CatalogIndexOf("ostra-vel"), nullptr);
  Frame(3);
  EXPECT_EQ(game->shellPage, "home");
  EXPECT_EQ(game->songOrigin, "collection");
  EXPECT_EQ(Caption("Home return to origin"), "‹ Zur Sammlung");
  game->ReturnToSongOrigin();
  Frame(3);
  EXPECT_EQ(game->shellPage, "collection");
  // Any clear distance from the top shows that the place was restored; the exact offset depends on
  // the layout.
  EXPECT_GT(ListOffset(), 100);
  // A filter choice starts at the top.
  game->CollectionFilterScreen();
  Frame(2);
  Shot("collection-filters.png");
  Tap(*Find("Collection filter choice Alle"));
  EXPECT_EQ(game->shellPage, "collection");
  EXPECT_LE(ListOffset(), 0.5f);
}

TEST_F(CollectionTest, TheFilterPageChoosesAndResets) {
  Open();
  game->CollectionFilterScreen();
  Frame(2);
  EXPECT_EQ(game->shellPage, "collection-filters");
  // The tick marks the filter that is active when the page is built.
  EXPECT_EQ(Caption("Collection filter choice Alle"), "✓ Alle Songs\nDen gesamten Spielkatalog zeigen.");
  Tap(*Find("Collection filter choice Offen"));
  EXPECT_EQ(game->collectionFilter, "Offen");
  EXPECT_EQ(Count(), "3 von 12 Songs · Gold offen");
  // Sets three more restrictions by hand so that the reset has something to undo besides the
  // filter. The page must also show them, chapter 3 as "Kapitel 03".
  game->collectionGenre = "Dance";
  game->collectionChapter = 3;
  game->collectionQuery = "x";
  game->CollectionFilterScreen();
  Frame(2);
  EXPECT_EQ(Caption("Collection genre filter"), "Genre wählen  ›\nDance");
  EXPECT_EQ(Caption("Collection chapter filter"), "Kapitel wählen  ›\nKapitel 03");
  Tap(*Find("Reset collection filters"));
  EXPECT_EQ(Count(), "12 von 12 Songs · Alle");
  EXPECT_EQ(game->collectionQuery, "");
}

TEST_F(CollectionTest, ThePickersListChaptersAndGenres) {
  Open();
  game->CollectionChapters();
  Frame(2);
  EXPECT_EQ(game->shellPage, "collection-chapters");
  EXPECT_EQ(Caption("Alle Kapitel"), "Alle 6 Kapitel");
  // No chapter is chosen yet, so the entry for all chapters is the gold one.
  EXPECT_EQ(Find("Alle Kapitel")->GetComponentInChildren<engine::Text>()->GetColor(), game->gold);
  EXPECT_EQ(Find("Alle Kapitel")->GetComponentsInChildren<engine::Text>().back()->GetText(),
            "12 Songs im Karriere-Katalog");
  auto chapter4 = Find("Collection chapter 4")->GetComponentsInChildren<engine::Text>();
  // rfind with position 0 tests for a prefix: the counts are fixed, the goal text after them is
  // left open. Chapter 4 has no songs and is still listed, with 0/0.
  EXPECT_EQ(chapter4.back()->GetText().rfind("0 Songs · 0/0 Gold+ · Ziel: ", 0), 0u) << chapter4.back()->GetText();
  Shot("collection-chapters.png");
  Tap(*Find("Collection chapter 2"));
  EXPECT_EQ(Count(), "4 von 12 Songs · Alle · Kapitel 02");

  // The tap above left chapter 2 selected; without this reset the count for "Dance" would be
  // limited to that chapter.
  game->collectionChapter = 0;
  game->CollectionGenres();
  Frame(2);
  std::vector<std::string> genres;
  // Collects the names that are found, so a size of 9 means that every one of them has an entry.
  for (const char* genre : {"Ballade", "Dance", "Electro", "Funk", "Indie-Rock", "Pop", "Rock", "Soul", "Synthpop"})
    if (Find(genre) != nullptr) genres.push_back(genre);
  EXPECT_EQ(genres.size(), 9u);
  Shot("collection-genres.png");
  Tap(*Find("Dance"));
  EXPECT_EQ(Count(), "2 von 12 Songs · Alle · Dance");
}

TEST_F(CollectionTest, SelectSongWithoutTheFullSongSwitchesToArcade) {
  Open();
  // Arcade is switched off first, so finding it on afterwards must come from the selection.
  game->profile->arcadeMode = false;
  game->SelectSong(game->CatalogIndexOf("ketra-lom"));
  Frame(2);
  EXPECT_TRUE(game->profile->arcadeMode);
  EXPECT_EQ(game->shellPage, "home");
  EXPECT_EQ(game->profile->selectedSong, "ketra-lom");
}

}  // namespace
}  // namespace tiko::test
