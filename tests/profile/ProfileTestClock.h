#pragma once
// A profile in a temp folder that stands at a chosen moment, and a way to make its next save fail.

#include <memory>
#include <stdexcept>
#include <string>

#include "base/Clock.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/TempFolder.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

struct ProfileAt {
  explicit ProfileAt(DateTime utc = DateTime::FromParts(2026, 11, 18, 12, 0, 0, DateTimeKind::Utc))
      : clock(std::make_shared<ManualClock>(utc)), profile(folder.Path()) {
    profile.UseClock(clock);
  }
  // The stored state as the file would hold it.
  std::string Text() { return JsonWrite(profile); }
  // Every later save raises when it reaches the step.
  void FailSavesAt(AtomicWriteStep step) {
    profile.ObserveSaves([step](AtomicWriteStep reached) {
      if (reached == step) throw IoError("profile", "simulated failure");
    });
  }

  TempFolder folder;
  std::shared_ptr<ManualClock> clock;
  TikoProfile profile;
};

}  // namespace tiko::test
