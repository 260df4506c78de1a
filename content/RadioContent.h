#pragma once
// The stand-in radio's programme: radio-only songs rendered in full from the artist's outside
// tracks (the first one instrumental), each followed by a charted built-in song, every song one
// Ogg Vorbis link (44.1 kHz stereo, bed and drums mixed as (bed + drums) × 0.71) with its title,
// times, lyric lines and onsets in "radio/programme.json". Each charted song must be recognised
// by its loudness envelope at 20, 50 and 80 % of its decoded link.

#include <vector>

#include "content/ContentChecks.h"
#include "content/ContentFolder.h"
#include "content/GeneratedSong.h"

namespace tiko::content {

void WriteRadioProgramme(ContentFolder& server, const std::vector<GeneratedSong>& builtIn, Problems& problems);

}  // namespace tiko::content
