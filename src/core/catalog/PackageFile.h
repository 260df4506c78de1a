#pragma once
// One entry of a song package manifest: a file of the package folder, its digest and its size.

#include <cstdint>
#include <string>

namespace tiko {

struct PackageFile {
  std::string name;
  std::string sha256;  // 64 lower-case hex digits
  std::int64_t bytes = 0;

  template <class F>
  void Fields(F& f) {
    f("name", name);
    f("sha256", sha256);
    f("bytes", bytes);
  }
};

}  // namespace tiko
