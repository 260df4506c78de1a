#pragma once
// A booted game with the first catalog song selected, for the result and artist pages.

#include "game/GameTestApp.h"

namespace tiko::test {

class BootedGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Start();
    Frame(3);
    game->songIndex = 0;
  }
};

}  // namespace tiko::test
