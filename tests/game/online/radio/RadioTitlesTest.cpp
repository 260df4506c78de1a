// Which catalog song and which cover the radio's title names: the title key without quotes and
// extra blanks, the artist prefix in either dash and any case, a catalog title standing as whole
// words inside a longer title, a song id as title, the bound charted song and the last playable
// song when no title is given, and the cover's web id from the status path, the catalog or the
// discovery list.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/online/radio/RadioPagesFixture.h"

namespace tiko {
namespace {

// Quotes are removed without leaving a blank, then runs of white space shrink to one and the ends
// are trimmed. That is why a title of only quotes and blanks gives an empty key. The no-break
// space and the em space count as white space too.
TEST(RadioTitleKey, DropsEveryQuoteAndFoldsWhiteSpaceKeepingLetterCase) {
  const struct {
    std::string title, key;
  } cases[] = {
      {"Vind Rost", "Vind Rost"},
      {"„Vind Rost“", "Vind Rost"},
      {"«Ketra Lom»", "Ketra Lom"},
      {"‚Ode‘ an ’s \"Meer\"", "Ode an s Meer"},
      {"Rock 'n' Roll", "Rock n Roll"},
      {"  Samo \t  Tirel\nEng  ", "Samo Tirel Eng"},
      {"\u00A0Nakvedo\u2003", "Nakvedo"},
      {"vInD rOsT", "vInD rOsT"},
      {"", ""},
      {" “ ” ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TikoGame::RadioTitleKey(c.title), c.key) << c.title;
}

// A match needs a word border on both sides: "Ode" sits in the middle of "Melodie", and "Hafen"
// runs on into "kräne", so neither counts. Letter case is ignored, umlauts included. An empty part
// is never found; otherwise a song without a title would match every text.
TEST(RadioTitleWords, ACatalogTitleCountsInsideAnotherOnlyAsWholeWords) {
  const struct {
    std::string text, part;
    bool found;
  } cases[] = {
      {"Nakvedo (feat. Mirel)", "Nakvedo", true},
      {"Live: Vind Rost", "vind rost", true},
      {"Melodie", "Ode", false},
      {"Ode an die Nacht", "ode", true},
      {"Kaneo Fellhorn", "Kaneo Fell", false},
      {"Über Öl", "öl", true},
      {"Hafenkräne", "Hafen", false},
      {"Vind Rost", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TikoGame::ContainsWholeWords(c.text, c.part), c.found) << c.text;
}

// The lookups run on the booted game's own catalog, with one song added whose short title also
// occurs inside other words.
class RadioTitlesTest : public test::RadioPagesFixture {
 protected:
  void SetUp() override {
    Boot();
    // "Ode" is the probe for the whole-word rule: it must be found in "Ode an die Nacht" but not
    // in "Melodie". It is appended at the end, so the indices of the other songs stay as they
    // were.
    Song ode;
    ode.id = "ode-test";
    ode.title = "Ode";
    game->catalog.songs.push_back(ode);
  }
  std::string Found(const std::optional<std::string>& title) const {
    return IdAt(game->FindRadioPlayableSongIndex(title));
  }
  std::int32_t IndexOf(const std::string& id) const { return game->CatalogIndexOf(id); }
};

TEST_F(RadioTitlesTest, ATitleFindsItsSongByKeyByIdAndAsWholeWords) {
  const struct {
    std::string title, song;
  } cases[] = {
      {"OSTRABEL - vind rost", "vind-rost"},
      {"ostrabel – „Ketra Lom“", "ketra-lom"},
      {"OSTRABEL -  Samo   Tirel  Eng ", "samo-tirel-eng"},
      {"Nakvedo (feat. Mirel Dana)", "nakvedo"},
      {"ORLEN-VASE", "orlen-vase"},
      {"Ode an die Nacht", "ode-test"},
  };
  // No case expects this song, so a lookup that wrongly fell back to the last playable one would
  // show up as "treso-kalm" instead of passing.
  game->radioLastPlayableIndex = IndexOf("treso-kalm");
  for (const auto& c : cases) EXPECT_EQ(Found(c.title), c.song) << c.title;
}

TEST_F(RadioTitlesTest, ATitleThatNamesNothingGivesNoSongAndDoesNotFallBack) {
  // The fallback song is valid here, yet the answer must be -1: a title that was given but not
  // recognised never stands for the song before it.
  game->radioLastPlayableIndex = IndexOf("treso-kalm");
  for (const char* title : {"Melodie", "Kaneo Fellhorn", "OSTRABEL - Unbekannt"})
    EXPECT_EQ(game->FindRadioPlayableSongIndex(std::string(title)), -1) << title;
}

// The bound song wins over everything else. The last title seen is used only when the title is
// absent: an empty string skips it and goes on to the last playable song, although "Pelta Zun" is
// set in that case.
TEST_F(RadioTitlesTest, WithoutATitleTheBoundSongThenTheRadiosTitleThenTheLastPlayableOne) {
  const std::int32_t last = IndexOf("treso-kalm");
  struct Case {
    const char* name;
    std::optional<std::string> title;
    const char* bound;
    std::string lastTitle;
    std::int32_t lastIndex;
    std::string song;
  } cases[] = {
      {"bound charted song", std::nullopt, "mirel-dana", "OSTRABEL - Vind Rost", last, "mirel-dana"},
      {"bound, empty title", std::string(), "mirel-dana", "", last, "mirel-dana"},
      {"last title seen", std::nullopt, nullptr, "OSTRABEL - Pelta Zun", last, "pelta-zun"},
      {"last playable", std::nullopt, nullptr, "", last, "treso-kalm"},
      {"empty title, last playable", std::string(), nullptr, "OSTRABEL - Pelta Zun", last, "treso-kalm"},
      {"last index out of range", std::nullopt, nullptr, "", 999, "<none -1>"},
  };
  for (const Case& c : cases) {
    // The cue lives in the game across cases, so without the reset the song bound by the first two
    // would answer the later ones as well.
    game->radioLyricCue.reset();
    if (c.bound != nullptr) {
      game->radioLyricCue.emplace();
      game->radioLyricCue->Song.id = c.bound;
    }
    game->radioLastTitle = c.lastTitle;
    game->radioLastPlayableIndex = c.lastIndex;
    EXPECT_EQ(Found(c.title), c.song) << c.name;
  }
}

// A usable status path comes first: the first case returns the path's id although the title is a
// catalog song with another one. Prefix and extension may be in any case, but the id itself must
// be lower case. A path that is refused falls through to the title, looked up in the catalog and
// then in the discovery list, where the whole-word rule holds too.
TEST_F(RadioTitlesTest, TheCoverWebIdComesFromThePathTheCatalogOrTheDiscoveryList) {
  const struct {
    const char* name;
    std::string title, cover, webId;
  } cases[] = {
      {"status path", "OSTRABEL - Vind Rost", "assets/covers/a1c3e5f7091b2d4f.jpg", "a1c3e5f7091b2d4f"},
      {"path in capitals", "", "ASSETS/COVERS/a1c3e5f7091b2d4f.JPG", "a1c3e5f7091b2d4f"},
      {"unsafe path, catalog song", "OSTRABEL - Vind Rost", "assets/covers/../../x.jpg", "b68aa9a0c6e84b0d"},
      {"upper-case id, catalog song", "Ketra Lom", "assets/covers/A1C3E5F7091B2D4F.jpg", "2a37310c4db8f5ca"},
      {"discovery title", "OSTRABEL – Mondgarten", "", "a1c3e5f7091b2d4f"},
      {"discovery title as words", "Kupferregen (Live)", "", "b2d4f6a8193c5e7a"},
      {"discovery, not inside a word", "Kupferregenbogen", "", ""},
      {"nothing known", "OSTRABEL - Unbekannt", "", ""},
      {"no title, no path", "", "", ""},
  };
  // With no last playable song, the cases without a usable title can't borrow that song's cover.
  game->radioLastPlayableIndex = -1;
  for (const auto& c : cases) EXPECT_EQ(game->ResolveRadioCoverWebId(c.title, c.cover), c.webId) << c.name;
}

}  // namespace
}  // namespace tiko
