#pragma once
// Small synthesis building blocks shared by the songs, menu sounds and cues.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tiko::content {

inline constexpr int kSampleRate = 44100;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Band-limited sawtooth by polyBLEP: phase in 0..1, increment = frequency / rate.
class Saw {
 public:
  float Next(double increment) {
    const double t = phase_;
    double value = 2.0 * t - 1.0;
    if (t < increment) {
      const double u = t / increment;
      value -= u + u - u * u - 1.0;
    } else if (t > 1.0 - increment) {
      const double u = (t - 1.0) / increment;
      value -= u * u + u + u + 1.0;
    }
    phase_ += increment;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(value);
  }
  void Reset(double phase) { phase_ = phase; }

 private:
  double phase_ = 0;
};

class OnePole {
 public:
  void SetCutoff(double hz) { a_ = 1.0 - std::exp(-kTwoPi * hz / kSampleRate); }
  float Low(float x) {
    y_ += a_ * (x - y_);
    return static_cast<float>(y_);
  }
  float High(float x) { return x - Low(x); }

 private:
  double a_ = 1;
  double y_ = 0;
};

// A resonant band-pass (constant peak gain), for vowel formants and tonal noise.
class BandPass {
 public:
  void Set(double hz, double q) {
    const double w = kTwoPi * hz / kSampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0_ = alpha / a0;
    b2_ = -alpha / a0;
    a1_ = -2.0 * std::cos(w) / a0;
    a2_ = (1.0 - alpha) / a0;
  }
  float Next(float x) {
    const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return static_cast<float>(y);
  }

 private:
  double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Linear attack and release around a held stretch, in seconds from the note's start.
inline float Envelope(double t, double length, double attack, double release) {
  if (t < 0 || t >= length) return 0;
  double gain = 1;
  if (t < attack) gain = t / attack;
  const double left = length - t;
  if (left < release) gain = std::min(gain, left / release);
  return static_cast<float>(gain);
}

}  // namespace tiko::content
