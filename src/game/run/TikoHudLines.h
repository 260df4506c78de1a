#pragma once
// The lines the in-run HUD reads out, as plain functions of the numbers behind them, so that the
// frame code only decides when to write them. Each writer fills a kept string in place.

#include <string>
#include <string_view>

#include "core/session/Grade.h"

namespace tiko {

class TikoHudLines {
 public:
  // The colour a pace line is drawn in.
  enum class Tone { None, Muted, Cream, Gold, Diamond };

  struct PaceInput {
    int score = 0;
    int judged = 0;
    int notes = 0;
    int maximum = 0;
    int record = 0;       // best score on this chart; 0 = none
    int recordMedal = 0;  // medal of that record
    int misses = 0;
    int goldLine = 0;
    int diamondLine = 0;
  };

  // The pace against the record or the next medal course; empty (Tone::None) before the first
  // judgement or without a maximum.
  static Tone WritePace(std::string& out, const PaceInput& in);
  // "Vor OSTRABEL +…" or "Hinter OSTRABEL −…" for the score minus the artist's.
  static void WriteArtistPace(std::string& out, int delta);
  // The rail fill of the artist race: level with the artist in the middle.
  static float ArtistFill(int delta, int target);
  // The bounty race with a score trace: "Jagd auf <alias> · +…" or "· −…" for the score minus
  // the hunter's at the same time; the fill is level with the hunter in the middle.
  static void WriteBountyPace(std::string& out, std::string_view alias, int delta);
  static float BountyFill(int delta, int bountyScore);
  // A bounty without a trace: "Kopfgeld +30 V · Ziel …" and the share of its score reached
  // (full when the bounty names no score).
  static void WriteBountyGoal(std::string& out, int bountyScore);
  static float BountyGoalFill(int score, int bountyScore);
  // A reach fraction in whole percent, 1..99.
  static int ReachPercent(double fraction);
  // The notice of passing the stored reach, whose percent is never rounded up past it.
  static std::string ReachPassedNotice(double before);
  // The central judgement text (a second line in rich-text size 21 where it says more).
  static void WriteJudgement(std::string& out, Grade grade, double error, bool holdEnded, bool gesture, bool practice);
  // Where a timing error sits on the early/late ruler, which spans ±135 ms.
  static float TimingPosition(double error);
  // The combo milestone a combo stands at: 0 below 25, 25 up to 49, then every 50.
  static int ComboMilestone(int combo);
  // The milestone notice shown in place of the combo moment with reduced effects.
  static std::string MilestoneNotice(int milestone, bool inFlow);
  static void AppendGerman(std::string& out, double value);
};

}  // namespace tiko
