#pragma once
// The stage's surface textures: glazed ceramic for the cards, brushed metal for the track and
// deck, lacquer for the pads, walnut for the floor, silk for the hold ribbons, and a room panorama
// (equirectangular, seamless around) for the reflections, one per stage theme.

#include <string>
#include <vector>

#include "content/ContentFolder.h"
#include "content/Picture.h"

namespace tiko::content {

struct StageTexture {
  std::string path;  // resource path with its extension
  int width = 0, height = 0;
};
// Every stage texture, in the order they are written.
const std::vector<StageTexture>& StageTextures();
// The picture of one of them.
Picture PaintStageTexture(const StageTexture& texture);

void WriteStageTextures(ContentFolder& assets);

}  // namespace tiko::content
