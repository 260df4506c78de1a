// Two generations give the same bytes: a song made again in this process equals what the build
// wrote in its own.

#include <gtest/gtest.h>

#include "base/Json.h"
#include "base/Sha256.h"
#include "content/Artwork.h"
#include "content/BuiltContent.h"
#include "content/GeneratedSong.h"
#include "content/SongPlan.h"
#include "core/catalog/Catalog.h"

namespace tiko::content {
namespace {

using namespace testing;

// Generates the first built-in song, its cover and two interface pictures again and compares them
// with the files of the build. Audio and pictures are compared by SHA-256, so a mismatch prints
// two short hashes, while charts and lyrics are compared as text.
TEST(Determinism, ASongIsMadeAgainByteForByte) {
  const SongPlan plan = BuiltInSongs().front();
  const GeneratedSong song = GenerateSong(plan, false);
  EXPECT_EQ(Sha256Hex(std::span<const std::uint8_t>(song.backingOgg)),
            Sha256FileHex(Asset("Tiko/Songs/" + plan.id + "/backing.ogg")));
  EXPECT_EQ(Sha256Hex(std::span<const std::uint8_t>(song.drumsOgg)),
            Sha256FileHex(Asset("Tiko/Songs/" + plan.id + "/drums.ogg")));
  for (const auto& [key, chart] : song.charts)
    EXPECT_EQ(JsonWrite(chart), Text(Asset("Tiko/Charts/" + plan.id + "-" + key + ".json"))) << key;
  // The second argument has to match the one used when the file was written, since the text is
  // compared whole.
  EXPECT_EQ(JsonWrite(song.lyrics, true), Text(Asset("Tiko/Lyrics/" + plan.id + ".json")));
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  // Both records go through the same writer, so only their content can differ. This needs the
  // first plan to be the first song of the catalog as well.
  EXPECT_EQ(JsonWrite(BuiltInRecord(song)), JsonWrite(catalog.songs.front()));
  // Size and font must be those of the build, or the bytes differ.
  EXPECT_EQ(Sha256Hex(std::span<const std::uint8_t>(
                Cover(plan, 512, TextPainter(Bytes(Asset("Tiko/Fonts/Barlow-Bold.ttf")))).Png())),
            Sha256FileHex(Asset("Tiko/Covers/" + plan.id + ".png")));
}

TEST(Determinism, GlyphAtlasIsTheSameEveryTime) {
  EXPECT_EQ(Sha256Hex(std::span<const std::uint8_t>(GlyphAtlas().Png())),
            Sha256FileHex(Asset("Tiko/Interface/GlyphAtlas.png")));
}

TEST(Determinism, GoldenFistIsTheSameEveryTime) {
  EXPECT_EQ(Sha256Hex(std::span<const std::uint8_t>(GoldenFist().Png())),
            Sha256FileHex(Asset("Tiko/Rewards/GoldenFist.png")));
}

}  // namespace
}  // namespace tiko::content
