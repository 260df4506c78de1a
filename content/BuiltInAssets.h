#pragma once
// Writers of the game's own assets below the assets folder ("Tiko/..." resource paths with the
// extension of their kind).

#include <string>
#include <vector>

#include "core/Catalog.h"
#include "content/ContentFolder.h"
#include "content/GeneratedSong.h"

namespace tiko::content {

// Barlow from the fonts setup fetched, and the system fallbacks for symbols and emoji.
void WriteFonts(ContentFolder& assets, const std::string& fontsFolder);
// Stems, charts, lyrics, preview clip and beats, radio envelope of a built-in song.
void WriteSongResources(ContentFolder& assets, const GeneratedSong& song);
// The radio envelope of a song under its key.
void WriteEnvelope(ContentFolder& assets, const std::string& key, const GeneratedSong& song);
// "Tiko/catalog" from the built-in songs in catalog order.
Catalog WriteCatalog(ContentFolder& assets, const std::vector<GeneratedSong>& songs);

}  // namespace tiko::content
