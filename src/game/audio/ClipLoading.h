#pragma once
// How the game's clips are decoded: fixed-step runs decode at once, so that every step starts on
// the same frame and hears the same samples; live runs decode on a worker and poll the load
// state.

#include <memory>

namespace engine {
class AudioClip;
}

namespace tiko {

void StartLoading(const std::shared_ptr<engine::AudioClip>& clip);

}  // namespace tiko
