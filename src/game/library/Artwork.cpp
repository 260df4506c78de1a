// Song covers from the built-in resources: "Tiko/Covers/" + the song's id when the id is safe,
// else the studio picture. Downloaded covers come with the song library.

#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoVirtualCollection.h"

namespace tiko {

std::shared_ptr<engine::Texture2D> TikoGame::SongArtwork(const Song& song) {
  if (auto path = song.ResourcePath("Tiko/Covers/")) {
    if (auto texture = engine::Resources::LoadTexture(*path)) return texture;
  }
  return engine::Resources::LoadTexture("Tiko/studio");
}

void TikoGame::BindSongArtwork(engine::RawImage& image, const Song& song) {
  image.Owner().GetOrAddComponent<TikoArtworkBinding>()->Song = song.id;
  image.SetTexture(SongArtwork(song));
}

bool TikoGame::ArtworkOwns(const engine::RawImage& image, const std::string& song) {
  auto* binding = image.Owner().GetComponent<TikoArtworkBinding>();
  return binding != nullptr && binding->Song == song;
}

}  // namespace tiko
