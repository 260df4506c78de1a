#pragma once
// The stage's models: the track, a receptor pad, a note card and that card broken into fragments,
// authored in stage axes (metres, +z away from the player, the strike line at z = 0) and written
// as "Tiko/Models/..." glTF binaries.

#include <string>
#include <vector>

#include "content/ContentChecks.h"
#include "content/ContentFolder.h"
#include "content/StageModel.h"

namespace tiko::content {

// What a written model must read back as: its node names in file order and the box of all its
// vertices in stage axes.
struct ModelExpectation {
  std::string path;
  std::vector<std::string> nodes;
  Vec3 low, high;
};
const std::vector<ModelExpectation>& StageModelExpectations();

StageModel TrackModel();
StageModel ReceptorModel();
StageModel NoteModel();
StageModel MissFragmentsModel();

// Writes the four models and checks each file read back against its expectation.
Problems WriteStageModels(ContentFolder& assets);

// Reads a written model with an independent glTF reader and compares names and bounds.
Problems CheckStageModel(const ModelExpectation& expected, const std::vector<std::uint8_t>& glb);

}  // namespace tiko::content
