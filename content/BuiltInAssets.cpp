#include "content/BuiltInAssets.h"

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "core/RadioEnvelope.h"

namespace tiko::content {
namespace {

constexpr std::uint64_t kFontLimit = 64ull << 20;

void CopyInto(ContentFolder& assets, const std::string& from, const std::string& to) {
  if (!FileExists(from)) throw IoError(from, "font missing (run scripts/setup)");
  assets.Write(to, std::span<const std::uint8_t>(ReadBytes(from, kFontLimit)));
}

}  // namespace

void WriteFonts(ContentFolder& assets, const std::string& fontsFolder) {
  CopyInto(assets, JoinPath(fontsFolder, "Barlow_500Medium.ttf"), "Tiko/Fonts/Barlow-Medium.ttf");
  CopyInto(assets, JoinPath(fontsFolder, "Barlow_700Bold.ttf"), "Tiko/Fonts/Barlow-Bold.ttf");
  CopyInto(assets, JoinPath(fontsFolder, "LICENSE_FONT"), "Tiko/Fonts/Barlow-LICENSE.txt");
  CopyInto(assets, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Tiko/Fonts/DejaVuSans.ttf");
  CopyInto(assets, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "Tiko/Fonts/DejaVuSans-Bold.ttf");
  CopyInto(assets, "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "Tiko/Fonts/NotoColorEmoji.ttf");
}

void WriteSongResources(ContentFolder& assets, const GeneratedSong& song) {
  const std::string& id = song.plan.id;
  assets.Write("Tiko/Songs/" + id + "/backing.ogg", std::span<const std::uint8_t>(song.backingOgg));
  assets.Write("Tiko/Songs/" + id + "/drums.ogg", std::span<const std::uint8_t>(song.drumsOgg));
  for (const auto& [key, chart] : song.charts) assets.Write("Tiko/Charts/" + id + "-" + key + ".json", JsonWrite(chart));
  assets.Write("Tiko/Lyrics/" + id + ".json", JsonWrite(song.lyrics, true));
  const auto preview = EncodeOgg(song.preview, 0.1f, id + "/preview");
  assets.Write("Tiko/Previews/" + id + ".ogg", std::span<const std::uint8_t>(preview));
  JsonValue beats = JsonValue::object();
  beats["beats"] = JsonValue::array();
  for (double b : song.previewBeats) beats["beats"].push_back(b);
  assets.Write("Tiko/PreviewBeats/" + id + ".json", JsonDump(beats));
  WriteEnvelope(assets, RadioEnvelope::Key(std::nullopt, id), song);
}

void WriteEnvelope(ContentFolder& assets, const std::string& key, const GeneratedSong& song) {
  assets.Write("Tiko/RadioEnvelopes/" + key + ".bytes", std::span<const std::uint8_t>(song.envelope));
}

Catalog WriteCatalog(ContentFolder& assets, const std::vector<GeneratedSong>& songs) {
  Catalog catalog;
  catalog.schema = 1;
  for (const auto& song : songs) catalog.songs.push_back(BuiltInRecord(song));
  assets.Write("Tiko/catalog.json", JsonWrite(catalog, true));
  return catalog;
}

}  // namespace tiko::content
