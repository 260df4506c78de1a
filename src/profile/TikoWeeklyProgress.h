#pragma once
// This week's progress on the three weekly goals and the radio task.

#include <cstdint>
#include <string>
#include <vector>

namespace tiko {

struct TikoWeeklyProgress {
  std::string week;                 // "yyyy-MM-dd" of the week's Monday; empty in a new one
  std::vector<std::string> songs;   // song ids counted for goal 0
  std::vector<std::string> genres;  // genres counted for goal 1
  bool flawless = false;            // goal 2 reached
  double radioSeconds = 0;
  bool radioPaid = false;
  bool bonusPaid = false;

  // Progress of a goal: 0 counts songs, 1 genres, every other goal the flawless flag.
  std::int32_t Count(std::int32_t goal) const;

  template <class F>
  void Fields(F& f) {
    f("week", week);
    f("songs", songs);
    f("genres", genres);
    f("flawless", flawless);
    f("radioSeconds", radioSeconds);
    f("radioPaid", radioPaid);
    f("bonusPaid", bonusPaid);
  }
  bool operator==(const TikoWeeklyProgress&) const = default;
};

}  // namespace tiko
