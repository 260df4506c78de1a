// The shell's parts on the booted headless game: boot screen and branding, frame pacing,
// responsive layout, list places, page shell and back key.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Log.h"
#include "base/NumberFormat.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoBootScreen.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoPerformance.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Tests that need the running game call Boot, which starts it and lets three frames pass so that
// the first page exists. Tests of the boot screen, the trace and the glow call Start alone, since
// extra frames would add to what they measure. The optional arguments are passed on to the start.
class ShellParts : public test::GameTest {
 protected:
  void Boot(std::vector<std::string> extra = {}) {
    Start(std::move(extra));
    Frame(3);
  }
};

// ---- Boot screen and branding ----

TEST_F(ShellParts, BrandingSelectsExactlyGosk) {
  // Four selections follow, and two of them change the title: "gosk" and then null, which leads
  // back to "zelm".
  int changes = 0;
  auto token = TikoBranding::Changed.Subscribe([&] { ++changes; });
  // Set directly and before the first Select, so the test starts from a known variant whatever ran
  // earlier.
  TikoBranding::Variant = "zelm";
  const std::string gosk = "gosk", upper = "GOSK", zelm = "zelm";
  // The comparison is case-sensitive, so "GOSK" counts as an unknown name and gives the "zelm"
  // title.
  TikoBranding::Select(upper);
  EXPECT_EQ(TikoBranding::Title(), "OSTRABEL ZELM");
  TikoBranding::Select(zelm);
  EXPECT_EQ(changes, 0) << "the same title raises nothing";
  TikoBranding::Select(gosk);
  EXPECT_EQ(TikoBranding::Title(), "OSTRABEL GOSK");
  TikoBranding::Select(nullptr);
  EXPECT_EQ(TikoBranding::Variant, "zelm");
  EXPECT_EQ(changes, 2);
  // The handler refers to a local counter while the event is static and lives on, so it has to be
  // removed before the function ends.
  TikoBranding::Changed.Unsubscribe(token);
}

TEST_F(ShellParts, BootTraceLogsTheStepAndBothTimes) {
  Start();
  // Created after the start, so the marks of the boot itself are not captured and exactly one line
  // remains.
  LogCapture log;
  TikoBootTrace::Mark("profile");
  ASSERT_EQ(log.Lines().size(), 1u);
  const std::string& line = log.Lines()[0].text;
  EXPECT_TRUE(line.starts_with("TIKO_BOOT profile ")) << line;
  EXPECT_NE(line.find(" ms · engine "), std::string::npos);
  EXPECT_TRUE(line.ends_with(" ms"));
}

TEST_F(ShellParts, LeaveFadesOnceAndALongFrameAdvancesOnlyAThirtieth) {
  // Each frame lasts half a second here, which is far more than the fade accepts in one step.
  Start({"--fixed-step", "0.5"});
  TikoBootScreen* screen = TikoBootScreen::Show();
  screen->Leave();
  EXPECT_EQ(screen->Age(), 0);
  Frame();
  // The step is capped at 1/30 s, so a slow first frame cannot skip the fade: 0.5 s passes and the
  // age grows by 0.033.
  EXPECT_FLOAT_EQ(screen->Age(), 1.0f / 30);
  // A restart would put the age back to 0, so the unchanged age shows that the running fade goes
  // on.
  screen->Leave();
  EXPECT_FLOAT_EQ(screen->Age(), 1.0f / 30) << "a second Leave does nothing";
}

TEST_F(ShellParts, GlowIsBrightestInTheCentreAndEndsAtItsRadius) {
  Start();
  auto glow = TikoBootScreen::GlowTexture();
  EXPECT_EQ(glow->GetPixel32(0, 0).a, 0);
  EXPECT_EQ(glow->GetPixel32(127, 127).a, 0);
  // The middle falls between pixels 63 and 64 in both directions, so the pixels around it share
  // the peak value.
  EXPECT_EQ(glow->GetPixel32(63, 64).a, 65);
  EXPECT_EQ(glow->GetPixel32(64, 63).a, 65);
  // The scan over all pixels shows that nothing is brighter than the centre, which the single
  // samples above cannot.
  int highest = 0;
  for (auto p : glow->GetPixels32()) highest = std::max<int>(highest, p.a);
  EXPECT_EQ(highest, 65);
}

// ---- Frame pacing and frame report ----

TEST_F(ShellParts, TargetsFollowTheSupportedRateAndTheLimit) {
  Boot();
  auto* pacing = game->performance;
  struct Case {
    int refresh;
    bool limit;
    int target;
  } cases[] = {{120, false, 120}, {120, true, 60}, {60, true, 60}, {90, false, 90}};
  for (const Case& c : cases) {
    // The rate is changed before SetFrameLimit, because that call works out the target from the
    // display and the limit together.
    Platform().display->refreshHz = c.refresh;
    pacing->SetFrameLimit(c.limit);
    EXPECT_EQ(pacing->Target(), c.target) << c.refresh << (c.limit ? " limited" : "");
    EXPECT_EQ(engine::Application::TargetFrameRate(), c.target);
  }
  // Values outside the range are clamped to the nearest end: 5 becomes 2 and -1 becomes 0. The
  // sample count of the main target follows at once.
  pacing->SetQuality(5);
  EXPECT_EQ(pacing->Quality(), 2);
  EXPECT_EQ(engine::Graphics::MainTargetSamples(), 2);
  pacing->SetQuality(-1);
  EXPECT_EQ(pacing->Quality(), 0);
  EXPECT_EQ(engine::Graphics::MainTargetSamples(), 1) << "one sample: no anti-aliasing";
}

TEST_F(ShellParts, FrameReportsCountStrictlyAndTakeTheirPercentiles) {
  Boot();
  // A component of its own, so its report starts empty whatever the game's own one has measured.
  auto* pacing = game->Owner().AddComponent<TikoPerformance>();
  EXPECT_EQ(pacing->CopyReport(), "Noch kein Durchlauf gemessen");
  EXPECT_NE(app->ClipboardText().find("\"samples\": 0"), std::string::npos) << "copied even without samples";
  pacing->Begin("ketra-lom");
  // An interval needs two ticks. The first one only sets the starting time, so two ticks give one
  // sample.
  pacing->TickAt(0.0, true, 0, 0);  // the baseline
  pacing->TickAt(0.025, true, 0.025, 0.025);
  pacing->End();
  // Copied by value, because the second run below replaces the last report.
  const auto one = *pacing->Last();
  EXPECT_EQ(one.samples, 1);
  EXPECT_EQ(one.over25ms, 0) << "a 25 ms frame is not over 25 ms";
  // With a single sample, both percentiles and the maximum are that same interval.
  EXPECT_DOUBLE_EQ(one.p95ms, one.maxMs);
  EXPECT_DOUBLE_EQ(one.p99ms, one.maxMs);
  EXPECT_EQ(one.stalledAudioSamples, 0);
  // 100 intervals of 1/1024 s, 2/1024 s, ... 100/1024 s (exact in binary).
  pacing->Begin("tages-gig");
  double now = 0;
  pacing->TickAt(now, true, 0, 0);
  // The time is a running sum, so the i-th interval lasts i/1024 s. Powers of two keep the sums
  // exact, which allows the strict limit of 25 ms to be tested without rounding noise.
  for (int i = 1; i <= 100; ++i) {
    now += i / 1024.0;
    pacing->TickAt(now, true, now, now);
  }
  pacing->End();
  const auto hundred = *pacing->Last();
  EXPECT_EQ(hundred.samples, 100);
  EXPECT_DOUBLE_EQ(hundred.p95ms, 95 * 1000 / 1024.0) << "the 95th smallest";
  EXPECT_DOUBLE_EQ(hundred.p99ms, 99 * 1000 / 1024.0);
  EXPECT_DOUBLE_EQ(hundred.maxMs, 100 * 1000 / 1024.0);
  // 25/1024 s is 24.4 ms and 26/1024 s is 25.4 ms, so intervals 26 to 100 count, which makes 75.
  EXPECT_EQ(hundred.over25ms, 75);
  EXPECT_EQ(hundred.song, "tages-gig");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.Path()) / "tiko-performance.json"));
  // The summary line uses the German number format, while the copied text itself holds the full
  // report.
  EXPECT_EQ(pacing->CopyReport(), NumberFormat::German().Format(hundred.fps, "0.0") + " FPS · Bericht kopiert");
  EXPECT_NE(pacing->CopyReport().find(','), std::string::npos) << "German decimals";
}

// ---- Responsive layout ----

TEST_F(ShellParts, MenuBoundsForShapesAndSafeAreas) {
  // Bounds are fractions of the screen, and on each side the larger of the fixed margin and the
  // inset wins. For the notched phone the lower edge is 120 / 1920 = 0.0625, above the margin of
  // 0.04, and the upper edge is (120 + 1700) / 1920 = 0.948, below 0.96. The cut-out moves only
  // the left edge: 100 / 2400 = 0.042 against 0.025.
  struct Case {
    const char* name;
    float w, h;
    engine::Rect safe;
    float xMin, xMax, yMin, yMax;
  } cases[] = {
      {"phone", 1080, 1920, {0, 0, 1080, 1920}, 0.06f, 0.94f, 0.04f, 0.96f},
      {"tall tablet", 1500, 1900, {0, 0, 1500, 1900}, 0.12f, 0.88f, 0.04f, 0.96f},
      {"wide, no inset", 2400, 1080, {0, 0, 2400, 1080}, 0.025f, 0.975f, 0.04f, 0.96f},
      {"wide, cut-out", 2400, 1080, {100, 0, 2300, 1080}, 100.0f / 2400, 0.975f, 0.04f, 0.96f},
      {"notched", 1080, 1920, {0, 120, 1080, 1700}, 0.06f, 0.94f, 0.0625f, 0.94791667f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken from the game's own rule instead of the table, so the bounds are tested with the same
    // decision the game makes.
    bool wide = TikoGame::IsWide(static_cast<int>(c.w), static_cast<int>(c.h));
    TikoGame::Box b = TikoGame::MenuBoundsFor(c.w, c.h, c.safe, wide);
    EXPECT_NEAR(b.x, c.xMin, 1e-5);
    EXPECT_NEAR(b.x + b.width, c.xMax, 1e-5);
    EXPECT_NEAR(b.y, c.yMin, 1e-5);
    EXPECT_NEAR(b.y + b.height, c.yMax, 1e-5);
  }
  // The limit is a width of 0.8 times the height and is strict: 1600 / 2000 meets it exactly and
  // still counts as narrow.
  EXPECT_FALSE(TikoGame::IsWide(1600, 2000));
  EXPECT_TRUE(TikoGame::IsWide(1601, 2000));
}

TEST_F(ShellParts, WideLayoutPlacesTheSongTrackAndAReflowRoundTripRestoresHome) {
  // The profile is written before Boot because the game reads it at the start. The assert below
  // checks that the game then opens on home, where the carousel exists.
  TikoProfile seed(folder.Path());
  seed.records.push_back({.key = "ketra-lom:easy:r1:score-5", .score = 1});
  seed.Save();
  Boot();
  ASSERT_EQ(game->shellPage, "home");
  engine::RectTransform* carousel = engine::RectTransform::Of(game->heroCarousel->Owner());
  // The parent and anchors of the narrow layout are kept, since the wide one moves the carousel
  // into another column.
  engine::RectTransform* parent = carousel->ParentRect();
  engine::Vector2 min = carousel->AnchorMin(), max = carousel->AnchorMax();
  app->SetWindowSize(2400, 1080);
  // Called directly, so the new window size takes effect without waiting for a frame.
  game->LayoutInterface();
  EXPECT_NEAR(game->songProgressTrack->AnchorMax().x, 0.982f, 1e-6) << "the thin line along the quiet HUD card";
  EXPECT_EQ(carousel->ParentRect(), game->homeCoverColumn);
  EXPECT_TRUE(game->homeCoverColumn->Owner().ActiveSelf());
  // 270 / 480 is 0.56, below the wide limit, so the carousel has to return to its old parent with
  // exactly its old anchors, and the cover column is hidden again.
  app->SetWindowSize(270, 480);
  game->LayoutInterface();
  EXPECT_EQ(carousel->ParentRect(), parent);
  EXPECT_EQ(carousel->AnchorMin(), min);
  EXPECT_EQ(carousel->AnchorMax(), max);
  EXPECT_FALSE(game->homeCoverColumn->Owner().ActiveSelf());
}

// ---- List places and song origins ----

TEST_F(ShellParts, AListPlaceComesBackCutByTheSameAmountAfterTheListGrew) {
  Boot();
  // Builds a page the way the game does. The place is restored last, because the anchor row can be
  // found only once the rows exist.
  auto build = [&](int rows) {
    engine::RectTransform* content = game->Shell("Deine Sammlung", "collection", true);
    engine::RectTransform* list = game->Scroller(*content, 0.1f, 0.85f);
    for (int i = 0; i < rows; ++i) game->Row(*list, "Row " + std::to_string(i), 120);
    game->RestoreListPlace("collection");
    return list;
  };
  build(30);
  Frame();
  // Gives the height of a row's top edge above the top edge of the viewport, in the viewport's own
  // units. A positive result is the part that is cut off, a negative one the distance below the
  // edge.
  auto rowTop = [&](const std::string& name) {
    engine::RectTransform& viewport = *game->shellScroll->viewport;
    auto* row = engine::RectTransform::Of(*FindBelow(game->shellScroll->content->Owner(), name));
    float top = viewport.WorldToLocal(row->WorldCorners()[1]).y;
    return top - (viewport.GetRect().y + viewport.GetRect().height);
  };
  // Scroll so that row 5 is cut off at the top by 40 units.
  float shift = rowTop("Row 5") - 40;
  auto at = game->shellScroll->content->AnchoredPosition();
  game->shellScroll->content->SetAnchoredPosition({at.x, at.y - shift});
  // The move has to be laid out before the corners are measured again and the place is saved.
  engine::Canvas::UpdateAll();
  ASSERT_NEAR(rowTop("Row 5"), 40, 0.5f);
  game->SaveListPlace();
  // Rows are 120 high, so with 40 cut off, row 5 is still the first visible one and becomes the
  // anchor.
  EXPECT_EQ(game->listPlaces["collection"].anchor, "Row 5");
  EXPECT_NEAR(game->listPlaces["collection"].top, 40, 0.5f);
  game->MainMenu();
  // With twice as many rows, the old scroll fraction would point to another row; the named anchor
  // and its cut are what bring the place back.
  build(60);
  EXPECT_NEAR(rowTop("Row 5"), 40, 0.5f) << "the same row, cut by the same amount";
  game->MainMenu();  // leaving saves the place again
  // Changed after leaving, since leaving would overwrite it. No row has this name, so the stored
  // fraction is used, and 1.7 is clamped to 1, the top of the list.
  game->listPlaces["collection"].anchor = "Row gone";
  game->listPlaces["collection"].position = 1.7f;
  build(60);
  EXPECT_FLOAT_EQ(game->shellScroll->VerticalNormalizedPosition(), 1) << "a lost anchor keeps the clamped place";
  game->ForgetListPlace("collection");
  // Checked with contains, because reading through the index operator would create the entry
  // again.
  EXPECT_FALSE(game->listPlaces.contains("collection"));
}

TEST_F(ShellParts, PlayDurationFollowsArcadeMode) {
  Boot();
  Song cut;
  cut.duration = 214;
  cut.arcadeDuration = 130;
  // This song sets no arcade length, so arcade mode has to fall back to the full 214 seconds
  // instead of a length of zero.
  Song plain;
  plain.duration = 214;
  game->profile->arcadeMode = true;
  EXPECT_DOUBLE_EQ(game->PlayDuration(cut), 130);
  EXPECT_DOUBLE_EQ(game->PlayDuration(plain), 214);
  game->profile->arcadeMode = false;
  EXPECT_DOUBLE_EQ(game->PlayDuration(cut), 214);
  game->songOrigin = "collection";
  EXPECT_EQ(game->SongReturnLabel(), "Zur Sammlung");
}

// ---- Page shell and back key ----

TEST_F(ShellParts, PagesLightTheirTabsAndAPageChangeCancelsALaunch) {
  // Pages below a main tab light that tab, so "explore" shares 1 with the collection. Pages that
  // belong to none give -1.
  const std::pair<const char*, int> lit[] = {{"home", 0},     {"collection", 1}, {"explore", 1},    {"arena", 2},
                                             {"progress", 3}, {"backstage", 3},  {"discovery", -1}, {"genres", -1}};
  for (auto [page, tab] : lit) EXPECT_EQ(TikoGame::LitTab(page), tab) << page;
  // Pins the size of the page table, so adding or removing a page has to be a deliberate change
  // here too.
  EXPECT_EQ(TikoGame::Pages.size(), 50u);
  Boot();
  // Set by hand, without a real launch. A page change must clear the flag and the song together,
  // or the launch could still go off on the new page.
  game->launchPending = true;
  game->launchId = "ketra-lom";
  game->Collection();
  EXPECT_FALSE(game->launchPending);
  EXPECT_FALSE(game->launchId.has_value());
  game->profile->menuClicks = 1;
  game->profile->volume = 0.8f;
  // Choice 1 multiplies the volume by 0.45, so 0.8 gives 0.36; choice 2 gives zero although the
  // volume is still 0.8.
  EXPECT_FLOAT_EQ(game->MenuClickGain(), 0.36f);
  game->profile->menuClicks = 2;
  EXPECT_FLOAT_EQ(game->MenuClickGain(), 0);
}

TEST_F(ShellParts, OneTableReachesEveryBackCaseFirst) {
  using S = TikoGame::BackState;
  // Defaults describe a page opened from home with no chapter, so each row of the table names only
  // what differs.
  auto page = [](const char* key, const char* origin = "home", int chapter = 0) {
    S s;
    s.page = key;
    s.songOrigin = origin;
    s.listChapter = chapter;
    return s;
  };
  // Takes the state by value and returns it with one flag set, so calls can be nested to combine
  // flags.
  auto with = [](S s, bool S::*flag) {
    s.*flag = true;
    return s;
  };
  // The expected number names the chosen case and is not a plain ranking. An update notice (4)
  // wins over a failure (15), but failure, preparing and playing win over a page key left behind:
  // "weekly" alone gives 12, with a failure 15 and while preparing 36. The collection gives 14
  // only while its search is edited and otherwise ends in 44 like the settings.
  struct Case {
    const char* name;
    S state;
    int expected;
  } cases[] = {
      {"play setup over update notice", with(with(page("home"), &S::updateNotice), &S::playSetup), 1},
      {"concert poster", with(page("result"), &S::concertPoster), 2},
      {"competition reward", with(page("result"), &S::competitionReward), 3},
      {"update notice", with(page("home"), &S::updateNotice), 4},
      {"result broadcast", with(page("result"), &S::resultBroadcast), 5},
      {"spend dialog", with(page("wallet"), &S::spendModal), 6},
      {"radio picker", with(page("arena"), &S::radioPicker), 7},
      {"arena overlay", with(page("arena"), &S::arena), 8},
      {"lounge", with(page("lounge"), &S::lounge), 9},
      {"result save pending", with(page("result"), &S::resultSavePending), 10},
      {"filters", page("collection-filters"), 11},
      {"weekly", page("weekly"), 12},
      {"explore", page("explore"), 13},
      {"collection editing", with(page("collection"), &S::searchEditing), 14},
      {"discovery editing", with(page("discovery"), &S::searchEditing), 14},
      {"failure presentation on a stale page", with(page("weekly"), &S::failureTransition), 15},
      {"failure under an update notice", with(with(page("loading"), &S::failureTransition), &S::updateNotice), 4},
      {"restore", page("restore-save"), 16},
      {"save transfer", page("save-transfer"), 17},
      {"storage", page("storage"), 18},
      {"wallet", page("wallet"), 19},
      {"backstage", page("backstage"), 20},
      {"trophies", page("trophies"), 21},
      {"streak", page("streak"), 22},
      {"catalog", page("catalog"), 23},
      {"songgate", page("songgate"), 24},
      {"package", page("package"), 25},
      {"chapter", page("chapter", "home", 3), 26},
      {"welcome", page("welcome"), 27},
      {"stage rewards", page("stage-rewards"), 28},
      {"history", page("progress-history"), 29},
      {"genres of the collection", page("collection-genres"), 30},
      {"genres", page("genres"), 31},
      {"discovery", page("discovery"), 32},
      {"songbook", page("songbook"), 33},
      {"leaderboard", page("leaderboard"), 34},
      {"song", page("song"), 35},
      {"preparing on a stale page", with(page("weekly"), &S::preparing), 36},
      {"playing on pause", with(page("pause"), &S::playing), 37},
      {"playing on a stale page key", with(page("package"), &S::playing), 37},
      {"detail", page("detail"), 38},
      {"result", page("result"), 39},
      {"help", page("help"), 40},
      {"graphics", page("graphics"), 41},
      {"home from the collection", page("home", "collection"), 42},
      {"home", page("home"), 43},
      {"settings", page("settings"), 44},
      {"collection without an edit", page("collection"), 44},
  };
  for (const Case& c : cases) EXPECT_EQ(TikoGame::DecideBack(c.state), c.expected) << c.name;
}

TEST_F(ShellParts, BackLeadsWhereTheCasesSay) {
  Boot();
  // The settings are opened first, so that the transfer page has a page to return to.
  game->BuildStudioSettings();
  game->SaveTransferScreen();
  game->BackFromShell();
  EXPECT_EQ(game->shellPage, "settings");
  // Opening the page through Shell only draws it, so the pending restore has to be put in place by
  // hand.
  game->pendingRestore = std::make_unique<TikoProfile>(folder.Path());
  game->Shell("Sicherung übernehmen?", "restore-save", false);
  game->BackFromShell();
  EXPECT_EQ(game->pendingRestore, nullptr) << "back drops a pending restore";
  EXPECT_EQ(game->shellPage, "save-transfer");
  game->Shell("Dein neuer Song", "package", false);
  game->BackFromShell();
  EXPECT_TRUE(game->packages->cancelled) << "back from the package page cancels its download";
  EXPECT_EQ(game->shellPage, "collection");
  // Home normally has nowhere to go back to. A song origin of "collection" turns its back key into
  // a return to that list, which is case 42 of the table above.
  game->songOrigin = "collection";
  game->MainMenu();
  game->BackFromShell();
  EXPECT_EQ(game->shellPage, "collection");
}

}  // namespace
}  // namespace tiko
