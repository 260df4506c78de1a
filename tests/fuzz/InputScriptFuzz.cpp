// The input-script reader: any text is either a list of events or refused with ArgumentError.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Errors.h"
#include "engine/input/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::InputScript script;
  try {
    script.AddJson(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const tiko::ArgumentError&) {
    return 0;
  }
  while (script.Next(1e300)) {
  }
  return 0;
}
