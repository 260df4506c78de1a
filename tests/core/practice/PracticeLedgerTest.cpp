/*
 * Covers the ledger that keeps practice attempts per key and answers each accepted one with a
 * review of the current, previous and best attempt. Record refuses unusable input, clamps the
 * rest, compares it with the stored best and then counts it. The ledger holds 24 keys, and a new
 * one beyond that pushes out the key that was recorded first.
 */
#include "core/practice/PracticeLedger.h"

#include <gtest/gtest.h>

#include <limits>

namespace tiko {
namespace {

// Takes the combo before the misses, the reverse of the order in PracticeAttempt. The default of
// 10 contacts matters, since Record refuses an attempt with none.
PracticeAttempt Attempt(double accuracy, int combo, int contacts = 10, int misses = 0) {
  return PracticeAttempt{accuracy, misses, combo, contacts};
}

// The flag becomes "full" or "arcade", and an empty part keeps its separators. Numbers use a
// decimal point and the shortest digits that read back exactly, with exponents such as 1E-05; a
// change in this format would make existing keys miss.
TEST(PracticeLedger, KeyJoinsTheNineValuesInvariantly) {
  EXPECT_EQ(PracticeLedger::Key("song", "rec", "full-2", 3, false, 12.5, 0.1, 30, 42),
            "song|rec|full-2|3|full|12.5|0.1|30|42");
  EXPECT_EQ(PracticeLedger::Key("a", "", "r", 0, true, 0, -2, 1.0 / 3, 0), "a||r|0|arcade|0|-2|0.3333333333333333|0");
  EXPECT_EQ(PracticeLedger::Key("s", "r", "v", -1, true, 0.00001, 1e20, -0.5, -3),
            "s|r|v|-1|arcade|1E-05|1E+20|-0.5|-3");
}

TEST(PracticeLedger, FirstAttemptHasNoPrevious) {
  PracticeLedger ledger;
  auto review = ledger.Record("k", Attempt(80, 5));
  ASSERT_TRUE(review);
  EXPECT_EQ(review->Number, 1);
  EXPECT_FALSE(review->Previous);
  EXPECT_EQ(review->Current, Attempt(80, 5));
  EXPECT_EQ(review->Best, Attempt(80, 5));
}

TEST(PracticeLedger, RefusesUnusableAttemptsWithoutChange) {
  PracticeLedger ledger;
  EXPECT_FALSE(ledger.Record("k", Attempt(80, 5, 0)));
  EXPECT_FALSE(ledger.Record("", Attempt(80, 5)));
  EXPECT_FALSE(ledger.Record("k", Attempt(std::numeric_limits<double>::quiet_NaN(), 5)));
  EXPECT_FALSE(ledger.Record("k", Attempt(std::numeric_limits<double>::infinity(), 5)));
  // The refusal has to come before an entry is created, or an empty one would take up a place.
  EXPECT_EQ(ledger.Size(), 0u);
  EXPECT_EQ(ledger.Find("k"), nullptr);
}

// Accuracy is held within 0 to 100, and negative misses and combo become 0. The review shows the
// clamped values, not the ones passed in.
TEST(PracticeLedger, ClampsTheStoredCopy) {
  PracticeLedger ledger;
  auto review = ledger.Record("k", PracticeAttempt{140, -3, -1, 7});
  ASSERT_TRUE(review);
  EXPECT_EQ(review->Current, (PracticeAttempt{100, 0, 0, 7}));
  EXPECT_EQ(ledger.Record("k", PracticeAttempt{-5, 1, 2, 3})->Current, (PracticeAttempt{0, 1, 2, 3}));
}

TEST(PracticeLedger, BestByAccuracyThenComboOlderOnATie) {
  PracticeLedger ledger;
  ledger.Record("k", Attempt(80, 5, 10));
  // A combo of 50 does not help against lower accuracy; combo decides only when accuracy is equal.
  EXPECT_EQ(ledger.Record("k", Attempt(70, 50))->Best, Attempt(80, 5, 10));
  EXPECT_EQ(ledger.Record("k", Attempt(80, 6))->Best, Attempt(80, 6));
  EXPECT_EQ(ledger.Record("k", Attempt(80, 6, 99))->Best, Attempt(80, 6));  // full tie: older stays
  auto review = ledger.Record("k", Attempt(90, 1));
  EXPECT_EQ(review->Number, 5);
  // Previous is the attempt recorded just before, even though it never became the best.
  EXPECT_EQ(review->Previous, Attempt(80, 6, 99));
  EXPECT_EQ(review->Best, Attempt(90, 1));
  EXPECT_EQ(ledger.Find("k")->Count, 5);
}

TEST(PracticeLedger, TheTwentyFifthKeyPushesOutTheFirstRecorded) {
  PracticeLedger ledger;
  for (int i = 0; i < 24; ++i) ledger.Record("key" + std::to_string(i), Attempt(50, 1));
  ledger.Record("key0", Attempt(60, 1));  // practised again: keeps its place in the queue
  EXPECT_EQ(ledger.Size(), 24u);
  ledger.Record("new", Attempt(50, 1));
  EXPECT_EQ(ledger.Size(), 24u);
  EXPECT_EQ(ledger.Find("key0"), nullptr);
  EXPECT_NE(ledger.Find("key1"), nullptr);
  EXPECT_NE(ledger.Find("new"), nullptr);
  // The evicted key has lost its history and starts again at 1. Its return pushes out key1, by now
  // the oldest.
  EXPECT_EQ(ledger.Record("key0", Attempt(50, 1))->Number, 1);
  EXPECT_EQ(ledger.Find("key1"), nullptr);
}

}  // namespace
}  // namespace tiko
