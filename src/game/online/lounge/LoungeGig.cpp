// The daily gig's part of a revive lounge: the song of the segment the run failed in, played on
// from the moment of the knock-out on that song's own audio file.

#include "core/chart/MedleyPlan.h"
#include "core/session/RhythmSession.h"
#include "game/shell/TikoGame.h"

namespace tiko {

bool TikoGame::GigLoungeChoice(Song& song, double& start) const {
  if (!gigActive || !gigPlan || !session || gigSongs.size() != 3) return false;
  double failure = session->FailureTime();
  int segment = gigPlan->SegmentAt(failure);
  if (segment < 0 || segment > 2) return false;
  auto s = static_cast<std::size_t>(segment);
  song = gigSongs[s];
  start = gigPlan->SourceStarts()[s] + failure - gigPlan->Starts()[s];
  return true;
}

const Song* TikoGame::GigSegmentSong() const {
  if (!gigActive || gigSegment < 0 || static_cast<std::size_t>(gigSegment) >= gigSongs.size()) return nullptr;
  return &gigSongs[static_cast<std::size_t>(gigSegment)];
}

}  // namespace tiko
