/*
 * Carries one performance as plain data, with no checks of its own: numbers start at zero, flags
 * at false and texts empty. Weekly and season crediting read the song, genre, date, accuracy and
 * hit counts, then write their results into the same object. Fields hands a visitor each member
 * with its name in a fixed order. TikoProfileSnapshot::Guard copies the whole run before a change
 * and moves it back on an error, so results written halfway do not remain.
 */
#pragma once
// One finished performance: a song run, a daily gig or a radio run. The run director and the online
// modes fill what was played; crediting fills the medal, experience, V and goal fields.

#include <cstdint>
#include <string>

namespace tiko {

struct TikoRun {
  std::string id;
  // The values "tages-gig" and "live-radio" are kept out of the weekly credit for single songs.
  std::string song;
  // Read as a round-trip date text; if it cannot be parsed, the run gets neither weekly nor season
  // credit.
  std::string date;
  std::string key;
  std::string title;
  std::string mode;
  std::string gigDay;
  std::string genreId;
  // Titles of the goals this run completed, joined by " · "; empty when there were none.
  std::string weeklySummary;
  std::int32_t weeklyV = 0;
  // Already contained in xp once the weekly goals are paid, so adding both would count it twice.
  std::int32_t weeklyXp = 0;
  // Includes the extra points for the first credited run of the day.
  std::int32_t seasonPoints = 0;
  // The tier reached after this run's points, whether or not it rose.
  std::int32_t seasonTier = 0;
  std::int32_t weeklyGoalsDone = 0;
  bool seasonUp = false;
  double previousAccuracy = 0;
  std::int32_t dailyBonus = 0;
  std::int32_t vEarned = 0;
  std::int32_t vBefore = 0;
  // A single revive is enough to keep the run from setting the weekly flawless flag.
  std::int32_t revives = 0;
  bool aborted = false;
  bool artistWon = false;
  bool encore = false;
  bool goldFinale = false;
  std::string noteSkin;
  std::string padSkin;
  std::string hitEffect;
  std::string finish;
  std::string theme;
  std::string vReason;
  std::int32_t maxScore = 0;
  std::int32_t difficulty = 0;
  std::int32_t xp = 0;
  std::int32_t medal = 0;
  std::int32_t score = 0;
  std::int32_t combo = 0;
  std::int32_t perfectPlus = 0;
  std::int32_t perfect = 0;
  std::int32_t good = 0;
  std::int32_t misses = 0;
  std::int32_t early = 0;
  std::int32_t late = 0;
  std::int32_t peakMultiplier = 0;
  std::int32_t previousCombo = 0;
  std::int32_t previousScore = 0;
  // On a scale where weekly credit starts at 50.
  double accuracy = 0;
  double meanError = 0;
  double radioSeconds = 0;
  double radioActiveSeconds = 0;
  std::int32_t radioHits = 0;
  std::int32_t radioTracks = 0;

  // Members are passed by reference, so one list serves visitors that read and visitors that
  // assign. A member left out here is invisible to them, although copying and comparing still
  // include it.
  template <class F>
  void Fields(F& f) {
    f("id", id);
    f("song", song);
    f("date", date);
    f("key", key);
    f("title", title);
    f("mode", mode);
    f("gigDay", gigDay);
    f("genreId", genreId);
    f("weeklySummary", weeklySummary);
    f("weeklyV", weeklyV);
    f("weeklyXp", weeklyXp);
    f("seasonPoints", seasonPoints);
    f("seasonTier", seasonTier);
    f("weeklyGoalsDone", weeklyGoalsDone);
    f("seasonUp", seasonUp);
    f("previousAccuracy", previousAccuracy);
    f("dailyBonus", dailyBonus);
    f("vEarned", vEarned);
    f("vBefore", vBefore);
    f("revives", revives);
    f("aborted", aborted);
    f("artistWon", artistWon);
    f("encore", encore);
    f("goldFinale", goldFinale);
    f("noteSkin", noteSkin);
    f("padSkin", padSkin);
    f("hitEffect", hitEffect);
    f("finish", finish);
    f("theme", theme);
    f("vReason", vReason);
    f("maxScore", maxScore);
    f("difficulty", difficulty);
    f("xp", xp);
    f("medal", medal);
    f("score", score);
    f("combo", combo);
    f("perfectPlus", perfectPlus);
    f("perfect", perfect);
    f("good", good);
    f("misses", misses);
    f("early", early);
    f("late", late);
    f("peakMultiplier", peakMultiplier);
    f("previousCombo", previousCombo);
    f("previousScore", previousScore);
    f("accuracy", accuracy);
    f("meanError", meanError);
    f("radioSeconds", radioSeconds);
    f("radioActiveSeconds", radioActiveSeconds);
    f("radioHits", radioHits);
    f("radioTracks", radioTracks);
  }
  // Doubles are compared exactly, so a run holding NaN is not equal even to its own copy.
  bool operator==(const TikoRun&) const = default;
};

}  // namespace tiko
