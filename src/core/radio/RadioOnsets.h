#pragma once
// Charts the live radio on the fly: kick, snare and vocal onsets are detected in three bands of
// the 22,050 Hz mono stream, the tempo follows the kicks, and every onset waits 0.38 s of
// look-ahead (to see whether the sound sustains) before it is placed as a note on the four lanes.
// Times are ring time: sample index / 22,050 since the radio started.

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/chart/ChartData.h"

namespace tiko {

class RadioOnsets {
 public:
  static constexpr int Rate = 22050;
  static constexpr int Frame = 441;
  static constexpr int Look = 19;
  static constexpr double SustainFloor = 0.5;

  struct Onset {
    int frame = 0;
    double time = 0;
    double peak = 0;
    double floor = 0;
    double bpm = 0;
    bool kick = false;
    bool snare = false;
    bool vocal = false;
    bool strong = false;
    bool sustain = false;
  };

  RadioOnsets();

  // Analyses pcm[0 .. length-1]; sampleStart is the ring time of pcm[0].
  void Feed(const float* pcm, int length, double sampleStart);
  // Off places every pending onset first, so their notes still appear; analysis runs on.
  void SetEnabled(bool value);
  bool Enabled() const noexcept { return enabled_; }

  int Difficulty() const noexcept { return difficulty_; }
  void SetDifficulty(int value) noexcept;
  double Bpm() const noexcept { return bpm_; }

  // Produced and not yet taken; the caller empties them after taking.
  std::vector<NoteData> Ready;
  std::vector<double> Beats;

 private:
  static constexpr int kPendingCapacity = 32;

  void EndFrame(double t);
  void TrackTempo(double t);
  void Place(const Onset& onset);
  void Emit(double time, bool kick, bool snare, bool vocal, bool strong, double bpm, bool sustain);
  bool TryChord(double time, bool kick, bool strong);
  bool TrySmallRepeat(double time, const std::string& voice, int heldThumb);
  int ChooseLane(double time, bool kick, bool vocal, int heldThumb) const;
  void AddHold(int lane, double time, bool strong, double bpm, const std::string& voice);
  void Advance();  // step + 1, and bar + 1 on every eighth step
  NoteData& Add(int lane, double time, const std::string& kind, int direction, double duration,
                const std::string& voice);
  void PlaceOldest();

  int difficulty_ = 1;
  double bpm_ = 120;
  bool enabled_ = true;

  std::array<double, 3> sums_{};
  std::array<double, 3> means_{0.003, 0.003, 0.003};
  std::array<double, 3> lastEnergy_{};
  std::array<double, 3> lastFlux_{};
  double low_ = 0, body_ = 0;
  int sampleCount_ = 0;
  int frameIndex_ = 0;
  std::array<double, 12> intervals_{};
  int intervalCount_ = 0;
  int intervalNext_ = 0;
  double lastKick_ = -10;
  double sustainSince_ = -1;
  std::array<Onset, kPendingCapacity> pending_{};
  int pendingStart_ = 0;
  int pendingCount_ = 0;

  std::array<double, 4> laneLast_{-10, -10, -10, -10};
  std::array<double, 4> laneSize_{1, 1, 1, 1};
  std::array<double, 2> handLast_{-10, -10};
  std::array<int, 2> handLastLane_{-1, -1};
  std::array<double, 2> heldUntil_{-10, -10};
  std::array<double, 2> finishAt_{-10, -10};
  double last_ = -10;
  double quietUntil_ = -10;
  int serial_ = 0;
  int step_ = 0;
  int bar_ = 0;
  int lastLane_ = -1;
  std::optional<std::string> lastVoice_;
  int run_ = 0;
  int holdTurn_ = 0;
};

}  // namespace tiko
