/*
 * Checks the fixed tables behind the shop and the stage looks: styles, colours, themes, listening
 * rooms, weekly offers and chapter rules. The tests mostly call static lookups with literal keys,
 * levels or UTC moments, so they do not depend on today's date. Table sizes and first or last
 * entries are pinned because order carries meaning, above all in the offer list, where the weekly
 * offer is picked by position. Adding or moving an entry therefore means updating several tests
 * together.
 */
#include <gtest/gtest.h>

#include "base/Time.h"
#include "profile/BackstageStyles.h"
#include "profile/ProfileTestData.h"
#include "profile/ShopOffers.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoListeningRooms.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

// Hour and minute default to midnight, which is the moment when a new offer week starts if the day
// is a Monday.
DateTime Utc(int year, int month, int day, int hour = 0, int minute = 0) {
  return DateTime::FromParts(year, month, day, hour, minute, 0, DateTimeKind::Utc);
}

TEST(BackstageStyles, TableShape) {
  const auto& all = BackstageStyles::All();
  ASSERT_EQ(all.size(), 21u);
  EXPECT_EQ(all.front().Key(), "note:classic");
  EXPECT_EQ(all.back().Key(), "finish:diamond");
  const BackstageItem* pad = BackstageStyles::Find("pad:gold");
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->Swipe, pad->Tap);
  EXPECT_EQ(pad->Hold, pad->Tap);
  EXPECT_FLOAT_EQ(pad->Metallic, 0.88f);
  EXPECT_EQ(pad->Cost, 90);
  const BackstageItem* classic = BackstageStyles::Find("note:classic");
  // Channels are compared as n / 255.0f, the same division the colour must have gone through,
  // since Rgba equality leaves no tolerance.
  EXPECT_EQ(classic->Tap, (Rgba{240 / 255.0f, 219 / 255.0f, 170 / 255.0f, 1}));
  EXPECT_EQ(BackstageStyles::Find("finish:ember")->Style, 0);
  EXPECT_EQ(BackstageStyles::Find("note:prism")->Name, "OSTRABEL Prisma (Signature)");
}

// Find needs the exact group:id key, and a key it cannot find is not free either, as hit:none
// shows. Get is more lenient: an unknown id gives a stock item of the group, here pad:studio, and
// only an unknown group gives null.
TEST(BackstageStyles, LookupsOfKeysThatNameNothing) {
  EXPECT_FALSE(BackstageStyles::Find("note"));
  EXPECT_FALSE(BackstageStyles::Find("note:classicx"));
  EXPECT_FALSE(BackstageStyles::Find("notes:classic"));
  EXPECT_TRUE(BackstageStyles::Free("hit:breath"));
  EXPECT_FALSE(BackstageStyles::Free("hit:wave"));
  EXPECT_FALSE(BackstageStyles::Free("hit:none"));
  EXPECT_EQ(BackstageStyles::Get("pad", "missing")->Key(), "pad:studio");
  EXPECT_EQ(BackstageStyles::Get("pad", "neon")->Key(), "pad:neon");
  EXPECT_FALSE(BackstageStyles::Get("hat", "classic"));
}

// The steps build on one profile, so their order matters. The stage tone shows first, an equipped
// ice note skin overrides it, and a violet finish overrides the skin. A finish id that does not
// exist falls back to finish:vinyl and not to the note skin that is still equipped.
TEST(BackstageStyles, AccentOfTheCurrentLook) {
  TikoProfile profile("/nowhere");
  EXPECT_EQ(BackstageStyles::Accent(profile), *Rgba::ParseHtml("#E9BA73")) << "tone of the amber stage";
  profile.stageTheme = "night";
  EXPECT_EQ(BackstageStyles::Accent(profile), *Rgba::ParseHtml("#66B9EE"));
  profile.equippedNoteSkin = "ice";
  EXPECT_EQ(BackstageStyles::Accent(profile), BackstageStyles::Find("note:ice")->Accent);
  profile.equippedFinish = "violet";
  EXPECT_EQ(BackstageStyles::Accent(profile), BackstageStyles::Find("finish:violet")->Accent);
  profile.equippedFinish = "gone";
  EXPECT_EQ(BackstageStyles::Accent(profile), BackstageStyles::Find("finish:vinyl")->Accent);
}

TEST(Rgba, HtmlColours) {
  EXPECT_EQ(Rgba::ParseHtml("#FF8000"), (Rgba{1, 128 / 255.0f, 0, 1}));
  // In the short form each digit is doubled, so 8 becomes 0x88 = 136, not 128.
  EXPECT_EQ(Rgba::ParseHtml("#f80"), (Rgba{1, 136 / 255.0f, 0, 1}));
  EXPECT_EQ(Rgba::ParseHtml("#00000080"), (Rgba{0, 0, 0, 128 / 255.0f}));
  EXPECT_FALSE(Rgba::ParseHtml("FF8000"));
  EXPECT_FALSE(Rgba::ParseHtml("#FF80G0"));
  // Only 3, 4, 6 or 8 digits are read here; five fail, as does a missing # or an empty text.
  EXPECT_FALSE(Rgba::ParseHtml("#FF80F"));
  EXPECT_EQ(Rgba::ParseHtml("#F808"), (Rgba{1, 136 / 255.0f, 0, 136 / 255.0f}));
  EXPECT_FALSE(Rgba::ParseHtml(""));
}

TEST(TikoStageThemes, FindFallsBackToBossThemesThenAmber) {
  ASSERT_EQ(TikoStageThemes::All().size(), 11u);
  EXPECT_EQ(TikoStageThemes::Find("solar").Name, "Solar-Flare");
  const StageTheme& boss = TikoStageThemes::Find("boss-korrafen");
  EXPECT_EQ(boss.Name, "Korrafen-Glut");
  EXPECT_EQ(boss.Level, 99);
  // Comparing addresses proves that Find hands out the chapter table's own theme and not a copy.
  EXPECT_EQ(&boss, &TikoChapterMastery::ForChapter(6).BossTheme);
  EXPECT_EQ(TikoStageThemes::Find("unknown").Id, "amber");
  EXPECT_EQ(StageTheme("x", "", "", 1, "nope").Tone(), Rgba{});
}

TEST(TikoStageThemes, AvailableByLevel) {
  EXPECT_FALSE(TikoStageThemes::Available("night", 4));
  EXPECT_TRUE(TikoStageThemes::Available("night", 5));
  // Boss themes carry level 99, yet reaching 99 or even 1000 does not open them. They depend on
  // the profile, not on the level.
  for (int level : {1, 50, 99, 1000}) EXPECT_FALSE(TikoStageThemes::Available("boss-drelmar", level));
  // The null here is a profile pointer. Without a profile, amber is open and night is not.
  EXPECT_TRUE(TikoStageThemes::Available("amber", nullptr));
  EXPECT_FALSE(TikoStageThemes::Available("night", nullptr));
}

TEST(TikoStageThemes, CurrentRank) {
  EXPECT_EQ(TikoStageThemes::CurrentRank(0).Id, "amber");
  EXPECT_EQ(TikoStageThemes::CurrentRank(0).Rank, "Newcomer");
  EXPECT_EQ(TikoStageThemes::CurrentRank(44).Id, "prism");
  // The last theme open at the level: at 49 that is the level-45 theme.
  EXPECT_EQ(TikoStageThemes::CurrentRank(49).Id, "starlight");
  EXPECT_EQ(TikoStageThemes::CurrentRank(1000).Id, "legacy");
}

TEST(TikoStageThemes, NextRewardExamples) {
  EXPECT_EQ(TikoStageThemes::NextReward(4), "Level 5: +50 V · Nachttiko-Blau");
  // Level 6 unlocks no theme, so a second line names the next one. At level 50 that line is gone.
  EXPECT_EQ(TikoStageThemes::NextReward(5), "Level 6: +15 V\nNächste Bühne ab Level 10: Smaragd-Club");
  EXPECT_EQ(TikoStageThemes::NextReward(50), "Level 51: +15 V");
}

TEST(TikoListeningRooms, Table) {
  ASSERT_EQ(TikoListeningRooms::All().size(), 9u);
  EXPECT_EQ(TikoListeningRooms::Find("buehne")->Detail, "Scheinwerfer, Dunst \u2013 das Publikum wartet");
  EXPECT_EQ(TikoListeningRooms::Find("studio")->Cost, 0);
  // Ids are matched with their case.
  EXPECT_FALSE(TikoListeningRooms::Find("Studio"));
}

TEST(ShopOffers, OfferListHas25Keys) {
  const auto& list = ShopOffers::List();
  ASSERT_EQ(list.size(), 25u);
  EXPECT_EQ(list.front(), "note:obsidian");
  // Positions 16 and 17 pin the place where the styles end and the rooms begin.
  EXPECT_EQ(list[16], "finish:diamond");
  EXPECT_EQ(list[17], "room:buehne");
  EXPECT_EQ(list.back(), "room:tourbus");
}

// One moment in UTC and the offer key expected for it.
struct WeekCase {
  int year, month, day, hour, minute;
  const char* key;
};

class WeeklyOffer : public ::testing::TestWithParam<WeekCase> {};

// Counting the week of Monday 5 January 2026 as position 0, each week moves 7 places on in the
// list of 25: 0, 7, 14, 21, then 28 - 25 = 3 and 10. As 7 and 25 share no factor, 25 weeks pass
// before a key returns.
TEST_P(WeeklyOffer, RotatesSevenEntriesAWeek) {
  const WeekCase& c = GetParam();
  EXPECT_EQ(ShopOffers::Key(Utc(c.year, c.month, c.day, c.hour, c.minute)), c.key);
}

// Sunday 23:59 and Monday 00:00 fix the week boundary. The last two cases lie in the week before
// position 0: -7 must wrap to 18, room:laden, while a plain C++ remainder would stay negative.
INSTANTIATE_TEST_SUITE_P(
    Weeks, WeeklyOffer,
    ::testing::Values(WeekCase{2026, 1, 5, 0, 0, "note:obsidian"}, WeekCase{2026, 1, 11, 23, 59, "note:obsidian"},
                      WeekCase{2026, 1, 12, 0, 0, "pad:neon"}, WeekCase{2026, 1, 18, 23, 59, "pad:neon"},
                      WeekCase{2026, 1, 19, 0, 0, "finish:ember"}, WeekCase{2026, 1, 26, 12, 0, "room:club"},
                      WeekCase{2026, 2, 2, 0, 0, "note:emerald"}, WeekCase{2026, 2, 9, 0, 0, "hit:nova"},
                      WeekCase{2026, 1, 4, 23, 59, "room:laden"}, WeekCase{2025, 12, 29, 0, 0, "room:laden"}));

// The price is 70 percent of the base cost, taken to the nearest 5: 60 gives 42 and so 40, while
// 90 gives 63 and so 65. An offer whose base cost has no row fails the test, so a new cost needs a
// row here.
TEST(ShopOffers, PricesInStepsOfFive) {
  const std::vector<std::pair<int, int>> table = {{50, 35},   {60, 40},   {70, 50},  {80, 55},  {90, 65},
                                                  {95, 65},   {100, 70},  {110, 75}, {120, 85}, {150, 105},
                                                  {160, 110}, {180, 125}, {200, 140}};
  for (const std::string& key : ShopOffers::List()) {
    int base = ShopOffers::BaseCost(key);
    auto row = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == base; });
    ASSERT_NE(row, table.end()) << key;
    EXPECT_EQ(ShopOffers::Price(key), row->second) << key;
  }
  EXPECT_EQ(ShopOffers::Price("pad:neon"), 75);
  EXPECT_EQ(ShopOffers::BaseCost("room:nowhere"), 0);
  // A key that names nothing still prices at 5, not 0.
  EXPECT_EQ(ShopOffers::Price("nothing"), 5);
}

TEST(ShopOffers, NamesAndGroups) {
  EXPECT_EQ(ShopOffers::Name("room:club"), "Hörraum \u201EClub in Rot\u201C");
  // An unknown room keeps the German frame with empty quotation marks, whereas a key without a
  // colon comes back unchanged.
  EXPECT_EQ(ShopOffers::Name("room:none"), "Hörraum \u201E\u201C");
  EXPECT_EQ(ShopOffers::Name("hit:arc"), "Blitz-Bogen");
  EXPECT_EQ(ShopOffers::Name("odd"), "odd");
  EXPECT_TRUE(ShopOffers::IsRoom("room:x"));
  EXPECT_FALSE(ShopOffers::IsRoom("roomx"));
  EXPECT_EQ(ShopOffers::Group("room:club"), "Hörraum");
  EXPECT_EQ(ShopOffers::Group("note:ice"), "Kacheln");
  EXPECT_EQ(ShopOffers::Group("pad:neon"), "Pads");
  EXPECT_EQ(ShopOffers::Group("hit:wave"), "Glow & Licht");
  EXPECT_EQ(ShopOffers::Group("finish:ember"), "Licht & Finish");
  EXPECT_EQ(ShopOffers::Group("odd"), "Stil");
}

TEST(ShopOffers, DaysLeft) {
  EXPECT_EQ(ShopOffers::DaysLeft(Utc(2026, 1, 12)), 7);
  // Started days count in full: 6 days, 23 hours and 59 minutes are left, which gives 7. On Sunday
  // at 21:00 three hours still count as 1.
  EXPECT_EQ(ShopOffers::DaysLeft(Utc(2026, 1, 12, 0, 1)), 7);
  EXPECT_EQ(ShopOffers::DaysLeft(Utc(2026, 1, 13)), 6);
  EXPECT_EQ(ShopOffers::DaysLeft(Utc(2026, 1, 18, 21, 0)), 1);
}

TEST(TikoChapterMastery, Table) {
  ASSERT_EQ(TikoChapterMastery::All().size(), 6u);
  // ForChapter clamps to 1 to 6, so it has a rule for any of these numbers. FindByTheme does not
  // fall back and gives null for a theme without a boss.
  EXPECT_EQ(TikoChapterMastery::ForChapter(0).Chapter, 1);
  EXPECT_EQ(TikoChapterMastery::ForChapter(-3).Chapter, 1);
  EXPECT_EQ(TikoChapterMastery::ForChapter(9).Chapter, 6);
  EXPECT_EQ(TikoChapterMastery::ForChapter(2).BossTheme.Name, "Tavelune-Cyan");
  EXPECT_EQ(TikoChapterMastery::FindByTheme("boss-ombrisk")->Chapter, 4);
  EXPECT_FALSE(TikoChapterMastery::FindByTheme("amber"));
  int stage = 0;
  int boss = 0;
  for (const auto& rule : TikoChapterMastery::All()) {
    stage += rule.StageRewardV;
    boss += rule.BossRewardV;
  }
  EXPECT_EQ(stage, 200);
  EXPECT_EQ(boss, 400);
}

}  // namespace
}  // namespace tiko
