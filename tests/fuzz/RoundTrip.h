#pragma once
// The fuzz targets' oracle for records read from outside bytes: what was read writes as JSON that
// reads back to the same record, written the same.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Json.h"

namespace tiko::fuzz {

template <class T>
void ExpectRoundTrip(const T& record) {
  const std::string written = JsonWrite(record);
  const std::string again = JsonWrite(JsonRead<T>(written));
  if (again != written) {
    std::fprintf(stderr, "round trip differs:\n%s\n%s\n", written.c_str(), again.c_str());
    std::abort();
  }
}

}  // namespace tiko::fuzz
