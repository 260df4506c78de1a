// Note kinds, slide paths and note copies: the small static rules every user of notes shares.
#include <algorithm>
#include <cmath>

#include "core/session/RhythmSession.h"

namespace tiko {

namespace {

constexpr double kEps = RhythmSession::Epsilon;

// Length of a usable path: both arrays present; a mismatched pair is read up to the shorter one.
std::size_t PathLength(const NoteData& note) noexcept {
  if (!note.path_t || !note.path_x) return 0;
  return std::min(note.path_t->size(), note.path_x->size());
}

// Expects u in 0..1. Slope and curvature are zero at both ends, so a ramp joins the flat stretches
// around it without a visible kink.
double Smootherstep(double u) noexcept { return u * u * u * (u * (6.0 * u - 15.0) + 10.0); }

}  // namespace

// Matching is exact and case-sensitive. Any other text, the empty one included, becomes Unknown,
// which counts as neither tap nor hold; Swipe is neither as well.
RhythmSession::Kind RhythmSession::KindOf(std::string_view kind) noexcept {
  if (kind == "tap") return Kind::Tap;
  if (kind == "small") return Kind::Small;
  if (kind == "hold") return Kind::Hold;
  if (kind == "hold_swipe") return Kind::HoldSwipe;
  if (kind == "slide") return Kind::Slide;
  if (kind == "swipe") return Kind::Swipe;
  return Kind::Unknown;
}

bool RhythmSession::IsTap(std::string_view kind) noexcept { return IsTapKind(KindOf(kind)); }
bool RhythmSession::IsHold(std::string_view kind) noexcept { return IsHoldKind(KindOf(kind)); }
bool RhythmSession::Known(std::string_view kind) noexcept { return KindOf(kind) != Kind::Unknown; }
bool RhythmSession::Finite(double x) noexcept { return std::isfinite(x); }

bool RhythmSession::ValidPath(const NoteData& note) noexcept {
  if (!note.path_t || !note.path_x) return false;
  const auto& t = *note.path_t;
  const auto& x = *note.path_x;
  if (t.size() != x.size() || t.size() < 2) return false;
  // The comparisons are written negated so that a NaN fails them too.
  if (!(std::fabs(t[0]) <= kEps) || !(std::fabs(x[0]) <= kEps)) return false;
  const double span = note.end_time - note.time;
  // Integer division pairs the lanes: 0 and 1 give 0, 2 and 3 give 2.
  const double first = (note.lane / 2) * 2.0;  // first lane of the note's thumb
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!std::isfinite(t[i]) || !std::isfinite(x[i])) return false;
    if (i > 0 && !(t[i] > t[i - 1])) return false;
    if (!(t[i] <= span + kEps)) return false;
    double p = note.lane + x[i];
    // For lane 3, first is 2, so the position may run from 1.7 to 3.3 and x from -1.3 to 0.3.
    if (!(p >= first - 0.3 - kEps && p <= first + 1.3 + kEps)) return false;
  }
  return true;
}

double RhythmSession::PathOffset(const NoteData& note, double seconds) noexcept {
  const std::size_t n = PathLength(note);
  if (n == 0) return 0.0;
  const auto& t = *note.path_t;
  const auto& x = *note.path_x;
  if (seconds <= t[0]) return x[0];
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // Earlier tests guarantee seconds >= t[i] here, so the divisor is positive even when two times
    // repeat.
    if (seconds < t[i + 1]) return x[i] + (x[i + 1] - x[i]) * (seconds - t[i]) / (t[i + 1] - t[i]);
  }
  return x[n - 1];
}

// The path is linear between points, so its extremes lie at the two clamped ends or at a point
// strictly between them.
void RhythmSession::PathRange(const NoteData& note, double from, double to, double& low, double& high) noexcept {
  const std::size_t n = PathLength(note);
  if (n == 0) {
    low = high = 0.0;
    return;
  }
  const double span = note.end_time - note.time;
  // Taking the maximum last yields 0 when the span is negative.
  auto clampToNote = [span](double s) { return std::max(0.0, std::min(s, span)); };
  const double a = clampToNote(from);
  const double b = clampToNote(to);
  low = high = PathOffset(note, a);
  double last = PathOffset(note, b);
  low = std::min(low, last);
  high = std::max(high, last);
  const auto& t = *note.path_t;
  const auto& x = *note.path_x;
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i] > a && t[i] < b) {
      low = std::min(low, x[i]);
      high = std::max(high, x[i]);
    }
  }
}

// Sums one eased ramp per step instead of following the straight segments, so a drawn slide may
// start moving before PathOffset does and settle after it.
double RhythmSession::DrawnPathOffset(const NoteData& note, double seconds) noexcept {
  const std::size_t n = PathLength(note);
  if (n == 0) return 0.0;
  const auto& t = *note.path_t;
  const auto& x = *note.path_x;
  if (n == 1) return x[0];
  auto isStep = [&](std::size_t i) { return std::fabs(x[i] - x[i - 1]) >= 1e-9; };
  double r = x[0];
  std::size_t previous = 0;  // index of the earlier step segment, 0 for none
  for (std::size_t i = 1; i < n; ++i) {
    if (!isStep(i)) continue;
    const double delta = x[i] - x[i - 1];
    const double a = t[i - 1];
    const double b = t[i];
    const double m = (a + b) / 2.0;
    // A ramp may reach only halfway into the flat stretch shared with a neighbouring step, which
    // keeps widened ramps from overlapping.
    const double left = previous > 0 ? (a + t[previous]) / 2.0 : t[0];
    std::size_t next = i + 1;
    while (next < n && !isStep(next)) ++next;
    const double right = next < n ? (b + t[next - 1]) / 2.0 : t[n - 1];
    // Short steps widen to at most 0.16 s each side, while longer ones keep their own length. A
    // step from 1.0 to 1.1 alone on a path from 0 to 2 has m = 1.05 and h = 0.16, so it is drawn
    // from 0.89 to 1.21.
    const double h = std::max((b - a) / 2.0, std::min(0.16, std::min(m - left, right - m)));
    if (seconds <= m - h) {
      // before the step
    } else if (seconds >= m + h) {
      r += delta;
    } else {
      // With h at zero one of the branches above has already taken the time, so this never divides
      // by zero.
      const double u = (seconds - (m - h)) / (2.0 * h);
      r += delta * Smootherstep(u);
    }
    previous = i;
  }
  return r;
}

NoteData RhythmSession::Copy(const NoteData& note) { return note; }

}  // namespace tiko
