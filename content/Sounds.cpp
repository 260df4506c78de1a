/*
 * Synthesizes short mono sounds by adding decaying tones and filtered noise into one buffer of
 * fixed length. A name picks a recipe, which creates a Clip, layers Tone and Noise on it and ends
 * with Done, which limits the peak and fades both ends. The take number shifts the pitch and,
 * where one is used, the random seed. An unknown name throws ArgumentError.
 */
#include "content/Sounds.h"

#include <algorithm>
#include <cmath>

#include "base/Errors.h"
#include "content/SeededRandom.h"
#include "content/Synth.h"

namespace tiko::content {
namespace {

// Starts as silence. Layers are summed into it, so they may overlap, and whatever runs past the
// end is dropped.
class Clip {
 public:
  explicit Clip(double seconds) {
    pcm_.rate = kSampleRate;
    pcm_.channels = 1;
    pcm_.samples.assign(Samples(seconds), 0.0f);
  }

  // A tone gliding from one pitch to another with an exponential decay and a few harmonics.
  Clip& Tone(double at, double length, double fromHz, double toHz, float level, double decay, int harmonics = 2) {
    const std::size_t first = Samples(at);
    double phase = 0;
    for (std::size_t i = 0; i < Samples(length) && first + i < pcm_.samples.size(); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      // The pitch moves by equal ratios: from 120 to 60 Hz over 0.4 s it stands at about 85 Hz
      // after 0.2 s. Both frequencies must be above zero.
      const double hz = fromHz * std::pow(toHz / fromHz, t / length);
      // Phase is summed sample by sample because the pitch changes; multiplying the current pitch
      // by t would miss the intended glide.
      phase += hz / kSampleRate;
      double wave = 0;
      for (int h = 1; h <= harmonics; ++h) wave += std::sin(kTwoPi * phase * h) / (h * h);
      pcm_.samples[first + i] +=
          static_cast<float>(wave * std::exp(-t / decay)) * level * Envelope(t, length, 0.003, 0.01);
    }
    return *this;
  }

  Clip& Noise(double at, double length, float level, double decay, double cutoff, std::uint64_t seed) {
    // Generator and filter are local to the call, so a layer doesn't depend on those added before
    // it.
    SeededRandom random(seed);
    OnePole filter;
    filter.SetCutoff(cutoff);
    const std::size_t first = Samples(at);
    for (std::size_t i = 0; i < Samples(length) && first + i < pcm_.samples.size(); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      pcm_.samples[first + i] += filter.High(random.Noise()) * static_cast<float>(std::exp(-t / decay)) * level *
                                 Envelope(t, length, 0.001, 0.01);
    }
    return *this;
  }

  // Call it once, after the last layer: it scales the buffer in place, so a second call would fade
  // the ends again.
  Pcm Done() {
    // The quarter limit keeps the closing fade, four times as long as this one, within the clip.
    // Under four samples fade is 0 and neither division by it runs.
    const std::size_t fade = std::min<std::size_t>(Samples(0.004), pcm_.samples.size() / 4);
    const std::size_t n = pcm_.samples.size();
    float peak = 0;
    for (float s : pcm_.samples) peak = std::max(peak, std::abs(s));
    // Only loud mixes are turned down: a peak of 1.2 gives 0.75, while quieter ones keep their
    // recipe's level.
    const float gain = peak > 0.9f ? 0.9f / peak : 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
      float g = gain;
      if (i < fade) g *= static_cast<float>(i) / static_cast<float>(fade);
      if (n - i <= fade * 4) g *= static_cast<float>(n - i - 1) / static_cast<float>(fade * 4);
      pcm_.samples[i] *= g;
    }
    return pcm_;
  }

 private:
  // seconds must not be negative, as the cast to an unsigned size would give a huge count.
  static std::size_t Samples(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kSampleRate)); }
  Pcm pcm_;
};

}  // namespace

const std::vector<std::string>& MenuSoundNames() {
  static const std::vector<std::string> names = {"tap", "primary", "back"};
  return names;
}

const std::vector<std::string>& CelebrationCueNames() {
  // Each name needs its own branch in CelebrationCue, which throws for the rest.
  static const std::vector<std::string> names = {"finale",  "training", "medal", "roll",   "confirm", "row",
                                                 "shimmer", "fanfare",  "crack", "rewind", "credit",  "levelup"};
  return names;
}

Pcm MenuSound(const std::string& name, int take) {
  const double k = 1.0 + 0.025 * (take - 1);  // each take a little higher or lower
  if (name == "tap")
    return Clip(0.07)
        .Tone(0, 0.07, 1900 * k, 1300 * k, 0.5f, 0.012, 3)
        .Noise(0, 0.01, 0.08f, 0.002, 3000, 11 + static_cast<std::uint64_t>(take))
        .Done();
  // The second tone enters 45 ms later at 1.5 times the pitch, over the first one.
  if (name == "primary")
    return Clip(0.2)
        .Tone(0, 0.18, 880 * k, 880 * k, 0.35f, 0.06, 3)
        .Tone(0.045, 0.15, 1320 * k, 1320 * k, 0.3f, 0.05, 2)
        .Done();
  if (name == "back") return Clip(0.13).Tone(0, 0.12, 900 * k, 560 * k, 0.45f, 0.04, 3).Done();
  throw ArgumentError("unknown menu sound " + name);
}

Pcm CelebrationCue(const std::string& name, int take) {
  const double k = std::pow(2.0, (take - 1) / 12.0);  // takes a semitone apart
  const std::uint64_t seed = SeedOf(name) + static_cast<std::uint64_t>(take);
  // Starts the notes step seconds apart and finishes the clip, so other layers must be added
  // before it.
  auto arpeggio = [&](Clip& clip, std::vector<double> notes, double step, double length, float level, double decay) {
    for (std::size_t i = 0; i < notes.size(); ++i)
      clip.Tone(step * static_cast<double>(i), length, MidiHz(notes[i]) * k, MidiHz(notes[i]) * k, level, decay, 3);
    return clip.Done();
  };
  if (name == "finale") {
    Clip clip(2.6);
    for (double n : {60.0, 64.0, 67.0, 72.0}) clip.Tone(0, 2.5, MidiHz(n) * k, MidiHz(n) * k, 0.2f, 1.1, 3);
    clip.Noise(0, 2.0, 0.05f, 0.8, 6000, seed);
    return arpeggio(clip, {72, 76, 79, 84}, 0.12, 1.4, 0.2f, 0.5);
  }
  if (name == "training") {
    Clip clip(0.9);
    return arpeggio(clip, {67, 72}, 0.16, 0.7, 0.35f, 0.25);
  }
  if (name == "medal") {
    Clip clip(1.3);
    // The last note starts at 0.21 s and would end at 1.31 s; Tone stops at the clip's 1.3 s and
    // Done fades the cut.
    return arpeggio(clip, {76, 80, 83, 88}, 0.07, 1.1, 0.28f, 0.4);
  }
  if (name == "roll") {
    Clip clip(0.7);
    double at = 0;
    // i has already grown when at advances, so the gaps shrink from 57 to 27 ms and the last hit
    // falls at 0.462 s. Noise ignores k, so takes differ here by seed alone.
    for (int i = 0; i < 12; ++i, at += 0.06 - 0.003 * i)
      clip.Noise(at, 0.08, 0.25f + 0.03f * static_cast<float>(i), 0.03, 1800, seed + static_cast<std::uint64_t>(i));
    return clip.Done();
  }
  if (name == "confirm") {
    Clip clip(0.35);
    return arpeggio(clip, {72, 79}, 0.08, 0.25, 0.4f, 0.1);
  }
  if (name == "row") {
    Clip clip(0.25);
    return arpeggio(clip, {81}, 0, 0.24, 0.35f, 0.07);
  }
  if (name == "shimmer") {
    Clip clip(1.1);
    SeededRandom random(seed);
    for (int i = 0; i < 14; ++i) {
      const double hz = random.Range(2400, 5200) * k;
      clip.Tone(i * 0.06, 0.4, hz, hz, 0.12f, 0.12, 1);
    }
    return clip.Done();
  }
  if (name == "fanfare") {
    Clip clip(1.6);
    return arpeggio(clip, {60, 64, 67, 72, 72}, 0.13, 0.9, 0.3f, 0.35);
  }
  if (name == "crack") {
    Clip clip(0.45);
    clip.Noise(0, 0.3, 0.7f, 0.04, 1500, seed);
    clip.Tone(0, 0.4, 120 * k, 60 * k, 0.6f, 0.12, 1);
    return clip.Done();
  }
  if (name == "rewind") {
    Clip clip(0.75);
    clip.Tone(0, 0.7, 1400 * k, 300 * k, 0.4f, 0.4, 3);
    return clip.Done();
  }
  if (name == "credit") {
    Clip clip(0.55);
    return arpeggio(clip, {83, 88}, 0.08, 0.45, 0.35f, 0.15);
  }
  if (name == "levelup") {
    Clip clip(1.3);
    return arpeggio(clip, {67, 71, 74, 79, 83}, 0.09, 0.8, 0.28f, 0.3);
  }
  throw ArgumentError("unknown celebration cue " + name);
}

}  // namespace tiko::content
