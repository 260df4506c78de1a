// The arena client's answers: the first byte picks the route whose answer the rest is, read as the
// client reads it (blank, unreadable or read). A read record must write and read back the same.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/Json.h"
#include "base/Text.h"
#include "core/online/ArenaRadioCatalog.h"
#include "core/online/ArenaReceipt.h"
#include "core/online/ArenaState.h"
#include "core/online/CompetitionBoard.h"
#include "core/online/CompetitionReceipt.h"
#include "core/online/StageWishes.h"
#include "fuzz/RoundTrip.h"

namespace {

template <class T>
void ReadAnswer(const std::string& body) {
  if (tiko::IsBlank(body)) return;
  T record;
  try {
    record = tiko::JsonRead<T>(body);
  } catch (const std::exception&) {
    return;  // unreadable: the client keeps what it had
  }
  tiko::fuzz::ExpectRoundTrip(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      ReadAnswer<tiko::ArenaState>(body);
      break;
    case 1:
      ReadAnswer<tiko::ArenaReceipt>(body);
      break;
    case 2:
      ReadAnswer<tiko::CompetitionReceipt>(body);
      break;
    case 3:
      ReadAnswer<tiko::CompetitionBoard>(body);
      break;
    case 4:
      ReadAnswer<tiko::DailySetlist>(body);
      break;
    case 5:
      ReadAnswer<tiko::ArenaRadioCatalog>(body);
      break;
    default:
      ReadAnswer<tiko::StageWishResponse>(body);
      break;
  }
  return 0;
}
