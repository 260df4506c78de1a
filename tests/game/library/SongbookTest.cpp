// The songbook: which lines get rows and how tall they are, the heading, the practised passage and
// the lyric errors as rules; then the real headless game with the null audio device: listening
// from a line, the lit line and map window, tempo and mix, focus refused and lost, leaving the
// page, the song's end, and the download of a song that is not installed.

#include <gtest/gtest.h>

#include "base/Files.h"
#include "core/catalog/SongPackage.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/library/LibraryGame.h"
#include "game/library/TikoPackages.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

// The end is fixed at two seconds after the start, so Phrase("Zwei", 3) runs from 3 to 5.
LyricPhrase Phrase(std::string text, double start, bool adlib = false, bool shown = true) {
  LyricPhrase phrase;
  phrase.text = std::move(text);
  phrase.start = start;
  phrase.ende = start + 2;
  phrase.ist_adlib = adlib;
  phrase.anzeige = shown;
  return phrase;
}

TEST(SongbookRules, RowsSkipAdLibHiddenAndBlankLinesAndKeepTheirIndices) {
  LyricData lyrics;
  lyrics.phrasen = std::vector<LyricPhrase>{Phrase("Eins", 1), Phrase("(oh oh)", 2, true),
                                            Phrase("Zwei", 3), Phrase("versteckt", 4, false, false),
                                            Phrase("  ", 5),   Phrase("Drei", 6)};
  // The result holds indices into phrasen, not row numbers. Of the six phrases, 1 is an ad-lib, 3
  // is hidden and 4 is blank, which leaves 0, 2 and 5.
  EXPECT_EQ(TikoGame::SongbookRows(lyrics), (std::vector<int>{0, 2, 5}));
  // A LyricData without any phrase list gives no rows and does not throw.
  EXPECT_TRUE(TikoGame::SongbookRows(LyricData{}).empty());
}

TEST(SongbookRules, RowHeightsFollowTheLineLengthInUtf16Units) {
  // The heights fit 44 units to a printed line: 44 units need one line, 45 to 88 need two, 100
  // need three. Counting bytes would go wrong in the last case, where "ä" makes the text 45 bytes
  // long but only 44 units.
  struct Case {
    std::string text;
    float height;
  } cases[] = {
      {"kurz", 145},
      {std::string(44, 'a'), 145},
      {std::string(88, 'a'), 174},
      {std::string(100, 'a'), 211},
      {std::string(43, 'a') + "🎵", 174},  // the emoji is two units: 45
      {std::string(44, 'a').replace(0, 1, "ä"), 145},
  };
  for (const Case& c : cases) EXPECT_EQ(TikoGame::SongbookRowHeight(c.text), c.height) << c.text;
}

TEST(SongbookRules, APassageLastsAtLeastFourSecondsAndEndsWithTheSong) {
  // 10 to 12.5 is stretched to four seconds and ends at 14, while 10 to 16 is long enough and
  // stays. 88 to 89 would stretch to 92 but is cut at the song's end, so that passage lasts only
  // two seconds.
  struct Case {
    double start, end, duration, from, until;
  } cases[] = {
      {10, 12.5, 90, 10, 14},
      {10, 16, 90, 10, 16},
      {88, 89, 90, 88, 90},
  };
  for (const Case& c : cases) {
    auto [from, until] = TikoGame::PracticePassage(c.start, c.end, c.duration);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(until, c.until) << c.start << ".." << c.end;
  }
}

class SongbookTest : public LibraryGame {
 protected:
  // Starts in full-song mode, which the "VOLLER SONG" headings and the practice test rely on.
  void SetUp() override {
    BootWithOpenFeedSongs();
    game->profile->arcadeMode = false;
  }
  void Open(const std::string& id) {
    Select(id);
    game->SongbookScreen();
    Frame(2);
  }
  std::string Status() const { return game->bookStatus ? game->bookStatus->GetText() : "<none>"; }
  // Rows and phrases are counted differently because skipped phrases get no row. bookPhrases
  // translates the row number into the index in phrasen, so the row must exist and the book must
  // be open with lyrics loaded.
  const LyricPhrase& PhraseOf(int row) const {
    return (*game->bookLyrics.phrasen)[static_cast<std::size_t>(game->bookPhrases[static_cast<std::size_t>(row)])];
  }
  // A tap only starts loading the audio, so tests wait here before they read the clock.
  bool Audible() {
    return Until([&] { return game->bookAudible; }, 3000);
  }
  // Frames until the heard time passes the second.
  bool Reach(double seconds) {
    return Until([&] { return game->audioClock->AudioNow() >= seconds; }, 3000);
  }
  TikoAudioClock& Clock() const { return *game->audioClock; }
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame(30);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
  // Writes only lyrics.json into the folder of that package revision, overwriting an earlier one.
  // That is enough for reading lyrics, without a full install.
  void WritePackageLyrics(const std::string& revision, const std::string& text) {
    const std::string folder = SongPackage::PackageFolder(app->DataPath(), revision);
    CreateFolders(folder);
    WriteText(JoinPath(folder, "lyrics.json"), text);
  }
};

TEST_F(SongbookTest, LyricErrorsAreToldInGerman) {
  Song ketra = *CatalogSong("ketra-lom");
  EXPECT_EQ(TikoGame::SongbookLyrics(ketra).id, "ketra-lom");
  // Keeps the id, so the lyrics are found, and differs only in the recording they must belong to.
  Song other = ketra;
  other.recordingId = "another-take";
  Song missing;
  missing.id = "nirgends";
  Song packaged;
  packaged.id = "heft-test";
  packaged.recordingId = "take-1";
  packaged.packageRevision = "heft-test-r1";
  // Turns the outcome into text so that success and failure can be compared alike. Only
  // InvalidData is caught; a different exception type would escape and fail the test.
  auto message = [](const Song& song) {
    try {
      TikoGame::SongbookLyrics(song);
      return std::string("<none>");
    } catch (const InvalidData& error) {
      return std::string(error.what());
    }
  };
  EXPECT_EQ(message(other), "Songtext gehört zu einer anderen Aufnahme.");
  EXPECT_EQ(message(missing), "Songtext noch nicht geladen.");
  // This song names a package, but nothing has been written to its folder yet, so it reads the
  // same as a song without lyrics.
  EXPECT_EQ(message(packaged), "Songtext noch nicht geladen.");
  struct Case {
    const char* file;
    const char* shown;
  } cases[] = {
      {R"({"schema":2,"id":"heft-test","recordingId":"take-1","woerter":[],"phrasen":[]})",
       "Songtext ungültig: Invalid lyric data"},
      {R"({"schema":1,"id":"heft-test","recordingId":"take-1","woerter":[],"phrasen":[{"text":"a","woerter":[3]}]})",
       "Songtext ungültig: Invalid lyric word reference"},
      {R"({"schema":1,"id":"heft-test","recordingId":"take-2","woerter":[],"phrasen":[]})",
       "Songtext gehört zu einer anderen Aufnahme."},
      {R"({"schema":1,"id":"heft-test","recordingId":"take-1","woerter":[],"phrasen":[]})", "<none>"},
  };
  for (const Case& c : cases) {
    // The same file is replaced in each round, so the lyrics have to be read from disk again on
    // each call. In the second case the phrase points at word 3 while the word list is empty.
    WritePackageLyrics(packaged.packageRevision, c.file);
    EXPECT_EQ(message(packaged), c.shown) << c.file;
  }
  WritePackageLyrics(packaged.packageRevision, "{");
  // Only the prefix is checked, because the rest is the JSON parser's own wording.
  EXPECT_EQ(message(packaged).rfind("Songtext ungültig: ", 0), 0u);
}

TEST_F(SongbookTest, TheHeadingNamesTheLevelShown) {
  const Song& ketra = *CatalogSong("ketra-lom");
  ASSERT_FALSE(ketra.HasExtreme());
  // Level 3 is asked for, but the song has no extreme charts, so the heading falls back to
  // "SCHWER".
  EXPECT_EQ(game->SongbookHeading(ketra, 3), "PARTITUR · SCHWER · VOLLER SONG");
  EXPECT_EQ(game->SongbookHeading(ketra, 1), "PARTITUR · NORMAL · VOLLER SONG");
  // The page must still find a chart for its map when the chosen difficulty does not exist for
  // this song.
  game->difficulty = 3;
  Open("ketra-lom");
  EXPECT_NE(Find("Song rhythm map"), nullptr);
}

TEST_F(SongbookTest, ListeningFollowsTheLinesAndEndsWithTheSong) {
  Open("ketra-lom");
  ASSERT_EQ(game->shellPage, "songbook");
  ASSERT_GE(game->bookRows.size(), 3u);
  EXPECT_EQ(Caption("Songbook studio monitor"), "STUDIO-MONITOR · VOLLER MIX · 100 % TEMPO");
  // Two quick taps while the audio loads: only the second line plays.
  Tap(*Find("Songtext 0"));
  Frame();
  Tap(*Find("Songtext 1"));
  ASSERT_TRUE(Audible());
  // Playback begins 0.15 seconds ahead of the line so its first word is not clipped. The tolerance
  // covers the time that has passed since the sound became audible.
  EXPECT_NEAR(Clock().AudioNow(), PhraseOf(1).start - 0.15, 0.2);
  EXPECT_TRUE(game->audioFocus->Wanted());
  ASSERT_TRUE(Reach(PhraseOf(1).start + 0.3));
  // The page follows the heard time frame by frame, so it gets a few frames to catch up before the
  // lit row is read.
  Frame(12);
  EXPECT_EQ(game->bookPhrase, 1);
  EXPECT_EQ(game->bookRows[1]->GetColor(), (engine::Color{0.25f, 0.2f, 0.12f, 0.97f}));
  EXPECT_EQ(game->bookRows[0]->GetColor(), game->panelColor);
  EXPECT_EQ(game->bookMap->WindowStart, PhraseOf(1).start);
  EXPECT_EQ(game->bookMap->WindowEnd, PhraseOf(1).ende);
  EXPECT_NEAR(game->bookMap->Position, Clock().AudioNow(), 0.1);
  // The elapsed time keeps moving, so only the part from the total length onward is compared.
  EXPECT_NE(Status().find(" / 1:32 · Tippe eine Zeile oder spiele sie auf der Bühne"), std::string::npos) << Status();
  Shot("songbook-lit.png");
  // Between two lines nothing is lit and the map shows no window.
  ASSERT_TRUE(Reach(PhraseOf(1).ende + 0.3));
  Frame(12);
  EXPECT_EQ(game->bookPhrase, -1);
  EXPECT_EQ(game->bookMap->WindowStart, -1);
  EXPECT_EQ(game->bookMap->WindowEnd, -1);
  // Tempo while audible restarts at the heard time; the mix goes to the clock.
  const double heard = Clock().AudioNow();
  Tap(*Find("Songbook tempo cycle"));
  // The button steps from 100 % to 80 %, and the next tap further down goes to 90 %.
  EXPECT_FLOAT_EQ(game->practiceTempo, 0.8f);
  EXPECT_FLOAT_EQ(Clock().PlaybackRate(), 0.8f);
  EXPECT_NEAR(Clock().AudioNow(), heard, 0.3);
  EXPECT_EQ(Caption("Songbook tempo cycle"), "80 % Tempo ›");
  Tap(*Find("Songbook mix 1"));
  EXPECT_EQ(Clock().MonitorMix(), 1);
  EXPECT_EQ(Caption("Songbook studio monitor"), "STUDIO-MONITOR · DRUMS-FOKUS · 80 % TEMPO");
  // "Hörprobe stoppen" gives the sound back; the tempo then only relabels.
  Tap(*Find("Hörprobe stoppen"));
  EXPECT_FALSE(game->bookAudible);
  EXPECT_FALSE(game->audioFocus->Wanted());
  EXPECT_EQ(Status(), "Textzeile antippen: exakt hineinhören");
  Tap(*Find("Songbook tempo cycle"));
  EXPECT_FLOAT_EQ(game->practiceTempo, 0.9f);
  // Nothing is playing now, so the clock keeps the 0.8 of the last playback although the chosen
  // tempo is already 0.9.
  EXPECT_FLOAT_EQ(Clock().PlaybackRate(), 0.8f);
  EXPECT_EQ(Caption("Songbook tempo cycle"), "90 % Tempo ›");
  // The song's end stops listening.
  game->SeekBook(CatalogSong("ketra-lom")->duration - 0.3);
  ASSERT_TRUE(Audible());
  ASSERT_TRUE(Until([&] { return !game->bookAudible; }, 3000));
  EXPECT_EQ(Status(), "Textzeile antippen: exakt hineinhören");
  EXPECT_FALSE(game->audioFocus->Wanted());
}

TEST_F(SongbookTest, FocusRefusedLostAndLeavingThePageGiveTheSoundBack) {
  Open("ketra-lom");
  // Zero makes the platform refuse the focus request and one makes it grant it. The refusal
  // arrives only once the request is made, so the status is waited for.
  Platform().audioFocus->grant = 0;
  Tap(*Find("Songtext 0"));
  ASSERT_TRUE(Until([&] { return Status() == "Audio wird gerade vom System verwendet."; }, 3000)) << Status();
  EXPECT_FALSE(game->bookAudible);
  Platform().audioFocus->grant = 1;
  Tap(*Find("Songtext 0"));
  ASSERT_TRUE(Audible());
  // Minus one is Android's code for a lasting loss of focus. It is posted rather than called
  // directly, so the book reacts some frames later.
  Platform().audioFocus->PostFromLooper(-1);
  ASSERT_TRUE(Until([&] { return !game->bookAudible; }, 300));
  EXPECT_EQ(Status(), "Hörprobe pausiert · Textzeile zum Weiterhören antippen");
  // The request is given up as well, so listening does not resume by itself and needs a new tap on
  // a line.
  EXPECT_FALSE(game->audioFocus->Wanted());
  EXPECT_EQ(game->shellPage, "songbook");
  // Leaving resets what the book set, after a pause as well.
  Tap(*Find("Songbook mix 2"));
  Tap(*Find("Songbook tempo cycle"));
  Tap(*Find("Songtext 0"));
  ASSERT_TRUE(Audible());
  game->BackFromShell();
  Frame(2);
  EXPECT_EQ(game->shellPage, "song");
  EXPECT_EQ(Clock().MonitorMix(), 0);
  EXPECT_FLOAT_EQ(Clock().PlaybackRate(), 1);
  EXPECT_FALSE(game->audioFocus->Wanted());
  // The book's state goes with its page, so no row of the closed page is kept.
  EXPECT_FALSE(game->bookSong.has_value());
  EXPECT_TRUE(game->bookRows.empty());
}

TEST_F(SongbookTest, AStemThatCannotBeLoadedKeepsThePlayerInTheBook) {
  Open("ketra-lom");
  // Changed after Open, so the page is already built and only the loading started by the tap meets
  // the missing stem.
  game->catalog.songs[static_cast<std::size_t>(game->songIndex)].backing = "Tiko/Songs/kein-stem";
  Tap(*Find("Songtext 0"));
  // Waits for the loading to end rather than for sound, which does not come in this case.
  ASSERT_TRUE(Until([&] { return !game->bookLoading.IsRunning(); }, 3000));
  Frame(2);
  EXPECT_EQ(game->shellPage, "songbook");
  EXPECT_EQ(Status(), "Musik nicht bereit · bitte erneut versuchen.");
  EXPECT_NE(Find("Songtext 0"), nullptr) << "the book's lines stay";
  EXPECT_FALSE(game->bookAudible);
  EXPECT_EQ(Find("Zur Songauswahl"), nullptr) << "no run failure page";
}

TEST_F(SongbookTest, PractisingALineStartsThatPassage) {
  Open("ketra-lom");
  Tap(*Find("Practice lyric 2"));
  Frame(2);
  EXPECT_FALSE(game->profile->arcadeMode);
  // The passage runs from 20.4 to 24.4, exactly the four seconds PracticePassage grants at least.
  EXPECT_EQ(game->practiceFrom, 20.4);
  EXPECT_EQ(game->practiceUntil, 24.4);
  // The start may still be loading after two frames, so either state counts as started.
  EXPECT_TRUE(game->preparing || game->playing);
}

TEST_F(SongbookTest, ASongNotInstalledDownloadsAndShowsItsLyrics) {
  Open("lumo-tares");
  // A precondition: with the song already installed, the page would show its lines and offer no
  // download.
  ASSERT_FALSE(game->SongReady(*CatalogSong("lumo-tares")));
  EXPECT_EQ(Status(), "Lade den Song für sein vollständiges Heft, die Partitur und das genaue Hineinhören.");
  EXPECT_EQ(Find("Songtext 0"), nullptr);
  Shot("songbook-not-installed.png");
  Tap(*Find("Song & Heft laden"));
  Frame();
  // Checked before the wait below, which would otherwise pass at once if the download had never
  // begun.
  EXPECT_TRUE(game->packages->Busy);
  ASSERT_TRUE(Until([&] { return !game->packages->Busy; }));
  Frame(2);
  EXPECT_TRUE(game->SongReady(*CatalogSong("lumo-tares")));
  EXPECT_EQ(game->shellPage, "songbook");
  // The lines appear without another Open, so the page rebuilds itself when the download is done.
  EXPECT_NE(Find("Songtext 0"), nullptr) << Status();
}

TEST_F(SongbookTest, AnErrorShowsItsMessageAndTheWayBack) {
  // A copy under a new id has no lyrics of its own, which brings up the error page while the rest
  // of the song's data stays valid.
  Song broken = *CatalogSong("ketra-lom");
  broken.id = "ketra-lom-kopie";
  broken.title = "Kopie";
  // Open selects by id, so the copy has to be in the catalog first.
  game->catalog.songs.push_back(broken);
  Open("ketra-lom-kopie");
  EXPECT_EQ(Caption("Songbook error"), "Songtext noch nicht geladen.");
  Shot("songbook-error.png");
  Tap(*Find("Songbook back"));
  // The way back leads to the song's own page, as it does from a working book.
  EXPECT_EQ(game->shellPage, "song");
}

}  // namespace
}  // namespace tiko::test
