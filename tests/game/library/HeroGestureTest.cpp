// Fingers on the home hero's middle cover: drags that spring back, swipes that change the song,
// mostly vertical moves that never do, slow wanders that are no tap, and a play press during a
// swipe that plays the song the swipe was heading for.

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/ui/Selectable.h"
#include "game/library/LibraryGame.h"
#include "game/library/TikoAlbumAtelier.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoHeroCaptionMotion.h"
#include "game/library/TikoHeroCarousel.h"

namespace tiko::test {
namespace {

// Scripts single-finger touches on the booted home page and checks what the carousel, the caption
// and the selected song make of them. Each touch starts at the middle cover's centre, and its
// moves are offsets from that start, not steps from the previous move. A test goes home, swipes,
// lets the carousel settle and then compares the song index with the steps the carousel reported
// on the way. Frames advance at 120 a second here, so the number of frames between moves sets how
// fast the finger is.
struct Move {
  float dx, dy;
};

// A finger creeping `distance` px sideways, a little every frame.
std::vector<Move> Slow(float distance, int frames) {
  // Offsets grow in equal parts and the last one is exactly `distance`: Slow(-25, 36) moves about
  // 0.69 px a frame and ends at -25.
  std::vector<Move> moves;
  for (int i = 1; i <= frames; ++i) moves.push_back({distance * static_cast<float>(i) / static_cast<float>(frames), 0});
  return moves;
}

class HeroGesture : public LibraryGame {
 protected:
  void Home() {
    // The distances in these tests are in pixels and the song-change distance follows the screen
    // width, so the width is pinned; at 540 it is 43.2 px.
    Boot({"--window", "540x960"});
    ASSERT_EQ(engine::Screen::Width(), 540);
    game->songIndex = 0;
    game->MainMenu();
    Frame(2);
    game->heroCarousel->Selected.Subscribe([this](int step) { selected.push_back(step); });
  }
  // One finger from the cover's centre through the moves (each `frames` apart), then lifted.
  void Swipe(const std::vector<Move>& moves, int frames = 1) {
    // Read once before the touch: the cover moves along with the drag, and a centre measured again
    // later would shift the finger's path.
    engine::Vector2 at = Centre(*Find("Hero cover"));
    auto event = [&](engine::InputKind kind, Move m, int wait) {
      app->Script().Add(
          {.kind = kind, .finger = 4, .x = at.x + m.dx, .y = at.y + m.dy, .timestamp = engine::Time::RealTime()});
      // The wait follows the event, so the last move is held for `frames` frames before the finger
      // lifts. With 16 that is about 0.13 s of stillness.
      Frame(wait);
    };
    event(engine::InputKind::TouchDown, {0, 0}, 1);
    for (Move m : moves) event(engine::InputKind::TouchMove, m, frames);
    // Lifts where the last move ended, or on the starting point when there were no moves, so the
    // lift adds no travel of its own.
    event(engine::InputKind::TouchUp, moves.empty() ? Move{0, 0} : moves.back(), 1);
  }
  void Settle() {
    RunUntil([&] { return game->heroCarousel->Settled(); }, 240);
  }
  std::vector<int> selected;
};

TEST_F(HeroGesture, ShortDragsSpringBackAndSwipesChangeTheSong) {
  Home();
  int last = static_cast<int>(game->catalog.songs.size()) - 1;
  // Distance or speed can change the song. 60 px passes the 43.2 px mark while 30 px does not; 20
  // px within two frames is quick enough, 25 px over 36 frames is neither far nor fast. Left goes
  // to the next song, right to the previous one, which from index 0 wraps to the last.
  struct Case {
    const char* name;
    std::vector<Move> moves;
    int frames;
    int index;  // the song index afterwards, starting from 0
  } cases[] = {
      {"30 px right, held still, springs back", {{12, 0}, {30, 0}}, 16, 0},
      {"60 px left, held still", {{-20, 0}, {-40, 0}, {-60, 0}}, 16, 1},
      {"20 px left within two frames", {{-10, 0}, {-20, 0}}, 1, 1},
      {"mostly vertical", {{-20, -30}, {-40, -60}}, 16, 0},
      {"25 px over 0.3 s", Slow(-25, 36), 1, 0},
      {"60 px right from the first song", {{20, 0}, {40, 0}, {60, 0}}, 16, last},
  };
  for (const Case& c : cases) {
    game->SelectHomeSong(0);
    Frame(2);
    // Emptied after the reset to song 0, so that the count below holds just the steps this swipe
    // raised.
    selected.clear();
    std::string page = game->shellPage;
    Swipe(c.moves, c.frames);
    Settle();
    EXPECT_EQ(game->songIndex, c.index) << c.name;
    EXPECT_EQ(game->shellPage, page) << c.name << ": no tap";
    EXPECT_EQ(selected.size(), c.index == 0 ? 0u : 1u) << c.name;
    EXPECT_FLOAT_EQ(game->heroCarousel->offset, 0) << c.name;
    Frame(30);  // past the caption's reveal
    EXPECT_FLOAT_EQ(game->heroCaption->Opacity, 1) << c.name;
  }
}

TEST_F(HeroGesture, AfterASwipeEveryCardShowsItsOwnSongInTheRoom) {
  Home();
  for (const std::vector<Move>& moves :
       {std::vector<Move>{{-20, 0}, {-40, 0}, {-60, 0}}, {{20, 0}, {40, 0}, {60, 0}}}) {
    // The first swipe goes one song on and the second one back, which is why the index is 0 again
    // after the loop.
    Swipe(moves, 16);
    Settle();
    Frame(30);
    int count = static_cast<int>(game->catalog.songs.size());
    for (int step = -1; step <= 1; ++step) {
      auto* display = game->heroArt[static_cast<std::size_t>(step + 1)]->Owner().GetComponent<TikoAlbumDisplay>();
      ASSERT_NE(display, nullptr);
      // heroArt runs from the previous song to the next, so step -1 is card 0. The index wraps, so
      // at song 0 that card shows the last song.
      const Song& song =
          game->catalog.songs[static_cast<std::size_t>(TikoGame::CardSongIndex(game->songIndex, step, count))];
      EXPECT_EQ(display->Studio()->Artwork(), game->SongArtwork(song)) << song.id;
      EXPECT_EQ(display->Studio()->OwnerDisplay.Get(), display) << song.id;
    }
  }
  EXPECT_EQ(game->songIndex, 0);
  Swipe({{-20, 0}, {-40, 0}, {-60, 0}}, 16);
  Settle();
  Frame(30);
  Screenshot("home-after-swipe.png");
}

TEST_F(HeroGesture, ADragDimsTheCaptionAndATapOnTheMiddleOpensTheSong) {
  Home();
  engine::Vector2 at = Centre(*Find("Hero cover"));
  // The touch is scripted by hand because Swipe would lift the finger, and the dimmed caption and
  // the offset have to be seen while it is still down.
  app->Script().Add(
      {.kind = engine::InputKind::TouchDown, .finger = 4, .x = at.x, .y = at.y, .timestamp = engine::Time::RealTime()});
  Frame();
  for (float dx : {-20.0f, -60.0f, -120.0f}) {
    app->Script().Add({.kind = engine::InputKind::TouchMove,
                       .finger = 4,
                       .x = at.x + dx,
                       .y = at.y,
                       .timestamp = engine::Time::RealTime()});
    Frame(4);
  }
  EXPECT_LT(game->heroCaption->Opacity, 0.9f);
  EXPECT_LT(game->heroCarousel->offset, 0);
  Frame(1);
  // Draws every frame from here on, so that the screenshot catches the cards mid-drag.
  app->SetRenderFrameInterval(1);
  Frame(1);
  Screenshot("home-mid-drag.png");
  app->Script().Add({.kind = engine::InputKind::TouchUp,
                     .finger = 4,
                     .x = at.x - 120,
                     .y = at.y,
                     .timestamp = engine::Time::RealTime()});
  Frame();
  Settle();
  EXPECT_EQ(game->songIndex, 1);
  Tap(*Find("Hero cover"));
  EXPECT_EQ(game->shellPage, "song");
}

TEST_F(HeroGesture, PlayDuringASpringStartsTheSongTheSwipeHeadedFor) {
  Home();
  // Two frames between moves leave the finger 60 px away, past the song-change distance, and Swipe
  // waits one frame after the lift, so the spring has barely begun.
  Swipe({{-20, 0}, {-40, 0}, {-60, 0}}, 2);
  ASSERT_FALSE(game->heroCarousel->Settled()) << "the spring still runs";
  ASSERT_EQ(game->songIndex, 0);
  // No frame runs between this call and the checks: the pending step has to be reported and
  // applied inside the call, before the song to play is chosen.
  game->StartHomeSong();  // the "Hero play" action
  EXPECT_EQ(selected, std::vector<int>{1});
  EXPECT_EQ(game->songIndex, 1);
  EXPECT_EQ(game->profile->selectedSong, game->catalog.songs[1].id);
}

}  // namespace
}  // namespace tiko::test
