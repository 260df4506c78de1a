// The arena client's answers: the first byte picks the route whose answer the rest is, read as the
// client reads it (blank, unreadable or read). A read record must write and read back the same.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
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
  // In the order of the seeds' first bytes: '1' (49 % 7 == 0) is the state, ..., '0' the stage wishes.
  using Reader = void (*)(const std::string&);
  constexpr Reader kReaders[] = {ReadAnswer<tiko::ArenaState>,         ReadAnswer<tiko::ArenaReceipt>,
                                 ReadAnswer<tiko::CompetitionReceipt>, ReadAnswer<tiko::CompetitionBoard>,
                                 ReadAnswer<tiko::DailySetlist>,       ReadAnswer<tiko::ArenaRadioCatalog>,
                                 ReadAnswer<tiko::StageWishResponse>};
  kReaders[data[0] % std::size(kReaders)](body);
  return 0;
}
