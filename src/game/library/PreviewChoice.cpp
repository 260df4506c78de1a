// Which preview a song plays: its built-in clip, else its MP3 on the game's server by web id.

#include "core/catalog/CatalogRules.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {

std::string TikoGame::PreviewResource(const Song& song) const {
  if (song.preview.empty()) return "";
  // A feed's preview field names a resource only when the built-in twin names the same one.
  for (const Song& twin : embeddedCatalog.songs)
    if (twin.id == song.id && twin.preview == song.preview) return song.preview;
  return "";
}

void TikoGame::PlaySongPreview(const Song& song) {
  if (songPreview == nullptr || !profile->previews) return;
  if (std::string path = PreviewResource(song); !path.empty()) return songPreview->Play(path);
  if (CatalogRules::SafeWebId(song.webId)) songPreview->Remote(song.webId, song.title, false);
}

void TikoGame::PlaySelectedPreview() {
  if (const Song* song = SelectedSong()) PlaySongPreview(*song);
}

}  // namespace tiko
