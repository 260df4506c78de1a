/*
 * Reduces arbitrary approach times to three fixed choices and times the count-in. The migrations
 * sort old, larger values by their own thresholds and pass the rest to Normalize, which Next and
 * Label also go through, so they accept unnormalized input.
 */
#include "core/practice/ApproachPolicy.h"

#include <algorithm>
#include <cmath>

namespace tiko {

namespace {
// The first note never arrives earlier than this after the count-in begins.
constexpr double kFirstNoteLead = 3.0;
}  // namespace

float ApproachPolicy::Normalize(float seconds) {
  if (!std::isfinite(seconds)) return Default;
  // The limits lie midway between neighbouring choices; 1.6 itself already gives Default.
  if (seconds < 1.6f) return Fast;
  if (seconds < 1.95f) return Default;
  return Calm;
}

float ApproachPolicy::Migrate(float seconds) {
  if (seconds >= 4.8f) return Calm;
  // Positive infinity has already become Calm above. A stored 4.0 gives Default, while 3.0 falls
  // through to Normalize and gives Calm.
  if (seconds >= 3.4f) return Default;
  if (std::isnan(seconds) || seconds == -INFINITY) return Default;
  return Normalize(seconds);
}

float ApproachPolicy::MigrateArcade(float seconds) {
  if (!std::isfinite(seconds)) return Default;
  if (seconds > 3.55f) return Calm;
  if (seconds > 3.05f) return Default;
  if (seconds > 2.3f) return Fast;
  return Normalize(seconds);
}

float ApproachPolicy::Next(float seconds) {
  float current = Normalize(seconds);
  if (current == Fast) return Default;
  if (current == Default) return Calm;
  return Fast;
}

std::string ApproachPolicy::Label(float seconds) {
  float current = Normalize(seconds);
  if (current == Fast) return "Schnell · 1,45 s";
  if (current == Default) return "Ausgewogen · 1,75 s";
  return "Ruhig · 2,15 s";
}

// A first note at 0.2 needs a lead of 2.8; one at 1.0 gets the minimum, 2.4.
double ApproachPolicy::StartLead(double firstNote) { return std::max(ReadyAt, kFirstNoteLead - firstNote); }

std::string ApproachPolicy::StartCue(double age) {
  if (age < TitleUntil) return "";
  if (age < 1.0) return "3";
  if (age < 1.7) return "2";
  if (age < ReadyAt) return "1";
  if (age < CountdownEnd) return "LOS!";
  return "";
}

}  // namespace tiko
