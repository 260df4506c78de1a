#pragma once
// One song made in full: its stems, charts, lyrics, preview and loudness data, and the catalog
// record that points at them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "content/AudioCodecs.h"
#include "content/SongFacts.h"
#include "content/SongPlan.h"
#include "core/catalog/Song.h"
#include "core/chart/ChartData.h"
#include "core/lyrics/LyricData.h"

namespace tiko::content {

inline constexpr const char* kDifficultyKeys[4] = {"easy", "normal", "hard", "extreme"};

struct GeneratedSong {
  SongPlan plan;
  SongFacts facts;
  std::vector<std::uint8_t> backingOgg;
  std::vector<std::uint8_t> drumsOgg;
  std::string recordingId;  // SHA-256 of the backing stem
  double arcadeStart = 0;
  double arcadeDuration = 0;  // 0: no cut, the arcade charts play the whole song
  // Charts by package file stem: "easy" .. "extreme", "full-easy" .. "full-extreme".
  std::map<std::string, ChartData> charts;
  LyricData lyrics;
  Pcm preview;  // a short mixed clip from the first chorus
  double previewStart = 0;
  std::vector<double> previewBeats;
  std::vector<float> waveform;
  std::vector<std::uint8_t> envelope;  // radio loudness fingerprint
  std::string webId;
};

inline constexpr double kPreviewSeconds = 20;

// A preview: both stems mixed from the first chorus (or as late as the song allows) for
// kPreviewSeconds, faded in and out.
struct PreviewClip {
  Pcm pcm;
  double start = 0;  // in the recording
};
PreviewClip MakePreviewClip(const RenderedSong& rendered);

// Renders, encodes and charts one song. Built-in songs get whole-song arcade charts when they
// are shorter than an arcade cut; package songs always have a cut.
GeneratedSong GenerateSong(const SongPlan& plan, bool package);

// The built-in catalog record of a generated song.
Song BuiltInRecord(const GeneratedSong& song);

}  // namespace tiko::content
