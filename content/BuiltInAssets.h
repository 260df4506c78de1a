#pragma once
// Writers of the game's own assets below the assets folder ("Tiko/..." resource paths with the
// extension of their kind).

#include <string>
#include <vector>

#include "content/ContentFolder.h"
#include "content/GeneratedSong.h"
#include "content/TextPainter.h"
#include "core/catalog/Catalog.h"

namespace tiko::content {

// Barlow from the folder scripts/fonts fetched it into, and the system fallbacks for symbols and emoji.
void WriteFonts(ContentFolder& assets, const std::string& fontsFolder);
// The bold face for the titles on pictures, from the written fonts.
std::vector<std::uint8_t> TitleFont(const ContentFolder& assets);
// Stems, charts, lyrics, preview clip and beats, radio envelope of a built-in song.
void WriteSongResources(ContentFolder& assets, const GeneratedSong& song);
// The radio envelope of a song under its key.
void WriteEnvelope(ContentFolder& assets, const std::string& key, const GeneratedSong& song);
// "Tiko/catalog" from the built-in songs in catalog order.
Catalog WriteCatalog(ContentFolder& assets, const std::vector<GeneratedSong>& songs);
// The 512 x 512 cover "Tiko/Covers/" + id.
void WriteCover(ContentFolder& assets, const GeneratedSong& song, const TextPainter& font);
// Glyph atlas, studio pictures, the rank badges' fist and the icon foreground.
void WriteInterfacePictures(ContentFolder& assets);
// Menu sounds and celebration cues with their takes.
void WriteSounds(ContentFolder& assets);

// A track of the artist's catalogue that the game cannot play (discovery list only).
struct OutsideTrack {
  std::string webId;
  std::string title;
  std::string genre;
  std::string accent;
  int coverStyle = 0;  // numbered after the songs' covers
};
const std::vector<OutsideTrack>& OutsideTracks();

// "Tiko/artist-marks": the artist's reference result on every chart of every song.
void WriteArtistMarks(ContentFolder& assets, const std::vector<GeneratedSong>& builtIn,
                      const std::vector<GeneratedSong>& packages);

// "Tiko/connections", "Tiko/discovery" and "Tiko/Celebration/Credits".
void WriteTexts(ContentFolder& assets, const std::vector<GeneratedSong>& builtIn,
                const std::vector<GeneratedSong>& packages, const std::string& serverOrigin);

}  // namespace tiko::content
