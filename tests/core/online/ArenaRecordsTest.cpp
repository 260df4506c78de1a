/*
 * Pins the JSON form of the online records: which keys each type writes and in which order, how a
 * partial answer is read, and whether a submission survives writing and reading back. Key lists
 * come from default-constructed values, so the expectations hold without any field being filled
 * in.
 */
#include <gtest/gtest.h>

#include "base/Json.h"
#include "core/online/ArenaReceipt.h"
#include "core/online/ArenaSubmission.h"
#include "core/online/CompetitionReceipt.h"
#include "core/online/CompetitionSubmission.h"

namespace tiko {
namespace {

// Converts a default-constructed T, so a type that left out empty or zero fields would show up
// here as a shorter list.
template <class T>
std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  JsonValue value = ToJson(T{});
  for (const auto& item : value.items()) keys.push_back(item.key());
  return keys;
}

// Comparing vectors makes the order count as well as the names: swapping two fields in a record
// fails here even if readers would still find both.
TEST(ArenaRecords, FieldsInWireOrder) {
  EXPECT_EQ(
      Keys<CompetitionSubmission>(),
      (std::vector<std::string>{"tx", "run", "alias", "song", "difficulty", "mode", "revision", "plan",
                                "sourceRevisions", "score", "combo", "misses", "medleyVersion", "accuracy", "trace"}));
  EXPECT_EQ(Keys<ArenaSubmission>(),
            (std::vector<std::string>{"tx", "run", "alias", "song", "difficulty", "mode", "score", "combo", "misses",
                                      "hits", "tracks", "accuracy", "seconds", "activeSeconds", "publishChat"}));
  EXPECT_EQ(Keys<ArenaReceipt>(),
            (std::vector<std::string>{"ok", "tx", "chat", "message", "error", "cost", "reward", "eventId"}));
  EXPECT_EQ(Keys<CompetitionReceipt>(), (std::vector<std::string>{"ok", "tx", "message", "reward", "cost", "claimed"}));
  EXPECT_EQ(Keys<ScorePoint>(), (std::vector<std::string>{"time", "score"}));
}

// The unknown "extra" key must be skipped rather than refused, and absent keys must not make the
// read fail.
TEST(ArenaRecords, MissingFieldsOfAnAnswerKeepTheirDefaults) {
  auto receipt = JsonRead<CompetitionReceipt>(R"({"ok": true, "tx": "abc", "extra": 5})");
  EXPECT_TRUE(receipt.ok);
  EXPECT_EQ(receipt.tx, "abc");
  EXPECT_EQ(receipt.reward, 0);
  EXPECT_EQ(receipt.message, "");
}

TEST(ArenaRecords, SubmissionRoundTrip) {
  CompetitionSubmission entry;
  entry.tx = "0123456789abcdef0123456789abcdef";
  entry.sourceRevisions = {"a", "b"};
  entry.accuracy = 97.5;
  // 12.34 has no exact binary form, so equality after the round trip also demands that numbers are
  // written with enough digits.
  entry.trace = {{0, 0}, {12.34, 5600}};
  EXPECT_EQ(JsonRead<CompetitionSubmission>(JsonWrite(entry)), entry);
}

}  // namespace
}  // namespace tiko
