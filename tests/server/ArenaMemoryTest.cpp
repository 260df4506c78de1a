// The arena's memory over a long run: a hundred thousand statistics, registrations, shouts and
// records, answered in-process by the server's own routes, leave every kind within its window;
// new registrations are rated per minute.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/Json.h"
#include "base/TempFolder.h"
#include "server/ArenaStandIn.h"
#include "server/ArenaTestData.h"

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

std::string Hex(std::size_t value, std::size_t length) {
  std::string text(length, '0');
  for (std::size_t i = length; i-- > 0 && value > 0; value /= 16) text[i] = "0123456789abcdef"[value % 16];
  return text;
}

Request Posted(const std::string& route, const std::string& body, const std::string& client = "") {
  Request request{.method = "POST", .path = "/api/arena/" + route, .body = body};
  if (!client.empty()) {
    request.headers.emplace("X-Arena-Client", client);
    request.headers.emplace("Authorization", "Bearer " + kToken);
  }
  return request;
}

// Each kind the arena keeps has its window: a server that takes a hundred thousand statistics,
// registrations, shouts and records holds no more than its limits.
TEST(ArenaStandInMemory, AHundredThousandPostsLeaveItsMemoryBounded) {
  TempFolder temp;
  StandInServer server({"", (fs::path(temp.Path()) / "certs").string(), 0});
  ArenaStandIn arena(server, "", ArenaStandIn::LoadSeed(""));  // in memory: the journal has its own test
  const ArenaLimits limits;
  for (std::size_t i = 0; i < 100'000; ++i) {
    arena.SetUtcNow(kNoon + static_cast<std::int64_t>(i));  // one registration a second stays below the rate
    const std::string client = Hex(i, 32);
    ASSERT_EQ(server.Handle(Posted("stats", R"({"v":1,"n":)" + std::to_string(i) + "}")).status, 200) << i;
    ASSERT_EQ(server.Handle(Posted("session", R"({"client":")" + client + R"(","token":")" + kToken + R"("})")).status,
              200)
        << i;
    if (i % 4 != 0) continue;
    ArenaSubmission shout = Wish('1');
    shout.tx = shout.run = Hex(i, 32);
    shout.song = "ketra-lom";
    shout.mode = "full";
    shout.score = 500;
    ASSERT_EQ(server.Handle(Posted("shout", JsonWrite(shout), client)).status, 200) << i;
    CompetitionSubmission record = Record('1', static_cast<int>(i + 1));
    record.tx = record.run = Hex(i + 1, 32);
    record.mode = i % 8 == 0 ? "daily" : "full";
    record.plan = arena.Plan(ArenaStandIn::DayKey(kNoon + static_cast<std::int64_t>(i)));
    record.sourceRevisions = {"r1", "r1", "r1"};
    record.medleyVersion = 2;
    ASSERT_EQ(server.Handle(Posted("record", JsonWrite(record), client)).status, 200) << i;
  }
  const ArenaStandIn::Sizes held = arena.Held();
  EXPECT_EQ(held.stats, limits.stats);
  EXPECT_EQ(held.sessions, limits.sessions);
  EXPECT_EQ(held.answers, limits.answers);
  EXPECT_LE(held.effects, limits.answers);
  EXPECT_LE(held.sharedRuns, limits.sharedRuns);
  EXPECT_LE(held.boardEntries, held.boards * limits.boardEntries);
  EXPECT_LE(held.boards, 1 + 4 * limits.dailyBoardDays);  // the song's board and the days' daily boards
  EXPECT_EQ(server.RequestCount(), 100'000u * 2 + 25'000u * 2);
  EXPECT_LE(server.Requests().size(), ServerLimits{}.loggedRequests);
}

TEST(ArenaStandInMemory, RegistrationsAreRatedPerMinute) {
  TempFolder temp;
  StandInServer server({"", (fs::path(temp.Path()) / "certs").string(), 0});
  ArenaStandIn arena(server, "", ArenaStandIn::LoadSeed(""));
  arena.SetUtcNow(kNoon);
  const std::size_t rate = ArenaLimits{}.registrationsPerMinute;
  auto registering = [&](std::size_t i) {
    return server.Handle(Posted("session", R"({"client":")" + Hex(i, 32) + R"(","token":")" + kToken + R"("})")).status;
  };
  for (std::size_t i = 0; i < rate; ++i) ASSERT_EQ(registering(i), 200) << i;
  EXPECT_EQ(registering(rate), 429);
  EXPECT_EQ(registering(0), 200);  // a known client is no new registration
  arena.SetUtcNow(kNoon + 60);
  EXPECT_EQ(registering(rate), 200);
}

}  // namespace
}  // namespace tiko::server
