#pragma once
// The three note approach times a player can choose, how stored values map onto them, and the
// timing of the count-in before a run.

#include <string>

namespace tiko {

class ApproachPolicy {
 public:
  ApproachPolicy() = delete;

  static constexpr float Fast = 1.45f;
  static constexpr float Default = 1.75f;
  static constexpr float Calm = 2.15f;
  // Count-in age at which input is accepted, and the minimum audio lead.
  static constexpr double ReadyAt = 2.4;
  // Count-in age until which no number is shown.
  static constexpr double TitleUntil = 0.3;
  // Count-in age at which "LOS!" disappears.
  static constexpr double CountdownEnd = 2.85;

  // The nearest allowed approach time; NaN or infinite gives Default.
  static float Normalize(float seconds);
  // Approach values of profiles before version 4.
  static float Migrate(float seconds);
  // Approach values stored by the arcade profile format.
  static float MigrateArcade(float seconds);
  // The next choice in the cycle Fast → Default → Calm → Fast.
  static float Next(float seconds);
  static std::string Label(float seconds);
  // Seconds from the start of the count-in to the audible start point, for a first note that
  // much song time after the start point.
  static double StartLead(double firstNote);
  // The count-in text at an age in seconds after the count-in began.
  static std::string StartCue(double age);
};

}  // namespace tiko
