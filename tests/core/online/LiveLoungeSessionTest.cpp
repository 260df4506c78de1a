/*
 * Follows a lounge visit from construction through listening and tapping to a claim or a
 * cancellation. Advance adds listening time and sets whether the session is eligible; Tap counts
 * beats only while it is eligible and not complete. Enough time completes the visit, which
 * MarkClaimed requires, and a claim and a cancellation exclude each other. Credit depends on the
 * origin plus a bonus for eight matched beats.
 */
#include "core/online/LiveLoungeSession.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include "base/Errors.h"

namespace tiko {
namespace {

// Beats lie 0.5 s apart, more than twice the 0.18 s tap tolerance, so a tap here can reach just
// one of them.
const std::vector<double> kBeats = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0};

// Advances one short step because a new session is not eligible and would refuse each tap. The
// revive origin also needs a non-empty context, or the constructor throws.
LiveLoungeSession Listening(LoungeOrigin origin = LoungeOrigin::Wallet) {
  LiveLoungeSession session(origin, origin == LoungeOrigin::Revive ? "run-7" : "", LiveLoungeSession::PlayerSeconds);
  session.Advance(0.016, true);
  return session;
}

TEST(LiveLoungeSession, Construction) {
  LiveLoungeSession session(LoungeOrigin::Wallet, "", 60);
  EXPECT_THAT(session.Id(), testing::MatchesRegex("[0-9a-f]{32}"));
  EXPECT_NE(session.Id(), LiveLoungeSession(LoungeOrigin::Wallet, "", 60).Id());
  EXPECT_EQ(session.Elapsed(), 0);
  EXPECT_FALSE(session.Eligible());
  EXPECT_FALSE(session.Complete());
  EXPECT_EQ(session.Credit(), 25);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double seconds : {0.0, -1.0, nan, inf}) {
    EXPECT_THROW(LiveLoungeSession(LoungeOrigin::Wallet, "", seconds), ArgumentError) << seconds;
  }
  EXPECT_THROW(LiveLoungeSession(LoungeOrigin::Revive, "", 60), ArgumentError);
  // The value 2 lies outside the known origins; the context is filled in so that the origin alone
  // causes the refusal.
  EXPECT_THROW(LiveLoungeSession(static_cast<LoungeOrigin>(2), "x", 60), ArgumentError);
  // EXPECT_THROW checks the type only, so the message is compared in a separate catch.
  try {
    LiveLoungeSession(LoungeOrigin::Revive, "", 60);
  } catch (const ArgumentError& error) {
    EXPECT_STREQ(error.what(), "Invalid lounge session");
  }
  EXPECT_EQ(LiveLoungeSession(LoungeOrigin::Revive, "ctx", 60).Credit(), 0);
}

TEST(LiveLoungeSession, LongFramesCountAQuarterSecond) {
  LiveLoungeSession session(LoungeOrigin::Wallet, "", 60);
  // Each 1.0 s step counts as 0.25 s: 239 steps give 59.75 s, and the 240th reaches 60 exactly.
  for (int i = 0; i < 239; ++i) session.Advance(1.0, true);
  EXPECT_DOUBLE_EQ(session.Elapsed(), 59.75);
  EXPECT_FALSE(session.Complete());
  session.Advance(1.0, true);
  EXPECT_TRUE(session.Complete());
  EXPECT_EQ(session.Elapsed(), 60);
  // The step that completes the visit leaves it eligible until the next step, but taps refuse.
  EXPECT_TRUE(session.Eligible());
  EXPECT_FALSE(session.Tap(1.0, kBeats, 0));
  session.Advance(0.016, true);
  EXPECT_FALSE(session.Eligible());
}

TEST(LiveLoungeSession, BadStepsAddNothingButUpdateEligibility) {
  LiveLoungeSession session(LoungeOrigin::Wallet, "", 60);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double step : {-1.0, 0.0, inf, nan}) {
    session.Advance(step, true);
    EXPECT_TRUE(session.Eligible());
    // A valid step without listening adds no time either, which is why the total below is still 0.
    session.Advance(0.1, false);
    EXPECT_FALSE(session.Eligible());
  }
  EXPECT_DOUBLE_EQ(session.Elapsed(), 0);
}

TEST(LiveLoungeSession, TapsMatchTheNearestBeat) {
  auto session = Listening();
  const std::vector<double> close = {1.0, 1.25};
  // 1.125 lies 0.125 s from both beats. Taking the later one explains the next lines: 1.25 repeats
  // that beat and is refused, while 1.1 can still claim the beat at 1.0.
  EXPECT_TRUE(session.Tap(1.125, close, 0));   // exactly halfway: the later beat
  EXPECT_FALSE(session.Tap(1.25, close, 0));   // same beat, same loop
  EXPECT_TRUE(session.Tap(1.2, close, 1));     // same beat, next loop
  EXPECT_TRUE(session.Tap(1.1, close, 0));     // the nearer, earlier beat
  EXPECT_TRUE(session.Tap(0.32, kBeats, 2));   // 0.18 before the first beat
  EXPECT_FALSE(session.Tap(5.19, kBeats, 2));  // 0.19 after the last
  EXPECT_TRUE(session.Tap(5.18, kBeats, 2));
  EXPECT_FALSE(session.Tap(1.0, kBeats, -1));
  EXPECT_FALSE(session.Tap(std::numeric_limits<double>::quiet_NaN(), kBeats, 0));
  EXPECT_FALSE(session.Tap(1.0, {}, 0));
  // Five of the taps above were accepted; refused ones must leave the count alone.
  EXPECT_EQ(session.Groove(), 5);
}

TEST(LiveLoungeSession, TapsNeedEligibleListening) {
  LiveLoungeSession session(LoungeOrigin::Wallet, "", 60);
  EXPECT_FALSE(session.Tap(1.0, kBeats, 0));
  session.Advance(0.016, false);
  EXPECT_FALSE(session.Tap(1.0, kBeats, 0));
}

TEST(LiveLoungeSession, EightBeatsGiveTheBonus) {
  auto wallet = Listening();
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(wallet.Tap(kBeats[static_cast<std::size_t>(i)], kBeats, 0));
  EXPECT_TRUE(wallet.Bonus());
  // This beat has not been used yet, so the refusal comes from the full count of eight and not
  // from a repeat.
  EXPECT_FALSE(wallet.Tap(kBeats[8], kBeats, 0));
  EXPECT_EQ(wallet.Groove(), 8);
  EXPECT_EQ(wallet.Credit(), 30);
  auto revive = Listening(LoungeOrigin::Revive);
  for (int i = 0; i < 8; ++i) revive.Tap(kBeats[static_cast<std::size_t>(i)], kBeats, 0);
  EXPECT_EQ(revive.Credit(), 5);
  EXPECT_EQ(revive.ReviveContext(), "run-7");
}

TEST(LiveLoungeSession, BeatKeyOverflowRefusesTheTap) {
  auto session = Listening();
  EXPECT_FALSE(session.Tap(1.0, kBeats, std::numeric_limits<int>::max()));
  // With ten beats per loop, 214748363 * 10 + 1 = 2147483631 still fits an int, whereas the
  // largest loop number times ten does not.
  EXPECT_TRUE(session.Tap(1.0, kBeats, std::numeric_limits<int>::max() / 10 - 1));
}

TEST(LiveLoungeSession, ClaimAndCancel) {
  LiveLoungeSession session(LoungeOrigin::Wallet, "", 1);
  EXPECT_THROW(session.MarkClaimed(), InvalidOperation);
  for (int i = 0; i < 4; ++i) session.Advance(0.25, true);
  session.MarkClaimed();
  EXPECT_TRUE(session.Claimed());
  // Claiming ends eligibility at once, unlike completing, which leaves it until the next step.
  EXPECT_FALSE(session.Eligible());
  EXPECT_THROW(session.MarkClaimed(), InvalidOperation);
  // Cancelling after the claim changes nothing: the visit stays complete and is not marked as
  // cancelled.
  session.Cancel();
  EXPECT_FALSE(session.Cancelled());
  EXPECT_TRUE(session.Complete());

  LiveLoungeSession left(LoungeOrigin::Wallet, "", 1);
  for (int i = 0; i < 4; ++i) left.Advance(0.25, true);
  left.Cancel();
  EXPECT_TRUE(left.Cancelled());
  // Cancelling before the claim takes completion back, although the full second was listened to,
  // so MarkClaimed throws.
  EXPECT_FALSE(left.Complete());
  try {
    left.MarkClaimed();
    ADD_FAILURE();
  } catch (const InvalidOperation& error) {
    EXPECT_STREQ(error.what(), "Session not ready");
  }
  // A cancelled session cannot be revived by further listening.
  left.Advance(0.25, true);
  EXPECT_FALSE(left.Eligible());
}

}  // namespace
}  // namespace tiko
