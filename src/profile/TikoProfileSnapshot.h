#pragma once
// A copy of every stored field of a profile, taken before a change and put back over the same
// object when the change fails. The object itself stays: whoever holds the profile keeps a valid
// reference, and the restored fields are exactly the stored ones (the saved text is byte-identical).

#include "profile/TikoProfile.h"

namespace tiko {

class TikoProfileSnapshot {
 public:
  explicit TikoProfileSnapshot(TikoProfile& profile);
  // Puts every stored field back and rebuilds the ledger index.
  void Restore();
  // Runs the change; on any error restores the profile (and the run, when one is given) and raises
  // the same error again.
  template <class Change>
  static auto Guard(TikoProfile& profile, TikoRun* run, Change&& change) {
    TikoProfileSnapshot snapshot(profile);
    std::optional<TikoRun> runBefore;
    if (run) runBefore = *run;
    try {
      return change();
    } catch (...) {
      snapshot.Restore();
      if (run) *run = std::move(*runBefore);
      throw;
    }
  }

 private:
  TikoProfile& profile_;
  TikoProfile saved_;
};

// Every stored field of `from` assigned to `to`, field by field; private state (folder, catalog,
// clock, save hooks) stays as it is. A target that is queried afterwards needs ReindexLedger.
void CopyStoredFields(TikoProfile& from, TikoProfile& to);
// Every stored field set to its zero value (0, false, empty), as a saved text with absent keys reads.
void ZeroStoredFields(TikoProfile& profile);

}  // namespace tiko
