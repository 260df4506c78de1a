// The radio's status ("/api/status") and now-playing ("/api/radio/now") answers, read as the live
// radio, the lobby and the lounge read them.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/Json.h"
#include "core/radio/RadioStatus.h"
#include "fuzz/RoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tiko::RadioStatus status;
  try {
    status = tiko::JsonRead<tiko::RadioStatus>(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
    return 0;
  }
  tiko::fuzz::ExpectRoundTrip(status);
  return 0;
}
