#pragma once
// Generated pictures: the glyph atlas of the interface icons, song covers, the studio backdrops,
// the rank badges' fist and the app icon's foreground.

#include <string>
#include <vector>

#include "content/BuiltInAssets.h"
#include "content/Picture.h"
#include "content/SongPlan.h"
#include "content/TextPainter.h"

namespace tiko::content {

// The interface icons in atlas order (4 columns, 5 rows of 128 x 128 cells, row 0 at the top).
const std::vector<std::string>& GlyphSymbols();
Picture GlyphAtlas();
// A square cover around the song's accent colour: the cover number picks the motif and the
// palette's scheme so that neighbours in the numbering never share both; hues, placement and the
// motif's shapes come from the song's id. The title and genre sit on a band the motif keeps clear.
Picture Cover(const SongPlan& song, int size, const TextPainter& font);
// The cover of a track that has no plan (discovery list), seeded by its title.
Picture TrackCover(const OutsideTrack& track, int size, const TextPainter& font);
// How alike two covers look: the mean difference of their thumbnails' colour channels, 0..255.
inline constexpr int kCoverThumbnail = 32;
inline constexpr double kCoverDistance = 24;  // the least two covers must differ
Picture CoverThumbnail(const Picture& cover);
double CoverDistance(const Picture& thumbnail, const Picture& other);
// Pictures of one size side by side, a few columns wide, for a person to look at.
Picture ContactSheet(const std::vector<Picture>& covers, int columns);
// Warm dark studio backdrop of any shape.
Picture Studio(int width, int height, const std::string& seed);
// The raised fist of the rank badges, 512 x 512: light greys on transparency, shaded only by
// value, so that the rank metal's tint gives it its colour.
inline constexpr int kFistSize = 512;
Picture GoldenFist();
// The golden V of the app icon, on transparency, 1024 x 1024, inside the adaptive icon's safe zone.
Picture AdaptiveIcon();
inline constexpr double kIconSafeRadius = 313;  // 66 of 108 dp, from the centre of 1024 px

}  // namespace tiko::content
