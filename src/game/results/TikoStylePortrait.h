#pragma once
// The square miniature of a style item: the item's region of the portrait atlas when the game
// ships one, else a flat vector picture drawn from the item's colours and style number.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/JsonRecord.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/ui/Graphic.h"

namespace tiko {

class TikoStylePortraitLibrary {
 public:
  struct Entry {
    std::string key;
    float x = 0, y = 0, w = 0, h = 0;
    template <class F>
    void Fields(F& f) {
      f("key", key);
      f("x", x);
      f("y", y);
      f("w", w);
      f("h", h);
    }
  };
  struct Data {
    std::int32_t schema = 0;
    std::string sourceHash;
    std::vector<Entry> entries;
    template <class F>
    void Fields(F& f) {
      f("schema", schema);
      f("sourceHash", sourceHash);
      f("entries", entries);
    }
  };

  // The atlas (possibly none) and the key's region; false without an atlas, for an empty key or a
  // key without a valid region. Loads the library on first use, once per run.
  static bool TryGet(const std::string& key, std::shared_ptr<engine::Texture>& atlas, engine::Rect& region);
  // Takes the valid entries of a list: a later entry of the same key replaces an earlier one.
  static std::map<std::string, engine::Rect> Regions(const Data& data);
  // Forgets what was loaded (tests that swap the assets folder).
  static void Reset();
};

class TikoStylePortrait : public engine::Graphic {
 public:
  std::string group = "note";
  std::string itemId;
  std::int32_t style = 0;
  engine::Color face{0.94f, 0.93f, 0.86f, 1};
  engine::Color accent{0.914f, 0.729f, 0.451f, 1};

  std::string Key() const { return group + ":" + itemId; }
  std::shared_ptr<engine::Texture> MainTexture() const override;
  // The vector picture of the fields into the square centred in rect.
  void FillVector(engine::VertexHelper& vh, engine::Rect rect) const;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko
