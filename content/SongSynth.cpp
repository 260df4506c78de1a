// Renders a song plan into its two stems: drums (kick, snare, hats, crash) and backing (bass,
// chords, arpeggio and a sung lead voice with vowel formants). Every onset the parts play is
// recorded as it is placed, so the beat grid, kicks, sections and words are known exactly.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "content/SeededRandom.h"
#include "content/SongFacts.h"
#include "content/SongPlan.h"
#include "content/Synth.h"

namespace tiko::content {
namespace {

// BarTime adds this to each position, so the recorded facts are already times in the recording and
// need no further shift.
constexpr double kLead = 0.4;  // silence before the first bar
// Must outlast the longest final sound, the chord of 2.4 seconds; whatever runs past the buffer is
// dropped.
constexpr double kTail = 2.5;  // ring-out after the final hit

// Two equally long channels into which the parts sum their samples. Values may exceed 1 here,
// since Finish limits them at the end.
struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(std::size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
  // Panning only turns down the far side: 0.3 gives left 0.7 and right 1.0, and the centre keeps
  // full level on both.
  void Add(std::size_t i, float value, float pan) {  // pan -1 left .. +1 right
    // Lets a sound run over the end of the recording without a check in each instrument.
    if (i >= left.size()) return;
    left[i] += value * (1.0f - std::max(0.0f, pan));
    right[i] += value * (1.0f + std::min(0.0f, pan));
  }
};

// Rounds to the nearest sample, so one time leads to the same frame in each part. Times must not
// be negative, as the result is unsigned.
std::size_t SampleAt(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kSampleRate)); }

// Good for a single Render call: the parts add to the buffers and facts, and Render moves the
// facts out at the end.
class Song {
 public:
  // The members build on each other: the end needs the bar length, the frame count needs the end,
  // and the buffers need the frame count. They are initialized in the order of their declaration,
  // so that order has to stay as well.
  explicit Song(const SongPlan& plan)
      : plan_(plan),
        random_(plan.id + ":synth"),
        beat_(plan.Beat()),
        bar_(4 * plan.Beat()),
        end_(kLead + plan.Bars() * bar_),
        frames_(SampleAt(end_ + kTail)),
        drums_(frames_),
        backing_(frames_),
        lead_(frames_, 0.0f) {}

  // Places drums, backing and voice section by section, adds the closing hit, mixes the voice in,
  // and only then tidies the facts and limits the stems.
  RenderedSong Render() {
    facts_.duration = static_cast<double>(frames_) / kSampleRate;
    facts_.musicalStart = kLead;
    facts_.musicalEnd = end_;
    int bar = 0;
    for (std::size_t s = 0; s < plan_.sections.size(); ++s) {
      const SectionPlan& section = plan_.sections[s];
      const double start = BarTime(bar);
      facts_.sections.push_back({section.title, start, BarTime(bar + section.bars), section.energy});
      // A fill leads into a section that plays as a chorus, judged by energy and not by title; the
      // last section has no successor and so no fill.
      const bool beforeChorus = s + 1 < plan_.sections.size() && plan_.sections[s + 1].energy >= 0.72f;
      for (int b = 0; b < section.bars; ++b) {
        const bool last = b == section.bars - 1;
        PlayDrumBar(bar + b, section, b, last && beforeChorus);
        PlayBackingBar(bar + b, section, b);
      }
      // Voice and drums draw from one generator, so moving this call before the bar loop would
      // change both the noise and the melody.
      if (section.vocal) SingSection(bar, section);
      bar += section.bars;
    }
    // Both grids include the downbeat after the form, where the final hit falls: 36 bars give 37
    // downbeats and 145 beats.
    for (int b = 0; b <= plan_.Bars(); ++b) facts_.downbeats.push_back(BarTime(b));
    for (int k = 0; k <= plan_.Bars() * 4; ++k) facts_.beats.push_back(kLead + k * beat_);
    // The final hit on the downbeat after the form.
    Kick(end_, 1.0f);
    Crash(end_, 0.9f);
    // The bar number one past the form simply continues the chord cycle; with 36 bars and four
    // chords it is 36 % 4 = 0, the first chord.
    Chord(end_, 2.4, ChordOf(plan_.Bars()), 1.0f, true);
    Bass(end_, 2.0, RootOf(plan_.Bars()), 1.0f);
    // Has to follow the last sung word and precede Finish, because the voice reaches the backing
    // stem only here.
    Echo();
    // Chords, bass and plucks are recorded part by part and so out of order. Unique compares
    // neighbours only and depends on this sort.
    std::sort(facts_.kicks.begin(), facts_.kicks.end());
    std::sort(facts_.snares.begin(), facts_.snares.end());
    std::sort(facts_.hats.begin(), facts_.hats.end());
    std::sort(facts_.instrumentAttacks.begin(), facts_.instrumentAttacks.end());
    Unique(facts_.kicks);
    Unique(facts_.snares);
    Unique(facts_.hats);
    Unique(facts_.instrumentAttacks);
    // A breath is the gap between two neighbouring phrases, so an instrumental stretch between
    // them counts as one long breath. Starting at 1 also covers a song with no phrases.
    for (std::size_t p = 1; p < facts_.phrases.size(); ++p)
      facts_.breaths.push_back({facts_.phrases[p - 1].end, facts_.phrases[p].start});

    RenderedSong song;
    song.drums = Finish(drums_, 0.9f);
    song.backing = Finish(backing_, 0.85f);
    song.facts = std::move(facts_);
    return song;
  }

 private:
  // At 96 bpm a bar lasts 2.5 seconds, so bar 3 starts at 0.4 + 7.5 = 7.9 seconds.
  double BarTime(int bar) const { return kLead + bar * bar_; }
  // A step is a quarter of a beat, counted from 0 to 15 in a bar: step 4 is the second beat and
  // step 12 the fourth.
  double Sixteenth(int bar, int step) const { return BarTime(bar) + step * beat_ / 4; }

  // Chord, bass and pluck can share one moment, which should count as one attack. The tolerance
  // absorbs rounding and is far below any musical distance.
  static void Unique(std::vector<double>& times) {
    times.erase(std::unique(times.begin(), times.end(), [](double a, double b) { return std::abs(a - b) < 1e-9; }),
                times.end());
  }

  // Semitones above the key's root for a scale degree beyond the octave on either side. In minor,
  // degree 8 is octave 1, index 1 and gives 14; degree -1 is octave -1, index 6 and gives -2.
  int ScaleStep(int degree) const {
    static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    // Integer division rounds towards zero, so negative degrees need their own branch to round
    // down; otherwise the index would leave the range 0 to 6.
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int index = degree - octave * 7;
    return (plan_.minor ? kMinor : kMajor)[index] + 12 * octave;
  }
  // Needs a progression with at least one chord and a bar that is not negative.
  int DegreeOf(int bar) const { return plan_.progression[static_cast<std::size_t>(bar) % plan_.progression.size()]; }
  // One octave below the chords, which leaves their register free.
  int RootOf(int bar) const { return plan_.root - 12 + ScaleStep(DegreeOf(bar)); }
  // Stacks every other scale step, so major or minor follows from the key. In minor with root 57,
  // degree 5 gives 65, 69 and 72.
  std::vector<int> ChordOf(int bar) const {
    const int degree = DegreeOf(bar);
    return {plan_.root + ScaleStep(degree), plan_.root + ScaleStep(degree + 2), plan_.root + ScaleStep(degree + 4)};
  }

  // --- Drums ----------------------------------------------------------------------------------
  void Kick(double at, float level) {
    facts_.kicks.push_back(at);
    const std::size_t first = SampleAt(at);
    double phase = 0;
    for (std::size_t i = 0; i < SampleAt(0.42); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      // The pitch drops from 168 Hz towards 48 Hz within a few hundredths of a second. Because it
      // changes, the phase is summed sample by sample; multiplying frequency by time would bend
      // the pitch wrongly.
      const double hz = 48.0 + 120.0 * std::exp(-t / 0.03);
      phase += hz / kSampleRate;
      float value = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t / 0.22));
      // Four milliseconds of noise give the beater's click on top of the tone.
      if (t < 0.004) value += 0.35f * random_.Noise() * static_cast<float>(1.0 - t / 0.004);
      // A very short ramp from zero, since the noise would otherwise start with a jump.
      value *= std::min(1.0f, static_cast<float>(t / 0.0008));
      drums_.Add(first + i, value * level * 0.85f, 0.0f);
    }
  }

  void Snare(double at, float level) {
    facts_.snares.push_back(at);
    const std::size_t first = SampleAt(at);
    OnePole body;
    body.SetCutoff(5200);
    double phase = 0;
    for (std::size_t i = 0; i < SampleAt(0.3); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      phase += 185.0 / kSampleRate;
      // The 185 Hz tone fades faster than the noise below, so the hit starts with body and ends as
      // rattle.
      const float tone = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t / 0.06)) * 0.45f;
      const float noise = body.Low(random_.Noise()) * static_cast<float>(std::exp(-t / 0.1)) * 0.75f;
      const float value = (tone + noise) * std::min(1.0f, static_cast<float>(t / 0.001));
      drums_.Add(first + i, value * level * 0.6f, -0.05f);
    }
  }

  void Hat(double at, float level, bool open) {
    facts_.hats.push_back(at);
    const std::size_t first = SampleAt(at);
    OnePole low;
    low.SetCutoff(7000);
    // The decay separates the two kinds of hat. The loop length below follows it, because a closed
    // hat cut to the open one's length would only add near-silent samples.
    const double decay = open ? 0.16 : 0.028;
    for (std::size_t i = 0; i < SampleAt(open ? 0.5 : 0.12); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      const float value = low.High(random_.Noise()) * static_cast<float>(std::exp(-t / decay));
      drums_.Add(first + i, value * level * 0.22f * std::min(1.0f, static_cast<float>(t / 0.0005)), 0.3f);
    }
  }

  // Adds no onset to the facts, unlike the other drums; a crash falls together with a kick anyway.
  void Crash(double at, float level) {
    const std::size_t first = SampleAt(at);
    OnePole low;
    low.SetCutoff(5000);
    for (std::size_t i = 0; i < SampleAt(2.2); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      const float value = low.High(random_.Noise()) * static_cast<float>(std::exp(-t / 0.7));
      // After 2.2 seconds the decay still leaves about 4 percent, so the last 0.3 seconds are
      // faded to avoid an audible cut.
      const float fade = std::min(1.0f, static_cast<float>((2.2 - t) / 0.3));
      drums_.Add(first + i, value * level * 0.2f * fade * std::min(1.0f, static_cast<float>(t / 0.001)), -0.25f);
    }
  }

  // Steps are sixteenths. index counts within the section and bar over the whole song; fill marks
  // the last bar before a chorus.
  void PlayDrumBar(int bar, const SectionPlan& section, int index, bool fill) {
    static const std::vector<std::vector<int>> kGrooveKicks = {{0, 8, 10}, {0, 6, 8}, {0, 3, 8, 11}};
    const bool intro = section.title == "Intro";
    const bool outro = section.title == "Outro";
    const bool chorus = section.energy >= 0.72f;
    const bool bridge = section.title == "Bridge";
    const bool dense = plan_.bpm < 110;  // slower songs swing on sixteenths, every chorus drives on them
    std::vector<int> kicks;
    if (intro || outro)
      kicks = {0, 8};
    else if (bridge)
      kicks = {0, 10};
    else if (chorus)
      kicks = {0, 4, 8, 12};
    else
      kicks = kGrooveKicks[static_cast<std::size_t>(plan_.groove)];
    // The third groove keeps some of its push in the chorus with an extra kick on the second to
    // last eighth.
    if (chorus && plan_.groove == 2) kicks.push_back(14);
    for (int step : kicks) Kick(Sixteenth(bar, step), step == 0 ? 1.0f : 0.85f);
    // In a four-bar intro the snare waits for bars 2 and 3, so the song enters in layers.
    const bool snares = !intro || index >= section.bars / 2;
    if (snares) {
      if (bridge)
        Snare(Sixteenth(bar, 12), 0.8f);
      else {
        Snare(Sixteenth(bar, 4), 0.9f);
        Snare(Sixteenth(bar, 12), 0.95f);
      }
    }
    if (fill) {
      // Three sixteenths growing from 0.45 over 0.6 to 0.75. The hats stop from step 12 on to
      // leave room for them.
      for (int step : {13, 14, 15}) Snare(Sixteenth(bar, step), 0.45f + 0.15f * static_cast<float>(step - 13));
    }
    for (int step = 0; step < 16; ++step) {
      const bool eighth = step % 2 == 0;
      if (fill && step >= 12) continue;
      if (outro && step % 4 != 0) continue;
      // Odd sixteenths sound only in a chorus, or in a verse below 110 bpm, where eighths alone
      // would leave the bar thin.
      if (!eighth && !chorus && !(dense && section.title == "Strophe")) continue;
      // Steps 2, 6, 10 and 14, the offbeats between the kicks, open the hat in a chorus.
      if (chorus && step % 4 == 2)
        Hat(Sixteenth(bar, step), 0.9f, true);
      else
        Hat(Sixteenth(bar, step), eighth ? (step % 4 == 0 ? 0.8f : 0.6f) : 0.4f, false);
    }
    if (chorus && index == 0) Crash(BarTime(bar), 0.9f);
  }

  // --- Backing --------------------------------------------------------------------------------
  void Bass(double at, double length, int note, float level) {
    facts_.instrumentAttacks.push_back(at);
    const std::size_t first = SampleAt(at);
    const double hz = MidiHz(note);
    double phase = 0;
    OnePole tone;
    tone.SetCutoff(900);
    for (std::size_t i = 0; i < SampleAt(length); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      phase += hz / kSampleRate;
      const double wave =
          std::sin(kTwoPi * phase) + 0.35 * std::sin(2 * kTwoPi * phase) + 0.12 * std::sin(3 * kTwoPi * phase);
      // The saturation adds overtones that keep the bass audible on small speakers, and the filter
      // takes off their harsh top.
      const float value = tone.Low(static_cast<float>(std::tanh(1.6 * wave)));
      backing_.Add(first + i, value * level * 0.34f * Envelope(t, length, 0.006, 0.04), 0.0f);
    }
  }

  void Chord(double at, double length, const std::vector<int>& notes, float energy, bool attack) {
    if (attack) facts_.instrumentAttacks.push_back(at);
    const std::size_t first = SampleAt(at);
    for (std::size_t n = 0; n < notes.size(); ++n) {
      // Each note is two saws detuned by 0.3 percent either way. At 220 Hz they lie about 1.3 Hz
      // apart and drift slowly against each other, which widens the sound.
      const double hz = MidiHz(notes[n]);
      Saw a, b;
      // Different start phases keep the edges of the saws from lining up at the onset.
      a.Reset(0.13 * static_cast<double>(n));
      b.Reset(0.57 + 0.11 * static_cast<double>(n));
      OnePole filter;
      // Energy opens the filter as well as raising the level: 0.3 gives 1270 Hz and 1.0 gives 2600
      // Hz.
      filter.SetCutoff(700 + 1900 * energy);
      const float pan = n == 0 ? -0.45f : n == 1 ? 0.45f : 0.0f;
      for (std::size_t i = 0; i < SampleAt(length); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const float raw = 0.5f * (a.Next(hz * 1.003 / kSampleRate) + b.Next(hz * 0.997 / kSampleRate));
        const float value = filter.Low(raw) * Envelope(t, length, 0.04, 0.12);
        backing_.Add(first + i, value * (0.03f + 0.09f * energy), pan);
      }
    }
  }

  void Pluck(double at, int note, float level, float pan) {
    facts_.instrumentAttacks.push_back(at);
    const std::size_t first = SampleAt(at);
    const double hz = MidiHz(note);
    double phase = 0;
    for (std::size_t i = 0; i < SampleAt(0.35); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      phase += hz / kSampleRate;
      // The inner sine at twice the pitch bends the phase and fades within some 50 milliseconds,
      // so the note starts bright and ends almost pure.
      const double wave = std::sin(kTwoPi * phase + 0.8 * std::sin(kTwoPi * 2 * phase) * std::exp(-t / 0.05));
      const float value = static_cast<float>(wave * std::exp(-t / 0.09)) * Envelope(t, 0.35, 0.002, 0.05);
      backing_.Add(first + i, value * level * 0.1f, pan);
    }
  }

  void PlayBackingBar(int bar, const SectionPlan& section, int index) {
    // Steps are eighths here, not the sixteenths of the drums; the row is chosen by the same
    // groove number.
    static const std::vector<std::vector<int>> kBassSteps = {{0, 3, 4, 6}, {0, 2, 3, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 7}};
    const double eighth = beat_ / 2;
    const bool intro = section.title == "Intro";
    const bool outro = section.title == "Outro";
    const bool chorus = section.energy >= 0.72f;
    // Quieter sections sit lower in the mix, so every chorus lifts the song.
    const float lift = 0.45f + 0.65f * section.energy;
    Chord(BarTime(bar), bar_, ChordOf(bar), section.energy, true);
    const int root = RootOf(bar);
    // The intro's first half holds one bass note a bar, its second half two, in step with the
    // snare's entry.
    if (intro && index < section.bars / 2) {
      Bass(BarTime(bar), bar_ * 0.95, root, 0.6f * lift);
    } else if (intro || outro) {
      Bass(BarTime(bar), bar_ * 0.45, root, 0.8f * lift);
      Bass(BarTime(bar) + bar_ / 2, bar_ * 0.45, root, 0.7f * lift);
    } else {
      // Each groove contains step 6, so in a chorus each one gets its octave jump there.
      for (int step : kBassSteps[static_cast<std::size_t>(plan_.groove)])
        Bass(BarTime(bar) + step * eighth, eighth * 0.85, step == 6 && chorus ? root + 12 : root,
             (step == 0 ? 1.0f : 0.85f) * lift);
    }
    if (chorus || section.title == "Bridge") {
      const std::vector<int> chord = ChordOf(bar);
      for (int step = 0; step < 8; ++step) {
        // Eight steps over three notes run 0 1 2 0 1 2 0 1, so the pattern crosses the beat and
        // restarts with each bar.
        const int note = chord[static_cast<std::size_t>(step % 3)] + 12;
        Pluck(BarTime(bar) + step * eighth, note, step % 2 == 0 ? 1.0f : 0.7f, step % 2 == 0 ? -0.3f : 0.3f);
      }
    }
  }

  // --- Lead voice -----------------------------------------------------------------------------
  static std::vector<std::string> Words(const std::string& line) {
    // Repeated, leading or trailing spaces yield no empty words, which SingSection would otherwise
    // give time to.
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
      if (c == ' ') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(word);
    return words;
  }

  // The first plain vowel colours the whole word: "Kopf" gets the values of o. Setting bit 0x20
  // folds capitals. Umlauts are multi-byte in UTF-8 and match no case, so "schläft" falls through
  // to the neutral pair at the end.
  static void Formants(const std::string& word, double& f1, double& f2) {
    for (char c : word) {
      switch (c | 0x20) {
        case 'a':
          f1 = 800;
          f2 = 1200;
          return;
        case 'e':
          f1 = 420;
          f2 = 2000;
          return;
        case 'i':
          f1 = 300;
          f2 = 2300;
          return;
        case 'o':
          f1 = 460;
          f2 = 850;
          return;
        case 'u':
          f1 = 330;
          f2 = 750;
          return;
        default:
          break;
      }
    }
    f1 = 600;
    f2 = 1500;
  }

  void Sing(double at, double length, int note, const std::string& word, float level) {
    const std::size_t first = SampleAt(at);
    double f1 = 0, f2 = 0;
    Formants(word, f1, f2);
    BandPass one, two, hiss;
    one.Set(f1, 6);
    two.Set(f2, 9);
    hiss.Set(4500, 2);
    Saw source;
    const double hz = MidiHz(note);
    for (std::size_t i = 0; i < SampleAt(length); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      // Vibrato waits 0.15 seconds and then grows over 0.2, so short words stay straight. Its
      // depth of 1.2 percent is about a fifth of a semitone.
      const double vibrato =
          t > 0.15 ? 0.012 * std::sin(kTwoPi * 5.3 * (t - 0.15)) * std::min(1.0, (t - 0.15) / 0.2) : 0;
      const float glottal = source.Next(hz * (1.0 + vibrato) / kSampleRate);
      float value = 1.6f * one.Next(glottal) + 1.1f * two.Next(glottal);
      // A brief hiss at the onset stands in for the consonant.
      if (t < 0.018) value += 0.5f * hiss.Next(random_.Noise()) * static_cast<float>(1.0 - t / 0.018);
      value *= Envelope(t, length, 0.018, 0.045);
      // The voice is kept in a mono buffer of its own so that Echo can treat it without touching
      // bass and chords.
      if (first + i < frames_) lead_[first + i] += value * level * 0.42f;
    }
  }

  // Gives each pair of bars one line: a four-bar bridge sings two, an eight-bar verse four,
  // starting over when the block is shorter. Lyrics, block and line must not be empty.
  void SingSection(int firstBar, const SectionPlan& section) {
    const auto& block = plan_.lyrics[static_cast<std::size_t>(section.lyricBlock) % plan_.lyrics.size()];
    const double eighth = beat_ / 2;
    for (int pair = 0; pair * 2 < section.bars; ++pair) {
      const std::string& line = block[static_cast<std::size_t>(pair) % block.size()];
      const std::vector<std::string> words = Words(line);
      const int bar = firstBar + pair * 2;
      // Long words take two eighths while the line still fits in twelve; the last word is held.
      std::vector<int> lengths;
      int total = 0;
      for (std::size_t w = 0; w < words.size(); ++w) {
        // Lengths are in eighths, and size() counts bytes, so an umlaut weighs double. "Die Stadt
        // schläft unter kaltem Licht" gives 1, 1, 2, 1, 1 and 3, together 9 of the 16 eighths in
        // two bars.
        const int length = w + 1 == words.size() ? 3 : words[w].size() > 6 ? 2 : 1;
        lengths.push_back(length);
        total += length;
      }
      // Shortens doubled words from the front and stops as soon as the total is 13; the held last
      // word is left alone.
      for (std::size_t w = 0; total > 13 && w + 1 < words.size(); ++w) {
        if (lengths[w] == 2) {
          lengths[w] = 1;
          --total;
        }
      }
      // The index the phrase will have once it is pushed below, so the words can name it
      // beforehand.
      const int phrase = static_cast<int>(facts_.phrases.size());
      const int chordRoot = plan_.root + 12;
      int degree = 4 + random_.Below(3) - 1;
      double at = BarTime(bar);
      for (std::size_t w = 0; w < words.size(); ++w) {
        const bool last = w + 1 == words.size();
        // A word sounds for less than its slot while the clock moves on by the full slot, which
        // leaves a small gap before the next word.
        const double length = lengths[w] * eighth * (last ? 0.95 : 0.88);
        // A line ends on the root or third of its chord and so sounds settled. Before that the
        // melody moves by at most one step at a time within 0 to 7.
        if (last)
          degree = random_.Below(2) == 0 ? 0 : 2;
        else
          degree = std::clamp(degree + random_.Below(3) - 1, 0, 7);
        // High chords drop an octave to keep the voice in range. In minor with root 57, chord
        // degree 5 and melody degree 4 give 69 + 15 - 12 = 72 instead of 84.
        const int note = chordRoot + ScaleStep(DegreeOf(bar) + degree) - (DegreeOf(bar) > 4 ? 12 : 0);
        Sing(at, length, note, words[w], section.energy >= 0.72f ? 1.0f : 0.85f);
        facts_.words.push_back({words[w], at, at + length, phrase});
        at += lengths[w] * eighth;
      }
      // Spans from the line's first word to its last, read back from the entries just added.
      facts_.phrases.push_back({facts_.words[facts_.words.size() - words.size()].start, facts_.words.back().end});
      facts_.phraseTexts.push_back(line);
    }
  }

  // The lead goes to the backing stem with a quiet stereo echo.
  void Echo() {
    // Unequal delays place the repeats apart: at 120 bpm the left one comes after 0.375 seconds
    // and the right after 0.25.
    const std::size_t left = SampleAt(beat_ * 0.75);
    const std::size_t right = SampleAt(beat_ * 0.5);
    std::vector<float> echoL(frames_, 0.0f), echoR(frames_, 0.0f);
    for (std::size_t i = 0; i < frames_; ++i) {
      const float dry = lead_[i];
      // Each side also picks up the other's earlier echo, so the loop has to run forwards. The
      // gains are well below 1, so the repeats die away.
      if (i >= left) echoL[i] = 0.28f * (lead_[i - left] + 0.4f * echoR[i - left]);
      if (i >= right) echoR[i] = 0.24f * (lead_[i - right] + 0.4f * echoL[i - right]);
      backing_.left[i] += dry + echoL[i];
      backing_.right[i] += dry + echoR[i];
    }
  }

  Pcm Finish(const Stereo& mix, float drive) const {
    Pcm pcm;
    pcm.rate = kSampleRate;
    pcm.channels = 2;
    pcm.samples.resize(frames_ * 2);
    // Short fades make both stems begin at silence and end close to it, whatever still rings.
    const std::size_t fadeIn = SampleAt(0.005);
    const std::size_t fadeOut = SampleAt(0.4);
    for (std::size_t i = 0; i < frames_; ++i) {
      float gain = 1;
      if (i < fadeIn) gain = static_cast<float>(i) / static_cast<float>(fadeIn);
      if (frames_ - i < fadeOut) gain = std::min(gain, static_cast<float>(frames_ - i) / static_cast<float>(fadeOut));
      // tanh bends loud sums softly and keeps them within -1 and 1, so stacked parts do not clip;
      // a higher drive means more saturation. Left and right samples alternate.
      pcm.samples[2 * i] = static_cast<float>(std::tanh(drive * mix.left[i])) * gain;
      pcm.samples[2 * i + 1] = static_cast<float>(std::tanh(drive * mix.right[i])) * gain;
    }
    return pcm;
  }

  // Held by reference, so the plan has to outlive this object.
  const SongPlan& plan_;
  // One stream for drum noise, breath and melody: an extra draw anywhere changes whatever is drawn
  // after it.
  SeededRandom random_;
  double beat_;
  double bar_;
  double end_;
  std::size_t frames_;
  Stereo drums_;
  Stereo backing_;
  std::vector<float> lead_;
  SongFacts facts_;
};

}  // namespace

// The object lives just for this call, which keeps its reference to the plan valid and gives each
// rendering fresh buffers and a fresh seed.
RenderedSong RenderSong(const SongPlan& plan) { return Song(plan).Render(); }

}  // namespace tiko::content
