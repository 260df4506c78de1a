#pragma once
// The two 3D awards the interface shows through its off-screen studios: the golden fist (knuckles,
// thumb, plinth and a front plaque carrying the fist picture) and the V medallion (a coin with a
// rim and a raised V, normal-mapped), with the medallion's albedo and normal pictures.

#include "content/ContentFolder.h"
#include "content/Picture.h"
#include "content/StageModel.h"

namespace tiko::content {

inline constexpr int kMedallionTextureSize = 512;
inline constexpr float kMedallionRadius = 0.95f;

StageModel ZelmFistModel();
StageModel VMedallionModel();
Picture MedallionAlbedo();
Picture MedallionNormal();

void WriteAwardAssets(ContentFolder& assets);

}  // namespace tiko::content
