// The pause page's timing map in a real run: Escape mid-run shows it with the run so far, a tap on
// it selects the section under the finger and rewrites the header once, a drag moves the
// selection along.

#include <gtest/gtest.h>

#include "core/session/RhythmSession.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/run/RunFixture.h"
#include "game/ui/MapTouches.h"
#include "game/ui/TikoSongMap.h"

namespace tiko {
namespace {

class PauseTimingMapTest : public test::RunFixture {
 protected:
  TikoSongMap& Map() {
    engine::Object* object = Find("Pause timing map");
    EXPECT_NE(object, nullptr);
    return *object->GetComponent<TikoSongMap>();
  }
  // The section whose middle lies furthest from the one selected now.
  const SongSection& OtherSection() const {
    const auto& sections = *game->chart->sections;
    const SongSection* other = &sections.front();
    for (const SongSection& s : sections)
      if (std::abs(s.start - game->pauseSelection.from) > std::abs(other->start - game->pauseSelection.from))
        other = &s;
    return *other;
  }
};

TEST_F(PauseTimingMapTest, ATapSelectsASectionOnceAndADragMovesIt) {
  Boot();
  StartRun();
  ScriptFlawless();
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() > 8; }, 120 * 20));
  PressEscape();
  ASSERT_EQ(game->shellPage, "pause");
  ASSERT_TRUE(game->chart->sections && game->chart->sections->size() > 1);
  TikoSongMap& map = Map();
  EXPECT_TRUE(map.IsTimingMap);
  EXPECT_NEAR(map.Position, game->audioClock->AudioNow(), 0.1);
  EXPECT_DOUBLE_EQ(map.WindowStart, game->pauseSelection.from);
  EXPECT_NE(std::find(map.BinStates.begin(), map.BinStates.end(), 1), map.BinStates.end()) << "the played notes";

  int seeks = 0;
  map.Seek = [&](double seconds) {
    ++seeks;
    game->SeekPauseMap(seconds);
  };
  const SongSection& target = OtherSection();
  double middle = (target.start + target.end) / 2;
  engine::Vector2 at = test::MapPoint(map, middle);
  app->Script().Tap(4, at.x, at.y, engine::Time::RealTime(), 0.05);
  Frame(12);
  EXPECT_EQ(seeks, 1) << "a tap seeks once";
  EXPECT_DOUBLE_EQ(game->pauseSelection.from, target.start);
  std::string span = TikoGame::Duration(target.start) + "–" + TikoGame::Duration(target.end);
  EXPECT_EQ(game->pauseSectionHeader->GetText(),
            "Abschnitt: " + std::string(TextOf(target.title)) + "  [" + span + "]");
  EXPECT_DOUBLE_EQ(map.WindowStart, target.start) << "the window follows";
  app->SetRenderFrameInterval(1);
  Frame(30);
  Screenshot("pause-timing-map.png");
  app->SetRenderFrameInterval(1000000);

  const SongSection& first = game->chart->sections->front();
  test::DragMap(app->Script(), map, middle, (first.start + first.end) / 2, 5, engine::Time::RealTime());
  Frame(40);
  EXPECT_GT(seeks, 2) << "every drag step seeks";
  EXPECT_DOUBLE_EQ(game->pauseSelection.from, first.start) << "the drag moved the selection";
}

}  // namespace
}  // namespace tiko
