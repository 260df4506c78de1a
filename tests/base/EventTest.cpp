/*
 * Checks how an event treats its handlers: each raise works on the subscriptions present when it
 * began, costs no allocation, and drops a handler by its token. The last test covers the names
 * that ErrorKind gives to exceptions.
 */
#include "base/Event.h"

#include <gtest/gtest.h>

#include "base/AllocationCounter.h"
#include "base/Errors.h"

namespace tiko {
namespace {

TEST(Event, HandlersMayChangeSubscriptionsWhileRaised) {
  Event<int> event;
  std::vector<std::string> calls;
  // Declared before the first handler, which captures it by reference; the real token is filled in
  // before anything is raised.
  Event<int>::Token second = 0;
  event.Subscribe([&](int v) {
    calls.push_back("first " + std::to_string(v));
    event.Unsubscribe(second);  // still called in this raise: it is in the snapshot
    event.Subscribe([&](int w) { calls.push_back("late " + std::to_string(w)); });
    if (v == 1) event.Raise(2);  // re-entry
  });
  second = event.Subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
  event.Raise(1);
  // Raise(1) starts with first and second. Inside it first removes second, adds a late handler and
  // raises 2, which reaches first and that late handler but not the one added during it. Then the
  // outer raise goes on to second. Left are first and two late handlers, hence 3.
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "late 2", "second 1"}));
  EXPECT_EQ(event.Count(), 3u);
}

TEST(Event, RaisingAllocatesNothing) {
  Event<int> event;
  int sum = 0;
  for (int i = 0; i < 3; ++i) event.Subscribe([&sum](int v) { sum += v; });
  // Subscribing may allocate, so it is done before this reading; the checks come after the second
  // one because they may allocate too.
  AllocationTally before = ThisThreadAllocations();
  for (int i = 0; i < 100; ++i) event.Raise(1);
  AllocationTally after = ThisThreadAllocations();
  EXPECT_EQ(sum, 300);
  EXPECT_EQ(after.allocations - before.allocations, 0);
  EXPECT_EQ(after.frees - before.frees, 0);
}

TEST(Event, UnsubscribeByToken) {
  Event<> event;
  int count = 0;
  auto token = event.Subscribe([&] { ++count; });
  EXPECT_TRUE(event.Unsubscribe(token));
  EXPECT_FALSE(event.Unsubscribe(token));
  event.Raise();
  EXPECT_EQ(count, 0);
}

TEST(Errors, StableKindNames) {
  EXPECT_EQ(ErrorKind(ArgumentOutOfRange("lane", "Lane must be 0 to 3")), "ArgumentOutOfRange");
  EXPECT_EQ(ArgumentOutOfRange("lane", "x").Parameter(), "lane");
  EXPECT_EQ(ErrorKind(IoError("/a", "No such file")), "IoError");
  // A standard exception reports the general name instead of its own type.
  EXPECT_EQ(ErrorKind(std::runtime_error("x")), "Exception");
  EXPECT_EQ(ErrorKind(OverflowError()), "OverflowError");
}

}  // namespace
}  // namespace tiko
