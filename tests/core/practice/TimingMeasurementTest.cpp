/*
 * Checks the collection of timing errors in seconds and the offset derived from them. Add keeps
 * only finite errors within a limit, Mean and Spread summarise them, and Reliable asks for enough
 * values that agree. Offset subtracts the mean from the current offset, and ActionLabel puts the
 * resulting change into German text.
 */
#include "core/practice/TimingMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tiko {
namespace {

TimingMeasurement Of(std::initializer_list<double> errors) {
  TimingMeasurement measurement;
  for (double error : errors) measurement.Add(error);
  return measurement;
}

TEST(TimingMeasurement, IgnoresErrorsBeyondAGoodHitAndNonFiniteOnes) {
  TimingMeasurement measurement =
      Of({0.2, -0.136, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()});
  EXPECT_EQ(measurement.Count(), 0);
  EXPECT_EQ(measurement.Mean(), 0.0);
  // The limit of 0.135 itself still counts, while 0.136 on either side of zero is too far.
  measurement.Add(0.135);
  EXPECT_EQ(measurement.Count(), 1);
}

TEST(TimingMeasurement, MeanAndSampleSpread) {
  TimingMeasurement measurement = Of({0.01, 0.03, -0.01, 0.05});
  EXPECT_NEAR(measurement.Mean(), 0.02, 1e-15);
  // The squared deviations from 0.02 add up to 0.002 and are divided by 3, one less than the
  // number of values. A single value would divide by zero, so its spread is 0.
  EXPECT_NEAR(measurement.Spread(), std::sqrt(0.002 / 3), 1e-12);
  EXPECT_EQ(Of({0.07}).Spread(), 0.0);
}

TEST(TimingMeasurement, ReliableFromEightConsistentValues) {
  EXPECT_FALSE(Of({0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01}).Reliable());
  TimingMeasurement eight = Of({0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01});
  EXPECT_TRUE(eight.Reliable());
  EXPECT_NEAR(eight.Spread(), 0.0, 1e-15);
  // Eight values are enough in number, but they swing by 0.1 s around a mean of 0.
  EXPECT_FALSE(Of({0.1, -0.1, 0.1, -0.1, 0.1, -0.1, 0.1, -0.1}).Reliable());
}

TEST(TimingMeasurement, OffsetIsClampedAndRoundedToEvenMilliseconds) {
  EXPECT_DOUBLE_EQ(Of({-0.1}).Offset(-0.2), -0.1);
  TimingMeasurement far;
  far.Add(-0.13);
  EXPECT_DOUBLE_EQ(far.Offset(0.25), 0.3);
  EXPECT_DOUBLE_EQ(Of({0.1}).Offset(-0.3), -0.3);
  // 12.5 ms lies halfway and goes to the even 12; 13.5 ms on the next line goes to 14.
  EXPECT_DOUBLE_EQ(Of({-0.0125}).Offset(0), 0.012);
  EXPECT_DOUBLE_EQ(Of({-0.0135}).Offset(0), 0.014);
  EXPECT_DOUBLE_EQ(Of({0.0123456}).Offset(0), -0.012);
  EXPECT_EQ(Of({0.01}).Offset(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(TimingMeasurement, AnOffsetFurtherThanThreeTenthsIsClamped) {
  // Single errors stay within a Good hit, so a distance of 0.4 s needs a current offset too.
  TimingMeasurement measurement = Of({-0.13, -0.13});
  EXPECT_DOUBLE_EQ(measurement.Offset(0.27), 0.3);
  EXPECT_DOUBLE_EQ(Of({0.13}).Offset(-0.27), -0.3);
}

TEST(TimingMeasurement, ActionLabelOffersTheMeasuredOffset) {
  TimingMeasurement measurement = Of({0.012});
  EXPECT_EQ(measurement.ActionLabel(0), "Gemessenen Abgleich übernehmen: \u221212 ms");
  // A current offset of 0.4 ms rounds to 0 ms, so the short label is used.
  EXPECT_EQ(measurement.ActionLabel(0.0004), "Gemessenen Abgleich übernehmen: \u221212 ms");
  // The mean of 12 ms gives a change of -12 ms, and 20 - 12 leaves +8. The signs are the true
  // minus character, not a hyphen, and a result of 0 carries no sign.
  EXPECT_EQ(measurement.ActionLabel(0.02), "Korrektur übernehmen (\u221212 ms → neu +8 ms)");
  EXPECT_EQ(Of({0.02}).ActionLabel(0.02), "Korrektur übernehmen (\u221220 ms → neu 0 ms)");
  EXPECT_EQ(Of({-0.03}).ActionLabel(0), "Gemessenen Abgleich übernehmen: +30 ms");
}

}  // namespace
}  // namespace tiko
