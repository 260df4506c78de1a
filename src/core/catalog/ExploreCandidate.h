#pragma once
// What the explore page knows about one catalog song when it ranks the shelves.

#include <string>

namespace tiko {

struct ExploreCandidate {
  std::string Id;
  std::string Genre;  // genre id, or the genre's name when the song has no id
  int Index = 0;      // position in the catalog
  int Level = 0;      // difficulty to suggest, 0..3
  int Chapter = 0;
  int Medal = 0;
  bool Open = false;
  bool Ready = false;  // starts without a download
  bool Favourite = false;
  bool Played = false;
  bool Arcade = true;  // suggest the arcade cut rather than the full song
  double Accuracy = 0;
  double Seconds = 0;
  double GoldProgress = 0;  // percent of the gold threshold reached by the best score
  int PointsToGold = 0;
};

}  // namespace tiko
