/*
 * Accumulates timing errors one by one without storing them, then derives an offset and its button
 * text. Add feeds the running mean and squared deviation, from which Spread, Reliable and Offset
 * are computed on demand.
 */
#include "core/practice/TimingMeasurement.h"

#include <algorithm>
#include <cmath>

#include "base/NumberFormat.h"
#include "base/Numbers.h"

namespace tiko {

namespace {
constexpr double kLargestError = 0.135001;
constexpr int kReliableCount = 8;
constexpr double kReliableSpread = 0.045;
constexpr double kLargestOffset = 0.3;
}  // namespace

void TimingMeasurement::Add(double error) {
  if (!IsFinite(error) || std::abs(error) > kLargestError) return;
  count_ += 1;
  double newMean = mean_ + (error - mean_) / count_;
  // One factor uses the old mean and one the new, so mean_ may change only afterwards. Errors
  // 0.010 and 0.030 give mean 0.020, sum 0.0002 and spread about 0.014.
  squaredDeviation_ += (error - mean_) * (error - newMean);
  mean_ = newMean;
}

double TimingMeasurement::Spread() const {
  if (count_ < 2) return 0;
  return std::sqrt(std::max(0.0, squaredDeviation_ / (count_ - 1)));
}

bool TimingMeasurement::Reliable() const { return count_ >= kReliableCount && Spread() <= kReliableSpread; }

double TimingMeasurement::Offset(double current) const {
  double wanted = current - mean_;
  // An unknown current offset adopts nothing rather than a NaN that would be saved.
  if (std::isnan(wanted)) wanted = 0;
  return RoundHalfEven(std::max(-kLargestOffset, std::min(kLargestOffset, wanted)), 3);
}

std::string TimingMeasurement::SignedMilliseconds(double seconds) {
  return NumberFormat::Invariant().Format(seconds * 1000, "+0;\u22120;0") + " ms";
}

std::string TimingMeasurement::ActionLabel(double current) const {
  double adopted = Offset(current);
  std::string newText = SignedMilliseconds(adopted);
  // The negated test also sends a NaN offset here, where no difference can be shown. For 0.050 and
  // mean 0.020, the other label shows −20 ms and new +30 ms.
  if (!(std::abs(current) >= 0.0005)) return "Gemessenen Abgleich übernehmen: " + newText;
  return "Korrektur übernehmen (" + SignedMilliseconds(adopted - current) + " → neu " + newText + ")";
}

}  // namespace tiko
