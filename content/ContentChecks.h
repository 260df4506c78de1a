#pragma once
// Checks of generated content with the game's own rules: each returns the problems it found,
// named so that a failed build says what to fix.

#include <string>
#include <vector>

#include "content/GeneratedSong.h"
#include "content/Picture.h"
#include "core/catalog/Catalog.h"
#include "core/catalog/GameServer.h"
#include "core/catalog/SongFeed.h"
#include "core/chart/ChartData.h"
#include "core/lyrics/LyricData.h"

namespace tiko::content {

using Problems = std::vector<std::string>;

// A judging session can be built on the chart (the run start builds one the same way).
Problems CheckSession(const std::string& name, const ChartData& chart);
// The chart audit that installs of downloaded packages run; no findings allowed.
Problems CheckAudit(const std::string& name, const ChartData& chart);
// Lyrics build a timeline and belong to the recording.
Problems CheckLyrics(const std::string& name, const LyricData& lyrics, const std::string& recordingId);
// Both stems decode with the same rate and length.
Problems CheckStems(const GeneratedSong& song);
// The run start re-lanes every chart before it plays: the refined chart must still play, and pass
// the audit when the original did.
Problems CheckRefined(const std::string& name, const ChartData& chart, bool audited);
// The daily gig makes medleys of three songs' full charts: every run of three neighbouring songs,
// downloadable ones included, must give one at every level.
Problems CheckMedleys(const std::vector<const GeneratedSong*>& songs);
// The feed the stand-in server publishes passes the app's feed rules against the built-in catalog,
// with the server address the packages point at.
Problems CheckFeed(const SongFeed& feed, const Catalog& catalog, const GameServer& server);
// The difficulties of one song differ as a player feels it, for the arcade and the full charts
// alike: notes per second rise, the shortest gap of a thumb falls and chords grow more frequent
// from easy to extreme, and extreme is at least 15 % denser than hard.
Problems CheckLevels(const GeneratedSong& song);
// A preview lasts kPreviewSeconds and fades in and out, so a list of previews never clicks.
Problems CheckPreview(const std::string& name, const Pcm& preview);
// Every visible pixel of the icon's foreground lies inside the safe zone, where no launcher mask cuts.
Problems CheckIcon(const Picture& icon);
// No two covers look alike: every pair of thumbnails differs by at least kCoverDistance.
Problems CheckCovers(const std::vector<std::string>& names, const std::vector<Picture>& thumbnails);
// Every check of one song's charts, lyrics, stems and preview.
Problems CheckSong(const GeneratedSong& song, bool package);

void Append(Problems& to, const Problems& more);

}  // namespace tiko::content
