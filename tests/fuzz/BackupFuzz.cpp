// The save transfer's backup reader. The first byte chooses the form: the whole backup text as it
// came, or a profile payload wrapped in an envelope with its right digest, so the mutations reach
// the profile reader and its checks behind the digest.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "base/Json.h"
#include "base/Time.h"
#include "base/TimeZone.h"
#include "profile/TikoProfileArchive.h"

namespace {

// Made once and removed at exit; the text is never freed, so the exit handler can still read it.
const std::string& Folder() {
  static const std::string* folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("tiko-backup-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return new std::string(path.string());
  }();
  return *folder;
}

constexpr const char* kCreated = "2026-12-27T12:00:00.0000000Z";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The wrapped form is only worth its runs when its envelope passes the checks before the payload.
  if (!tiko::TryParseRoundTrip(kCreated, *tiko::TimeZone::Utc())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  tiko::DateTime created;
  try {
    if (data[0] % 2 == 1) {
      tiko::TikoProfileArchive::Envelope envelope;
      envelope.created = kCreated;
      envelope.payload = text;
      envelope.sha256 = tiko::TikoProfileArchive::Hash(text);
      text = tiko::JsonWrite(envelope);  // refuses a payload that is no UTF-8 text
    }
    auto profile = tiko::TikoProfileArchive::Decode(text, created, Folder());
    if (!profile) std::abort();  // a backup that reads gives a profile
  } catch (const std::exception&) {
  }
  return 0;
}
