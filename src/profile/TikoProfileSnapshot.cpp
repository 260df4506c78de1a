#include "profile/TikoProfileSnapshot.h"

#include <vector>

namespace tiko {
namespace {

struct FieldAddresses {
  std::vector<void*> addresses;
  template <class T>
  void operator()(const char*, T& field) {
    addresses.push_back(&field);
  }
};

// Both profiles list the same fields in the same order, so the n-th address of the source has the
// type of the n-th field of the target.
struct FieldAssigner {
  const std::vector<void*>& from;
  std::size_t next = 0;
  template <class T>
  void operator()(const char*, T& field) {
    field = *static_cast<const T*>(from[next++]);
  }
};

struct FieldZeroer {
  template <class T>
  void operator()(const char*, T& field) {
    field = T{};
  }
};

}  // namespace

void CopyStoredFields(TikoProfile& from, TikoProfile& to) {
  FieldAddresses source;
  from.Fields(source);
  FieldAssigner assign{source.addresses};
  to.Fields(assign);
}

void ZeroStoredFields(TikoProfile& profile) {
  FieldZeroer zero;
  profile.Fields(zero);
  profile.ReindexLedger();
}

TikoProfileSnapshot::TikoProfileSnapshot(TikoProfile& profile)
    : profile_(profile), saved_(profile.DataFolder(), profile.CatalogState()) {
  CopyStoredFields(profile, saved_);
}

void TikoProfileSnapshot::Restore() {
  CopyStoredFields(saved_, profile_);
  profile_.ReindexLedger();
}

}  // namespace tiko
