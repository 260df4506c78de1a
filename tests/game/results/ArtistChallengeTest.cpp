// The artist challenge on the booted game: the mark of the selected level (hard for a song without
// extreme), its caption, the five rows of the artist page and a song whose chart cannot be read.

#include <gtest/gtest.h>

#include "base/Log.h"
#include "core/session/ArtistChallenge.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/library/LibraryGame.h"
#include "game/results/BootedGameTest.h"
#include "game/results/ResultTexts.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Follows the artist mark from plain arithmetic to the running game. The rows are first computed
// from a bare mark, then the booted page shows them for a song without extreme, and finally a
// library game replaces an installed song's revision to force a new mark. ArtistMarkFor is the
// common source: the caption reads its target, and it remembers both a failed chart and a rebuilt
// mark, so asking again neither warns nor builds twice.
TEST(ArtistRows, StudioScoresFollowTheMaximumAndARecordOnTheTargetStaysBelow) {
  ArtistMark mark;
  mark.maximum = 12345;
  mark.target = 11543;
  std::vector<TikoGame::ArtistRow> rows = TikoGame::ArtistRows(mark, 11543);
  ASSERT_EQ(rows.size(), 5u);
  // With a maximum of 12345 the studio rows are 98, 80 and 65 percent of it in whole points:
  // 12098, 9876 and 8024. The record equals the target of 11543 and is listed after the artist.
  std::vector<std::pair<std::string, std::int32_t>> expected{{"Studio · Meister-Referenz", 12098},
                                                             {"OSTRABEL [Artist]", 11543},
                                                             {"DU · Dein Rekord", 11543},
                                                             {"Studio · Sicherer Flow", 9876},
                                                             {"Studio · Einstieg", 8024}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].first) << i;
    EXPECT_EQ(rows[i].score, expected[i].second) << i;
  }
  // With no maximum, target or record all rows come out as 0.
  ArtistMark empty;
  for (const auto& row : TikoGame::ArtistRows(empty, 0)) EXPECT_EQ(row.score, 0);
}

using ArtistChallengePage = test::BootedGameTest;

TEST_F(ArtistChallengePage, ExtremeReadsTheHardMarkAndThePageRanksFiveRows) {
  const Song& song = game->catalog.songs[0];
  ASSERT_FALSE(song.HasExtreme());
  // Level 3 is extreme, which this song lacks, so the mark and the revision below are those of
  // level 2.
  game->difficulty = 3;
  const ArtistMark* mark = game->ArtistMarkFor(song);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->difficulty, "hard");
  EXPECT_EQ(mark->revision, song.Revision(2, game->profile->arcadeMode).value_or(""));
  EXPECT_EQ(game->ArtistCaption(song), "Schlag OSTRABEL · " + results::Grouped(mark->target) + " Pkt.  ›");
  game->ArtistLeaderboard(true);
  Frame(2);
  EXPECT_EQ(game->shellPage, "artist");
  for (int i = 0; i < 5; ++i) {
    engine::Object* row = Find("Artist rank " + std::to_string(i));
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->GetComponentInChildren<engine::Text>()->GetText(), "0" + std::to_string(i + 1));
  }
  // These frames serve the screenshot alone; the checks are already done.
  for (int i = 0; i < 200; ++i) Frame();
  Screenshot("artist-page.png");
}

TEST_F(ArtistChallengePage, AnUnreadableChartGivesNoMarkWarnedOnce) {
  Song broken;
  broken.id = "no-such-song";
  LogCapture log;
  // The caption asks for the mark itself, so together with the direct call below the chart is
  // asked for twice, yet only one warning may appear.
  EXPECT_EQ(game->ArtistCaption(broken), "Künstlerziel wird vorbereitet");
  EXPECT_EQ(game->ArtistMarkFor(broken), nullptr);
  int warnings = 0;
  for (const auto& line : log.Lines()) warnings += line.text.find("Künstlerziel fehlt") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warnings, 1);
}

using InstalledArtistMark = test::LibraryGame;

// An installed chart newer than the built-in marks gives its own mark, built on the first ask and
// kept for the next.
TEST_F(InstalledArtistMark, AnInstalledSongsMarkIsRebuiltOnce) {
  BootWithOpenFeedSongs();
  Select("lumo-tares");
  // A copy, which installing and the later change of revision leave as it is. The new mark must
  // therefore take its revision from the installed entry, not from the song passed in.
  const Song song = game->catalog.songs[static_cast<std::size_t>(game->songIndex)];
  InstallNow(song);
  ASSERT_TRUE(game->SongReady(song));
  ASSERT_NE(game->ArtistMarkFor(song), nullptr);
  EXPECT_TRUE(game->updatedArtistMarks.empty()) << "the built-in mark names the installed chart";
  // Entry 0 is the easy level. Renaming it makes the installed chart differ from the one the
  // built-in mark names, and that difference triggers the rebuild.
  Song& installed = game->installedSongs.at("lumo-tares");
  ASSERT_TRUE(installed.chartRevisions && !installed.chartRevisions->empty());
  (*installed.chartRevisions)[0] = "lumo-tares-easy-r9";
  const ArtistMark* mark = game->ArtistMarkFor(song);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(game->updatedArtistMarks.size(), 1u);
  EXPECT_EQ(mark->song, "lumo-tares");
  EXPECT_EQ(mark->mode, "arcade");
  EXPECT_EQ(mark->difficulty, "easy");
  EXPECT_EQ(mark->revision, "lumo-tares-easy-r9");
  EXPECT_GT(mark->maximum, 0);
  EXPECT_EQ(mark->target, ArtistChallenge::Target(mark->maximum, 0));
  // Compares addresses: a second mark with equal values would fail here.
  EXPECT_EQ(game->ArtistMarkFor(song), mark) << "asked again, the kept mark answers";
  EXPECT_EQ(game->updatedArtistMarks.size(), 1u);
}

}  // namespace
}  // namespace tiko
