/*
 * Skips null and streamed clips, and lets the clock's kind decide between decoding at once and the
 * shared workers.
 */
#include "game/audio/ClipLoading.h"

#include "engine/app/Time.h"
#include "engine/app/Workers.h"
#include "engine/audio/AudioClip.h"

namespace tiko {

void StartLoading(const std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip || clip->IsStreamed()) return;
  if (engine::Time::IsVirtual())
    clip->LoadNow();
  else
    clip->Load(engine::Workers::Shared());
}

}  // namespace tiko
