#pragma once
// The vinyl record of a failed run: the grooved disc with a clear centre for the cover label, and
// the seam with its glow, both standing at the top of the record before it turns.

#include "content/ContentFolder.h"
#include "content/Picture.h"

namespace tiko::content {

Picture RecordDisc(int size);
Picture RecordSeam(int size, bool glow);
// "Tiko/Platte/Scheibe.png", "Tiko/Platte/Naht.png" and "Tiko/Platte/NahtGlow.png".
void WriteRecordArt(ContentFolder& assets);

}  // namespace tiko::content
