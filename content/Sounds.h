#pragma once
// Short synthesized interface sounds: the menu clicks and the celebration cues, each in three
// takes that differ slightly, all with fades at both ends so they never click.

#include <string>
#include <vector>

#include "content/AudioCodecs.h"

namespace tiko::content {

const std::vector<std::string>& MenuSoundNames();
const std::vector<std::string>& CelebrationCueNames();
// take 0 .. 2
Pcm MenuSound(const std::string& name, int take);
Pcm CelebrationCue(const std::string& name, int take);

}  // namespace tiko::content
