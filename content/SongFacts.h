#pragma once
// Everything the synthesis knows exactly about a rendered song, in seconds of the recording.

#include <string>
#include <vector>

#include "content/AudioCodecs.h"

namespace tiko::content {

struct SectionFact {
  std::string title;
  double start = 0;
  double end = 0;
  float energy = 0;
};

struct WordFact {
  std::string text;
  double start = 0;
  double end = 0;
  int phrase = 0;  // index into SongFacts::phrases
};

struct SpanFact {
  double start = 0;
  double end = 0;
};

struct SongFacts {
  double duration = 0;      // length of both stems
  double musicalStart = 0;  // first sound
  double musicalEnd = 0;    // last hit of the form (the tail only rings out)
  std::vector<double> beats;
  std::vector<double> downbeats;  // first beat of each bar
  std::vector<double> kicks;
  std::vector<double> snares;
  std::vector<double> hats;
  std::vector<double> instrumentAttacks;  // bass and chord onsets
  std::vector<SectionFact> sections;
  std::vector<WordFact> words;
  std::vector<SpanFact> phrases;
  std::vector<std::string> phraseTexts;
  std::vector<SpanFact> breaths;
};

struct RenderedSong {
  Pcm backing;
  Pcm drums;
  SongFacts facts;
};

struct SongPlan;
RenderedSong RenderSong(const SongPlan& plan);

}  // namespace tiko::content
