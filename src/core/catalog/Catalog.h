#pragma once
// The list of songs built into the app, in the order every list and carousel shows them.

#include <vector>

#include "core/catalog/Song.h"

namespace tiko {

struct Catalog {
  int schema = 0;
  std::vector<Song> songs;

  template <class F>
  void Fields(F& f) {
    f("schema", schema);
    f("songs", songs);
  }
};

}  // namespace tiko
