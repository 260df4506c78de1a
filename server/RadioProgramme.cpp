/*
 * Plays a looping list of Ogg links as a live stream and reports the song and line on air. Two
 * time axes run through it: the position, which is the clock plus an offset, and the schedule,
 * which runs ahead of the position by a fixed skip once a track change has passed. Each connection
 * gets a Listener that walks the pages and sends those whose time has come, while the status
 * answers work out the song from the same position. The clock, offset, stall, drop and cut are
 * shared under one lock; the songs and links are set up in the constructor.
 */
#include "server/RadioProgramme.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "core/radio/RadioStatus.h"
#include "server/StandInServer.h"

namespace tiko::server {
namespace {

constexpr std::uint64_t kProgrammeBytes = 4 * 1024 * 1024;
constexpr std::uint64_t kLinkBytes = 64 * 1024 * 1024;
constexpr std::size_t kPiece = 64 * 1024;  // bytes handed to the connection at most per call
constexpr const char* kArtist = "OSTRABEL";

// Goes from the highest byte down, so the bytes 00 01 followed by six zeros give 256. Eight FF
// bytes give -1, which Ogg uses for a page on which no packet ends.
std::int64_t LittleEndian64(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int64_t>(value);
}

// The pages of one Ogg link, each with the first sample of its audio (the previous page's
// granule position; header pages carry granule 0).
RadioProgramme::Link Paged(std::string bytes) {
  RadioProgramme::Link link;
  std::int64_t last = 0;
  bool audio = false;
  for (std::size_t at = 0; at + 27 <= bytes.size();) {
    if (bytes.compare(at, 4, "OggS") != 0) throw InvalidData("radio link: no Ogg page at byte " + std::to_string(at));
    std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
    std::size_t body = 0;
    for (std::size_t s = 0; s < segments; ++s) body += static_cast<unsigned char>(bytes[at + 27 + s]);
    // The fixed header, the segment table and the sum of its entries: two segments of 255 and 10
    // bytes make 27 + 2 + 265 = 294.
    std::size_t length = 27 + segments + body;
    std::int64_t granule = LittleEndian64(bytes, at + 6);
    bool header = !audio && granule == 0;
    audio = audio || !header;
    // Granules 0, 0, 48000, 96000 give two header pages, then audio pages starting at samples 0
    // and 48000. A page with granule -1 leaves `last` alone, so the next page starts at the same
    // sample.
    link.pages.push_back({at, length, header ? 0 : last, header});
    if (granule > 0) last = granule;
    at += length;
  }
  if (link.pages.size() < 2 || bytes.size() < 41) throw InvalidData("radio link: too short");
  link.rate = static_cast<int>(static_cast<unsigned char>(bytes[40]) | static_cast<unsigned char>(bytes[41]) << 8 |
                               static_cast<unsigned char>(bytes[42]) << 16);
  link.bytes = std::move(bytes);
  return link;
}

// Rounds down and stops at zero: 65.9 gives "1:05" and -3 gives "0:00".
std::string MinutesSeconds(double seconds) {
  auto whole = static_cast<std::int64_t>(std::max(0.0, std::floor(seconds)));
  std::string s = std::to_string(whole % 60);
  return std::to_string(whole / 60) + ":" + (s.size() < 2 ? "0" + s : s);
}

double WallSeconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where a page of song `song` begins on the schedule, in the loop that starts at `loopBase`.
double PageTime(const RadioProgrammeList& list, const RadioProgramme::Link& link, double loopBase, int song,
                const RadioProgramme::Page& page) {
  // In a loop starting at 600, a song with start 180 and a page at sample 96000 of 48000 per
  // second give 782. This is schedule time; a listener subtracts its shift to compare it with the
  // clock.
  return loopBase + list.songs[static_cast<std::size_t>(song)].start +
         static_cast<double>(page.firstSample) / link.rate;
}

}  // namespace

// One connection's place in the programme. It walks the schedule page by page; `shift_` is how
// far the schedule stands ahead of the programme clock once a track change was passed.
class RadioProgramme::Listener {
 public:
  explicit Listener(RadioProgramme& radio) : radio_(radio), progress_(std::make_shared<Progress>()) {
    double schedule = 0;
    {
      // The position and the cut are read under one lock so that they agree. A listener joining
      // after the track change starts with the shift already applied and must not take the change
      // again.
      std::lock_guard lock(radio.lock_);
      radio.newest_ = progress_;
      double position = radio.offset_ + radio.clock_();
      schedule = radio.Schedule(position);
      cutTaken_ = radio.cut_ && position >= radio.cut_->at;
      if (cutTaken_) shift_ = radio.cut_->skip;
    }
    OnAir onAir = radio.At(schedule);
    loopBase_ = std::floor(schedule / radio.length_) * radio.length_;
    song_ = onAir.song;
    const Link& link = radio.links_[static_cast<std::size_t>(song_)];
    // Starting up to Burst seconds back, but never before the song begins, makes the first pages
    // already due, so they leave without waiting. The song's header pages are set aside to go out
    // ahead of them.
    auto burstSample = static_cast<std::int64_t>(std::max(0.0, onAir.elapsed - Burst) * link.rate);
    while (page_ < link.pages.size() && link.pages[page_].header) headers_.push_back(page_++);
    while (page_ + 1 < link.pages.size() && link.pages[page_ + 1].firstSample <= burstSample) ++page_;
  }

  // The next piece of the stream; false once the connection is to end.
  bool Next(std::string& out) {
    double waitsFor = -std::numeric_limits<double>::infinity();
    bool more = Fill(out, waitsFor);
    std::lock_guard lock(radio_.lock_);
    progress_->sent += static_cast<std::int64_t>(out.size());
    progress_->waitsFor = more ? waitsFor : std::numeric_limits<double>::infinity();
    return more;
  }

 private:
  // Appends the pages due; `waitsFor` becomes the programme second of the page the stream then
  // waits for (+∞ at a stall), and stays −∞ when the piece is full.
  bool Fill(std::string& out, double& waitsFor) {
    // A decoder needs the headers before any audio, and this listener may have joined mid-song.
    // Later links start at page 0 and so bring their own.
    const Link& first = radio_.links_[static_cast<std::size_t>(song_)];
    for (std::size_t header : headers_) Append(first, header, out);
    headers_.clear();
    while (out.size() < kPiece) {
      const Link& link = radio_.links_[static_cast<std::size_t>(song_)];
      double at = PageTime(radio_.list_, link, loopBase_, song_, link.pages[page_]) - shift_;
      std::optional<double> stall, drop;
      std::optional<Cut> cut;
      {
        std::lock_guard lock(radio_.lock_);
        stall = radio_.stallAt_;
        drop = radio_.dropAt_;
        cut = radio_.cut_;
      }
      if (cut && !cutTaken_ && at >= cut->at) {
        // The track change: the rest of this link is skipped, the next link begins here.
        cutTaken_ = true;
        // The shift makes the next song's first page fall due exactly at the cut: with a cut at
        // 60.5 and the next song at 180 the skip is 119.5, and 180 - 119.5 = 60.5.
        shift_ = cut->skip;
        NextSong();
        continue;
      }
      // Checked before the stall, so the connection ends when both apply to the same page.
      if (drop && at >= *drop) return false;
      if (stall && at >= *stall) {
        waitsFor = std::numeric_limits<double>::infinity();
        return true;
      }
      if (!radio_.unpaced_ && at > radio_.Position()) {
        waitsFor = at;
        return true;
      }
      Append(link, page_, out);
      if (++page_ == link.pages.size()) NextSong();
    }
    return true;
  }

  void Append(const Link& link, std::size_t index, std::string& out) {
    const Page& page = link.pages[index];
    std::size_t from = out.size();
    out.append(link.bytes, page.offset, page.length);
    // Changes one byte in the middle of every fourth page, in the outgoing copy only; the stored
    // link stays intact for other listeners. Header pages are spared, so decoding can still begin.
    if (radio_.garble_ && !page.header && index % 4 == 0) out[from + page.length / 2] ^= 0x5a;
  }
  void NextSong() {
    page_ = 0;
    if (++song_ == static_cast<int>(radio_.links_.size())) {
      song_ = 0;
      // Page times must keep rising across the loop, or every page of the second round would count
      // as long due.
      loopBase_ += radio_.length_;
    }
  }

  RadioProgramme& radio_;
  std::shared_ptr<Progress> progress_;  // written under the programme's lock
  int song_ = 0;
  std::size_t page_ = 0;
  std::vector<std::size_t> headers_;
  double loopBase_ = 0;
  double shift_ = 0;
  // Never reset, so a listener follows one track change at most.
  bool cutTaken_ = false;
};

std::unique_ptr<RadioProgramme> RadioProgramme::Load(const std::string& contentFolder) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(contentFolder) / "radio";
  if (contentFolder.empty() || !fs::exists(folder / "programme.json")) return nullptr;
  auto list = JsonRead<RadioProgrammeList>(ReadText((folder / "programme.json").string(), kProgrammeBytes));
  std::vector<std::string> links;
  for (const RadioProgrammeSong& song : list.songs) {
    // An absolute path would replace the folder when joined with `/`, and `..` could climb out of
    // it.
    if (song.link.find("..") != std::string::npos || song.link.starts_with('/'))
      throw InvalidData("radio link outside the programme folder: " + song.link);
    std::vector<std::uint8_t> bytes = ReadBytes((folder / song.link).string(), kLinkBytes);
    links.emplace_back(bytes.begin(), bytes.end());
  }
  return std::make_unique<RadioProgramme>(std::move(list), std::move(links));
}

RadioProgramme::RadioProgramme(RadioProgrammeList list, std::vector<std::string> links)
    : list_(std::move(list)), clock_(WallSeconds) {
  if (list_.songs.empty() || links.size() != list_.songs.size())
    throw ArgumentError("a radio programme needs one link per song");
  for (std::string& bytes : links) links_.push_back(Paged(std::move(bytes)));
  // The loop ends with the latest end of any song: songs of 0 + 180 and 180 + 200 seconds make
  // 380.
  for (const RadioProgrammeSong& song : list_.songs) length_ = std::max(length_, song.start + song.duration);
  offset_ = -clock_();
}

void RadioProgramme::Attach(StandInServer& server) {
  server.StreamRoute("/radio/live.ogg", [this](const Request&) {
    StreamAnswer answer;
    // The provider keeps the listener alive between calls. The listener refers back to this
    // programme, which therefore has to outlive the stream.
    auto listener = std::make_shared<Listener>(*this);
    answer.provider = [listener](std::string& out) { return listener->Next(out); };
    answer.contentType = "application/ogg";
    return answer;
  });
  server.Route("GET", "/api/status", [this](const Request&) { return Status(); });
  server.Route("GET", "/api/radio/now", [this](const Request&) { return NowPlaying(); });
}

void RadioProgramme::SetClock(std::function<double()> seconds) {
  std::lock_guard lock(lock_);
  // Read from the old clock before it is replaced, so the programme doesn't jump: at position 50,
  // a new clock reading 1000 gives the offset -950.
  double position = offset_ + clock_();
  clock_ = std::move(seconds);
  offset_ = position - clock_();
}

void RadioProgramme::JumpTo(int song, double seconds) {
  std::lock_guard lock(lock_);
  offset_ = list_.songs.at(static_cast<std::size_t>(song)).start + seconds - clock_();
}

int RadioProgramme::SongIndex(const std::string& songId) const {
  for (std::size_t i = 0; i < list_.songs.size(); ++i)
    if (list_.songs[i].songId == songId) return static_cast<int>(i);
  throw ArgumentError("no such song in the radio programme: " + songId);
}

void RadioProgramme::StallAt(double seconds) {
  std::lock_guard lock(lock_);
  stallAt_ = seconds;
}

void RadioProgramme::DropAt(double seconds) {
  std::lock_guard lock(lock_);
  dropAt_ = seconds;
}

void RadioProgramme::CutAt(double seconds) {
  std::lock_guard lock(lock_);
  cut_.reset();  // without a change both axes are one
  OnAir onAir = At(seconds);
  const Link& link = links_[static_cast<std::size_t>(onAir.song)];
  double loopBase = std::floor(seconds / length_) * length_;
  // The song on air ends where its first page from there on would begin, and the schedule goes
  // on where the next song begins. With no page left the song ends there anyway.
  auto page = std::find_if(link.pages.begin(), link.pages.end(), [&](const Page& p) {
    return !p.header && static_cast<double>(p.firstSample) / link.rate >= onAir.elapsed;
  });
  if (page == link.pages.end()) return;
  // The cut falls on a page start, never inside a page: with pages at 60 and 60.5 seconds, a cut
  // asked for at 60.2 lands on 60.5.
  double end = PageTime(list_, link, loopBase, onAir.song, *page);
  const bool last = static_cast<std::size_t>(onAir.song) + 1 == list_.songs.size();
  double next = loopBase + (last ? length_ : list_.songs[static_cast<std::size_t>(onAir.song) + 1].start);
  cut_ = Cut{end, next - end};
}

std::optional<std::int64_t> RadioProgramme::SentWhenWaiting() const {
  std::lock_guard lock(lock_);
  // Tells only of the newest listener, and only while its next page is still ahead of the clock. A
  // stalled or ended stream waits for infinity and always qualifies; after a full piece the value
  // is minus infinity and never does.
  if (!newest_ || newest_->waitsFor <= offset_ + clock_()) return std::nullopt;
  return newest_->sent;
}

std::optional<double> RadioProgramme::CutPosition() const {
  std::lock_guard lock(lock_);
  return cut_ ? std::optional<double>(cut_->at) : std::nullopt;
}

double RadioProgramme::Schedule(double position) const {
  return cut_ && position >= cut_->at ? position + cut_->skip : position;
}

double RadioProgramme::Position() const {
  std::lock_guard lock(lock_);
  return offset_ + clock_();
}

// Searching from the back finds the last song already begun, which needs the songs sorted by
// start. With a length of 380, position 400 is 20 seconds into the loop; negative positions count
// as 0.
RadioProgramme::OnAir RadioProgramme::At(double position) const {
  double inLoop = std::fmod(std::max(0.0, position), length_);
  for (std::size_t i = list_.songs.size(); i-- > 0;)
    if (list_.songs[i].start <= inLoop) return {static_cast<int>(i), inLoop - list_.songs[i].start};
  return {0, inLoop};
}

RadioProgramme::OnAir RadioProgramme::Now() const {
  std::lock_guard lock(lock_);
  return At(Schedule(offset_ + clock_()));
}

// Null between lines. The end is exclusive, so where two lines meet only the later one matches.
const RadioProgrammeLine* RadioProgramme::LineAt(const OnAir& onAir) const {
  for (const RadioProgrammeLine& line : list_.songs[static_cast<std::size_t>(onAir.song)].lines)
    if (line.at <= onAir.elapsed && onAir.elapsed < line.end) return &line;
  return nullptr;
}

std::string RadioProgramme::PlainTitle(int song) const {
  const std::string& title = list_.songs[static_cast<std::size_t>(song)].title;
  const std::string prefix = std::string(kArtist) + " - ";
  return title.starts_with(prefix) ? title.substr(prefix.size()) : title;
}

std::pair<std::string, std::string> RadioProgramme::NowAndNext() const {
  // Both titles come from one reading of the clock, so a song change in between cannot mismatch
  // them. After the last song the next is the first.
  const int song = Now().song;
  return {PlainTitle(song), PlainTitle((song + 1) % static_cast<int>(list_.songs.size()))};
}

Response RadioProgramme::Status() const {
  OnAir onAir = Now();
  const RadioProgrammeSong& song = list_.songs[static_cast<std::size_t>(onAir.song)];
  const RadioProgrammeLine* line = LineAt(onAir);
  RadioStatus status;
  status.title = song.title;
  status.lyrics = line ? line->text : std::string();
  status.cover = song.cover;
  // In a gap after a song the elapsed time exceeds the duration, and this stays at "0:00".
  status.remaining = MinutesSeconds(song.duration - onAir.elapsed);
  status.elapsed = onAir.elapsed;
  status.duration = song.duration;
  status.audio_available = true;
  return {200, JsonWrite(status)};
}

Response RadioProgramme::NowPlaying() const {
  OnAir onAir = Now();
  const RadioProgrammeLine* line = LineAt(onAir);
  RadioStatus now;
  now.title = PlainTitle(onAir.song);
  now.lyrics = line ? line->text : std::string();
  now.artist = kArtist;
  return {200, JsonWrite(now)};
}

}  // namespace tiko::server
