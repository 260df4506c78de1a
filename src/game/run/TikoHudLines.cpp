/*
 * Turns scores, timing errors and combos into German HUD text and into fills from 0 to 1, without
 * keeping any state. The Write functions first replace what the string held, while AppendGerman
 * only adds to it, so a line is built from left to right. Pace lines compare the score with a
 * final score scaled down to the share of notes judged so far.
 */
#include "game/run/TikoHudLines.h"

#include <algorithm>
#include <cmath>

#include "base/NumberFormat.h"

namespace tiko {
namespace {

// Half to even, as the score lines round the scaled courses.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

const char* GradeWord(Grade grade) {
  switch (grade) {
    case Grade::Early:
      return "ZU FRÜH";
    case Grade::Late:
      return "ZU SPÄT";
    case Grade::PerfectPlus:
      return "PERFECT+";
    case Grade::Perfect:
      return "PERFECT";
    case Grade::Good:
      return "GUT";
    default:
      return "VERPASST";
  }
}

}  // namespace

void TikoHudLines::AppendGerman(std::string& out, double value) { out += NumberFormat::German().Format(value, "N0"); }

TikoHudLines::Tone TikoHudLines::WritePace(std::string& out, const PaceInput& in) {
  out.clear();
  if (in.judged <= 0 || in.maximum <= 0) return Tone::None;
  int notes = in.notes < 2 ? 1 : in.notes;
  // With 50 of 200 notes judged f is 0.25, so a record of 80000 counts as 20000 here, and a score
  // of 19000 shows −1000.
  double f = std::clamp(static_cast<double>(in.judged) / notes, 0.0, 1.0);
  // Being behind the record takes precedence over the medal courses; a score level with it moves
  // on to them.
  if (in.record > 0 && in.score < f * in.record) {
    out += "▼ ";
    AppendGerman(out, in.score - RoundEven(f * in.record));
    out += " · ZUM REKORD";
    return Tone::Muted;
  }
  if (in.recordMedal >= 3) {
    int delta = in.score - RoundEven(f * std::max(in.record, in.diamondLine));
    bool missed = in.misses > 0;
    out += delta < 0 ? "▼ " : missed ? "▲ +" : "★ +";
    AppendGerman(out, delta);
    out += missed || delta < 0 ? " · MEISTER-KURS" : " · DIAMANT-KURS";
    return delta < 0 ? Tone::Cream : missed ? Tone::Gold : Tone::Diamond;
  }
  int delta = in.score - RoundEven(f * in.goldLine);
  out += delta < 0 ? "▼ " : "▲ +";
  AppendGerman(out, delta);
  out += delta < 0 ? " · BIS GOLD-KURS" : " · GOLD-KURS";
  return delta < 0 ? Tone::Cream : Tone::Gold;
}

void TikoHudLines::WriteArtistPace(std::string& out, int delta) {
  out.assign(delta < 0 ? "Hinter OSTRABEL −" : "Vor OSTRABEL +");
  // The wording already carries the sign, so only the size is added. Converting to double first
  // keeps the lowest int from overflowing in abs.
  AppendGerman(out, std::abs(static_cast<double>(delta)));
}

float TikoHudLines::ArtistFill(int delta, int target) {
  // The factor 2 fills the rail at a lead of a quarter of the target: 250 on 1000 gives 1.
  // BountyFill has no such factor and needs half.
  return std::clamp(2.0f * static_cast<float>(delta) / static_cast<float>(std::max(1, target)) + 0.5f, 0.0f, 1.0f);
}

void TikoHudLines::WriteBountyPace(std::string& out, std::string_view alias, int delta) {
  out.assign("Jagd auf ");
  out += alias;
  out += delta < 0 ? " · −" : " · +";
  AppendGerman(out, std::abs(static_cast<double>(delta)));
}

float TikoHudLines::BountyFill(int delta, int bountyScore) {
  return std::clamp(static_cast<float>(delta) / static_cast<float>(std::max(1, bountyScore)) + 0.5f, 0.0f, 1.0f);
}

void TikoHudLines::WriteBountyGoal(std::string& out, int bountyScore) {
  out.assign("Kopfgeld +30 V · Ziel ");
  AppendGerman(out, bountyScore);
}

float TikoHudLines::BountyGoalFill(int score, int bountyScore) {
  if (bountyScore <= 0) return 1;  // nothing to reach: no division by zero
  return std::clamp(static_cast<float>(score) / static_cast<float>(bountyScore), 0.0f, 1.0f);
}

int TikoHudLines::ReachPercent(double fraction) { return std::clamp(RoundEven(fraction * 100), 1, 99); }

std::string TikoHudLines::ReachPassedNotice(double before) {
  // Floored, so 0.576 reads 57. A value that is not finite counts as 1, and the clamp comes before
  // the cast because an int cannot hold every double.
  double floored = std::isfinite(before) ? std::floor(before * 100) : 1.0;
  auto percent = static_cast<int>(std::clamp(floored, 1.0, 99.0));
  return "★ WEITER ALS JE ZUVOR · " + std::to_string(percent) + " % ÜBERHOLT";
}

void TikoHudLines::WriteJudgement(std::string& out, Grade grade, double error, bool holdEnded, bool gesture,
                                  bool practice) {
  out.assign(GradeWord(grade));
  bool hit = grade == Grade::PerfectPlus || grade == Grade::Perfect || grade == Grade::Good;
  if (hit && holdEnded) {
    out += "\n<size=21>";
    out += gesture ? "gewischt" : "gehalten";
    out += "</size>";
    return;
  }
  // Good always gets its timing, the perfect grades only in practice and beyond 35 ms. An error of
  // −0.042 adds "früh 42 ms"; grades that are no hit keep the bare word.
  if (!(grade == Grade::Good || (hit && practice && std::abs(error) > 0.035))) return;
  out += "\n<size=21>";
  out += error < 0 ? "früh " : "spät ";
  out += std::to_string(RoundEven(std::abs(error) * 1000));
  out += " ms</size>";
}

// An error of 0 lands at 0.5 and +0.0675 at 0.75; anything outside the span sticks to the nearer
// end.
float TikoHudLines::TimingPosition(double error) {
  return static_cast<float>(std::clamp((error + 0.135) / 0.27, 0.0, 1.0));
}

int TikoHudLines::ComboMilestone(int combo) {
  if (combo < 25) return 0;
  if (combo < 50) return 25;
  // Integer division drops the remainder: 137 / 50 is 2, which gives 100.
  return combo / 50 * 50;
}

std::string TikoHudLines::MilestoneNotice(int milestone, bool inFlow) {
  std::string text = std::to_string(milestone) + " KOMBO";
  if (inFlow) text += milestone > 199 ? " · VOLLER FLOW" : " · IM FLOW";
  return text;
}

}  // namespace tiko
