#pragma once
// Generated pictures: the glyph atlas of the interface icons, song covers, the studio backdrops
// and the app icon's foreground.

#include <string>
#include <vector>

#include "content/Picture.h"
#include "content/SongPlan.h"
#include "content/TextPainter.h"

namespace tiko::content {

// The interface icons in atlas order (4 columns, 5 rows of 128 x 128 cells, row 0 at the top).
const std::vector<std::string>& GlyphSymbols();
Picture GlyphAtlas();
// A square cover drawn in the song's accent colour, with its title.
Picture Cover(const SongPlan& song, int size, const TextPainter& font);
// A cover for a track that has no plan (discovery list): drawn from its title and colour.
Picture TrackCover(const std::string& title, const std::string& accent, int size, const TextPainter& font);
// Warm dark studio backdrop of any shape.
Picture Studio(int width, int height, const std::string& seed);
// The golden V of the app icon, on transparency, 1024 x 1024.
Picture AdaptiveIcon();

}  // namespace tiko::content
