#pragma once
// The reveal of a result page in 1.25 s of real time: the turntable picture settles in, accuracy,
// score, judgement counts, V and XP count up, the medal drops in with an overshoot and lands with
// the "medal" cue, a short vibration and a flash of its light ring. A tap on the page body skips
// to the final state. The state at any time is one pure step (Apply), so tests and rebuilt pages
// read the same picture.

#include <array>
#include <cstdint>
#include <functional>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"
#include "game/audio/TikoCelebrationAudio.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace engine

namespace tiko {

// The light ring around a landing medal.
class TikoRewardHalo : public engine::Graphic {
 public:
  float reveal = 0, burst = 0;
  void Reveal(float value, float impact);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// A soft pool of light behind award pieces.
class TikoRewardLight : public engine::Graphic {
 public:
  float amount = 0;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// The shared timing of V tokens flying from a V seal to the V balance.
class TikoVTransfer {
 public:
  static constexpr float FillSeconds = 1.05f, FlightSeconds = 0.7f, Spacing = 0.095f;
  static float Fill(float age);
  static float Token(float age, int index);
  static int Arrivals(float age, int count);
  static int Credit(float age, int earned, int count);
  static float Duration(int count);
  static void Place(engine::RectTransform& root, engine::RectTransform& token, engine::RectTransform& source,
                    engine::RectTransform& target, int index, float age, bool reduced);
};

class TikoVSeal;

// The V credit on a card: a V seal fills, the amount under it counts up, four V tokens fly from
// the seal into the page header's balance, which counts up as they land; the closing "confirm"
// cue plays once. Runs on real time from its creation until its card goes.
class TikoLoungeRewardMotion : public engine::Behaviour {
 public:
  TikoVSeal* coin = nullptr;
  engine::Text *amount = nullptr, *header = nullptr;
  std::int32_t before = 0, earned = 0;
  engine::Ref<TikoCelebrationAudio> audio;
  float age = 0;
  bool heard = false, reduced = false;
  engine::RectTransform* transferRoot = nullptr;
  std::array<engine::RectTransform*, 4> tokens{};

  // Advances the credit by a frame's time (the frame step passes the unscaled delta).
  void Advance(float seconds);

 protected:
  void Update() override;

 private:
  int TokenCount() const;
};

class TikoRewardMotion : public engine::Behaviour, public engine::PointerClickHandler {
 public:
  static constexpr float Length = 1.25f, CountStart = 0.22f, CountLength = 0.75f, RewardStart = 0.4f,
                         RewardLength = 0.7f, MedalAt = 0.78f, MedalLength = 0.4f, MedalLand = 0.955f,
                         RingLength = 0.25f, PlainCueAt = 0.14f;

  engine::RectTransform* trophy = nullptr;
  engine::CanvasGroup *trophyAlpha = nullptr, *statsAlpha = nullptr, *xpAlpha = nullptr, *accuracyAlpha = nullptr,
                      *pointsAlpha = nullptr;
  std::array<engine::CanvasGroup*, 4> rows{};
  std::array<engine::Text*, 4> counts{};
  std::array<std::int32_t, 4> values{};
  engine::Text *accuracy = nullptr, *points = nullptr;
  engine::Text *xpLabel = nullptr, *levelLabel = nullptr, *xpDetail = nullptr;
  engine::RectTransform* xpFill = nullptr;
  engine::Text *vHeader = nullptr, *vLabel = nullptr;
  engine::RectTransform* medal = nullptr;
  engine::CanvasGroup* medalAlpha = nullptr;
  TikoRewardHalo* medalHalo = nullptr;
  // A reference that reads as null once the sounds are gone (the app ends before the page).
  engine::Ref<TikoCelebrationAudio> audio;
  std::function<void()> Impact;
  std::int32_t score = 0, combo = 0, previousScore = 0;
  double finalAccuracy = 0;
  std::int32_t fromXp = 0, toXp = 0, fromV = 0, toV = 0, walletBalance = 0, rank = 0;
  bool showScoreDelta = false, practice = false, immediate = false, reduced = false;

  bool Complete() const { return complete_; }
  float Elapsed() const { return elapsed_; }
  void Skip();
  // The state of the page at t seconds into the sequence.
  void Apply(float t);
  // Advances the sequence to t seconds after its start (the frame step reads the real clock).
  void AdvanceTo(float t);

  static float Overshoot(float value);
  static float Ease(float time, float start, float duration);
  static float Glide(float time, float start, float duration);

  void OnPointerClick(engine::PointerEventData& e) override;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void PlayCue(int bit, float at, const char* name);
  void ApplyAccuracy(bool counting, float c);
  void ApplyPoints(bool counting, float c);
  void ApplyMedal(bool animated, float t);
  void ApplyV(bool counting, float r);
  void ApplyXp(bool counting, float r);
  void Finish();

  bool complete_ = false, started_ = false;
  float elapsed_ = 0;
  double startedAt_ = 0;
  std::int32_t cues_ = 0, shownAccuracy_ = -1, shownScore_ = -1, shownXp_ = -1;
  bool accuracyFinal_ = false;
};

}  // namespace tiko
