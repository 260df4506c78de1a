#pragma once
// The stand-in radio: a looping programme of Ogg Vorbis links (one per song) on a clock. The live
// stream "/radio/live.ogg" starts each listener with the header pages of the link on air and its
// audio from 6 s (the burst) before the live edge, then paces the pages by the clock, link after
// link. "/api/status" and "/api/radio/now" tell what plays at the live edge. Tests bind the clock
// to the game's virtual time, jump to a song and edit the programme: a stall, a dropped
// connection or a track change at a programme second.
//
// Two axes: programme seconds (the clock, plus what JumpTo moved) and schedule seconds (where the
// looping song list stands). They are the same until a track change, which makes the schedule
// skip the rest of the song on air from then on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/radio/RadioProgrammeList.h"

namespace tiko::server {

class StandInServer;
struct Response;

class RadioProgramme {
 public:
  static constexpr double Burst = 6.0;

  // One page of a link: where it lies in the file and the sample its audio begins at.
  struct Page {
    std::size_t offset = 0, length = 0;
    std::int64_t firstSample = 0;
    bool header = false;
  };
  struct Link {
    std::string bytes;
    int rate = 44'100;
    std::vector<Page> pages;
  };
  struct OnAir {
    int song = 0;
    double elapsed = 0;  // seconds into the song
  };

  // Reads "radio/programme.json" and its links below the server's content folder; none when the
  // folder holds no programme. Attached routes keep the programme's address: it stays put.
  static std::unique_ptr<RadioProgramme> Load(const std::string& contentFolder);
  RadioProgramme(RadioProgrammeList list, std::vector<std::string> links);
  RadioProgramme(const RadioProgramme&) = delete;
  RadioProgramme& operator=(const RadioProgramme&) = delete;

  // The routes of the stream and the status answers.
  void Attach(StandInServer& server);

  // Seconds that drive the programme (wall time unless a test binds another clock).
  void SetClock(std::function<double()> seconds);
  // The live edge now stands `seconds` into song `song` (index in the programme).
  void JumpTo(int song, double seconds);
  int SongIndex(const std::string& songId) const;
  // Unpaced: new listeners get every page at once (tests that run ahead of the wall).
  void SetUnpaced(bool unpaced) { unpaced_ = unpaced; }
  // Edits in programme seconds: the stream goes silent, or ends, from there on.
  void StallAt(double seconds);
  void DropAt(double seconds);
  // A track change: the song on air at programme second `seconds` ends at its first page that
  // begins there or later, and the next song follows at once from its start, on the stream and
  // in the status answers. One change at a time: a later call replaces the earlier one.
  void CutAt(double seconds);
  // Damages every fourth audio page of what is streamed from now on.
  void Garble(bool garble) { garble_ = garble; }

  double Position() const;  // programme seconds at the live edge
  OnAir Now() const;
  // The programme second the last track change took effect at, if there was one.
  std::optional<double> CutPosition() const;
  const RadioProgrammeList& List() const noexcept { return list_; }
  const Link& LinkOf(int song) const { return links_.at(static_cast<std::size_t>(song)); }
  double Length() const noexcept { return length_; }

  // The bytes the newest listener has been handed once it has nothing more to send until the
  // clock moves on (or ever, after a stall or a drop); none while pages are still due to it, or
  // before anyone listens. A test on a virtual clock lets no time pass until that much arrived.
  std::optional<std::int64_t> SentWhenWaiting() const;

  // The titles (without the artist) on air at the live edge and of the song after it.
  std::pair<std::string, std::string> NowAndNext() const;
  Response Status() const;
  Response NowPlaying() const;

 private:
  class Listener;
  // What one listener was handed, and the programme second of the page it waits for.
  struct Progress {
    std::int64_t sent = 0;
    double waitsFor = -std::numeric_limits<double>::infinity();  // −∞: pages are due
  };
  // A track change: from programme second `at` on, the schedule stands `skip` seconds further.
  struct Cut {
    double at = 0, skip = 0;
  };
  double Schedule(double position) const;  // under lock_
  OnAir At(double position) const;         // of a schedule second
  const RadioProgrammeLine* LineAt(const OnAir& onAir) const;
  std::string PlainTitle(int song) const;

  RadioProgrammeList list_;
  std::vector<Link> links_;
  double length_ = 0;
  mutable std::mutex lock_;
  std::function<double()> clock_;
  double offset_ = 0;
  std::atomic<bool> unpaced_{false}, garble_{false};
  std::optional<double> stallAt_, dropAt_;
  std::optional<Cut> cut_;
  std::shared_ptr<Progress> newest_;  // the newest listener's
};

}  // namespace tiko::server
