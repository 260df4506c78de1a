#pragma once
// The listening rooms of the home hero: the 3D room corner with its baked lighting, the 3D album
// card, and for every listening room a painted turntable picture with the geometry of its label
// and sleeve and a picture of its lamp glows (the flat composite that the hero and the shop draw).

#include <string>
#include <vector>

#include "content/ContentFolder.h"
#include "content/Picture.h"
#include "content/StageModel.h"

namespace tiko::content {

// Where the painter put the label ellipse and the sleeve corners, in pixels of the room picture
// (y from the top).
struct TurntableLayout {
  double labelX = 0, labelY = 0, labelRx = 0, labelRy = 0;
  double corners[4][2] = {};  // top left, top right, bottom right, bottom left
  double focusX = 0, focusY = 0;
};

inline constexpr int kTurntableWidth = 1600;
inline constexpr int kTurntableHeight = 1000;
// The colours the painter leaves on label and sleeve, for the cover to cover.
Rgba TurntableLabelColor();
Rgba TurntableSleeveColor();

TurntableLayout TurntableLayoutOf(const std::string& room);
Picture PaintTurntableRoom(const std::string& room);
Picture PaintTurntableGlow(const std::string& room);

StageModel ListeningRoomModel();
StageModel AlbumCardModel();
// The room's diffuse light from its two fixed lights, square-root encoded, laid out by uv1.
Picture BakeListeningRoomLighting(const StageModel& room);

void WritePresentation(ContentFolder& assets);

}  // namespace tiko::content
