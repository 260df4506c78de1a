#pragma once
// The revive page's staged reveal on unscaled time: the blurred still, then the record spinning
// in with its ring filling, the heading, the controls and last the percent. Without `soft` it
// shows the end state at once; the record exit finishes it early.

#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
class RawImage;
}  // namespace engine

namespace tiko {

class TikoRecordView;

class TikoReviveReveal : public engine::Behaviour {
 public:
  static constexpr float Length = 0.95f;
  engine::RawImage* blur = nullptr;
  TikoRecordView* record = nullptr;
  engine::CanvasGroup *heading = nullptr, *percent = nullptr, *controls = nullptr;
  float progress = 0, age = 0;
  bool soft = false, done = false;

  void Begin(engine::RawImage* blurImage, TikoRecordView* recordView, engine::CanvasGroup* headingGroup,
             engine::CanvasGroup* percentGroup, engine::CanvasGroup* controlsGroup, float runProgress, bool softly);
  void Finish();
  // Poses every element at an age of the reveal.
  void Apply(float at);

 protected:
  void Update() override;
};

}  // namespace tiko
