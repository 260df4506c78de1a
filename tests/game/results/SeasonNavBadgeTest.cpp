// The season badge of the navigation: the ring and pill it draws for the season points, the tier
// label fitted to the pill, and a credit showing on the live navigation without a page change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Clock.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/results/PageTest.h"
#include "game/results/TikoSeasonNavBadge.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Checks the season badge in two settings: on a probe the fixture builds itself and on the live
// navigation of the booted game. A test sets the points, lets the label fit take them up, by a
// direct Apply or by running frames, and then reads the badge's progress, pill and mesh. Mesh
// parts are told apart by vertex colour alone, so the counts rely on the track, gold and pill
// colours being different. Boot has to come first, because the probe hangs below the game's menu.
class SeasonNavBadge : public test::PageTest {
 protected:
  // A badge of its own, 149 units high as designed, polling `points`.
  TikoSeasonNavBadge* Probe(float height = 149) {
    engine::Object* object = engine::Object::Create("Badge probe", &game->menu->Owner());
    auto* rect = engine::RectTransform::Of(*object);
    // Both anchors sit at the parent's centre, so the size delta is the size itself: 200 by
    // `height`, whatever the parent measures.
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetSizeDelta({200, height});
    auto* badge = object->AddComponent<TikoSeasonNavBadge>();
    auto* label = engine::Object::Create("Probe tier", object)->AddComponent<engine::Text>();
    fit = object->AddComponent<TikoSeasonNavLabelFit>();
    fit->Label = label;
    // The callback reads the fixture's field at each call, so a test changes the points by
    // assignment without building a new probe.
    fit->Points = [this] { return points; };
    return badge;
  }
  // Vertex colours of the drawn mesh, in order.
  static std::vector<engine::Color32> Colours(TikoSeasonNavBadge& badge) {
    std::vector<engine::Color32> colours;
    for (const engine::UIVertex& v : badge.Mesh().Vertices()) colours.push_back(v.color);
    return colours;
  }
  static int Count(const std::vector<engine::Color32>& colours, engine::Color colour) {
    return static_cast<int>(std::ranges::count(colours, engine::Color32::From(colour)));
  }
  std::int32_t points = 0;
  TikoSeasonNavLabelFit* fit = nullptr;
};

TEST_F(SeasonNavBadge, TheRingAndPillFollowTheTier) {
  Boot();
  TikoSeasonNavBadge* badge = Probe();
  struct Case {
    std::int32_t points;
    float progress;
    bool pill;
    std::string label;
    int track, gold;  // vertices of the track arc and of the gold arc
  };
  // Arcs have ceil(96 × span) segments, at least 2, two vertices per step; the pill adds its fan
  // (centre and 44 outline points) and a gold edge band (45 steps of two).
  for (const Case& c : std::vector<Case>{{0, 0, false, "", 194, 0},
                                         {100, 0, true, "S1", 194, 90},
                                         {2950, 0.5f, true, "S29", 98, 98 + 90},
                                         {3000, 1, true, "S30", 6, 194 + 90},
                                         {5000, 1, true, "S30", 6, 194 + 90}}) {
    points = c.points;
    // Apply is called directly, so the result is there without running a frame.
    fit->Apply();
    EXPECT_FLOAT_EQ(badge->Progress, c.progress) << c.points;
    EXPECT_EQ(badge->ShowPill, c.pill) << c.points;
    EXPECT_EQ(fit->Label->Owner().ActiveSelf(), c.pill) << c.points;
    if (c.pill) {
      EXPECT_EQ(fit->Label->GetText(), c.label);
    }
    std::vector<engine::Color32> colours = Colours(*badge);
    // At 2950 points the progress is 50 of 100, so track and gold each span half the ring: 48
    // segments, 49 steps, 98 vertices. At 3000 the track has no span left but keeps 2 segments,
    // which gives 6.
    EXPECT_EQ(Count(colours, TikoSeasonNavBadge::Track), c.track) << c.points;
    EXPECT_EQ(Count(colours, TikoSeasonNavBadge::Gold), c.gold) << c.points;
    EXPECT_EQ(Count(colours, TikoSeasonNavBadge::PillFill), c.pill ? 45 : 0) << c.points;
  }
}

TEST_F(SeasonNavBadge, ThePillSitsAtTheRingsUpperRight) {
  Boot();
  // 298 is twice the designed height, so the pill's measures double as well: 80 by 44 becomes 160
  // by 88.
  TikoSeasonNavBadge* badge = Probe(298);
  engine::Rect r = badge->GetRectTransform().GetRect();
  engine::Rect pill = badge->PillRect();
  EXPECT_FLOAT_EQ(pill.x, r.x + 0.5f * r.width + 24);
  EXPECT_FLOAT_EQ(pill.y, r.y + 0.665f * r.height + 52);
  EXPECT_FLOAT_EQ(pill.width, 160);
  EXPECT_FLOAT_EQ(pill.height, 88);
  engine::Vector2 outline[44];
  TikoSeasonNavBadge::RoundedOutline({0, 0, 80, 44}, 20, outline);
  EXPECT_FLOAT_EQ(outline[0].x, 80);
  EXPECT_FLOAT_EQ(outline[0].y, 24) << "the top right corner starts at 0°";
  // Each corner has 11 of the 44 points, so index 10 ends the first quarter turn at 90°: x = 80 −
  // 20, y = 44.
  EXPECT_NEAR(outline[10].x, 60, 1e-4f);
  EXPECT_FLOAT_EQ(outline[10].y, 44);
  TikoSeasonNavBadge::RoundedOutline({0, 0, 30, 10}, 20, outline);
  EXPECT_NEAR(outline[10].y, 10, 1e-4f) << "the radius is limited to half the smaller side";
}

TEST_F(SeasonNavBadge, TheLabelMaximumFollowsTheHeightHalvesToEven) {
  Boot();
  struct Case {
    float height;
    int largest;
  };
  // The maximum is 28 at height 149 and scales with it: 55.875 gives 10.5 and rounds to 10, 93.125
  // gives 17.5 and rounds to 18. Height 20 would give under 4 and is held at 10.
  for (const Case& c : std::vector<Case>{{55.875f, 10}, {93.125f, 18}, {149, 28}, {20, 10}}) {
    TikoSeasonNavBadge* badge = Probe(c.height);
    points = 100;
    Frame(2);
    EXPECT_EQ(fit->Label->Settings().maxSize, c.largest) << c.height;
    engine::Rect pill = badge->PillRect();
    EXPECT_FLOAT_EQ(fit->Label->GetRectTransform().GetRect().width, pill.width) << c.height;
    engine::Object::Destroy(&badge->Owner());
    Frame();
  }
}

TEST_F(SeasonNavBadge, ACreditShowsWithinAQuarterSecondWithoutAPageChange) {
  Boot();
  game->MainMenu();
  Frame(3);
  ASSERT_NE(game->seasonNavText, nullptr);
  EXPECT_FALSE(game->seasonNavText->Owner().ActiveSelf()) << "no points yet";
  std::string page = game->shellPage;
  TikoSeasonNavBadge* badge = game->seasonNavBadge;
  // The points go straight into the profile's current season, and nothing tells the navigation, so
  // only its own polling can find them.
  game->profile->Season(game->profile->TimeSource().UtcNow()).points = 2950;
  Frame(31);  // 0.258 s at the fixed step
  EXPECT_EQ(game->shellPage, page);
  EXPECT_EQ(game->seasonNavBadge, badge);
  EXPECT_TRUE(game->seasonNavText->Owner().ActiveSelf());
  EXPECT_EQ(game->seasonNavText->GetText(), "S29");
  EXPECT_FLOAT_EQ(badge->Progress, 0.5f);
}

TEST_F(SeasonNavBadge, TiersOnTheNavigation) {
  Boot();
  // This test expects nothing of the values; it leaves one picture per tier, numbered 0, 1, 29 and
  // 30.
  for (std::int32_t tierPoints : {0, 100, 2950, 3000}) {
    game->profile->Season(game->profile->TimeSource().UtcNow()).points = tierPoints;
    game->MainMenu();
    Frame(40);
    Screenshot("season-badge-" + std::to_string(tierPoints / 100) + ".png");
  }
}

}  // namespace
}  // namespace tiko
