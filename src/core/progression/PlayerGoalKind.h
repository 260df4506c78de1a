#pragma once

namespace tiko {

// The next goal the game suggests for one song.
enum class PlayerGoalKind { FullSong = 0, Normal = 1, Hard = 2, FirstRun = 3, Gold = 4, Diamond = 5, Record = 6 };

}  // namespace tiko
