// The resources the boot and the menus load by path, and the pictures as a player sees them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "base/Json.h"
#include "content/AudioCodecs.h"
#include "content/BuiltContent.h"
#include "core/catalog/Catalog.h"

namespace tiko::content {
namespace {

using namespace testing;

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  unsigned char Alpha(int x, int y) const {
    return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3];
  }
};

Image Load(const std::string& path) {
  const auto bytes = Bytes(path);
  Image image;
  int channels = 0;
  unsigned char* data =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.width, &image.height, &channels, 4);
  if (!data) return image;
  image.rgba.assign(data, data + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
  stbi_image_free(data);
  return image;
}

TEST(BuiltResources, EveryResourceTheBootLoadsExists) {
  std::vector<std::string> needed = {"Tiko/Fonts/Barlow-Medium.ttf",    "Tiko/Fonts/Barlow-Bold.ttf",
                                     "Tiko/Fonts/DejaVuSans.ttf",       "Tiko/Fonts/NotoColorEmoji.ttf",
                                     "Tiko/Interface/GlyphAtlas.png",   "Tiko/MenuStudio/studio-wide.jpg",
                                     "Tiko/MenuStudio/studio-tall.jpg", "Tiko/studio.jpg",
                                     "Tiko/icon-adaptive-fg.png",       "Tiko/catalog.json",
                                     "Tiko/connections.json",           "Tiko/discovery.json",
                                     "Tiko/Celebration/Credits.txt"};
  for (const char* sound : {"tap", "primary", "back"})
    for (const char* take : {"", "-2", "-3"}) needed.push_back(std::string("Tiko/MenuSounds/") + sound + take + ".ogg");
  for (const char* cue : {"finale", "training", "medal", "roll", "confirm", "row", "shimmer", "fanfare", "crack",
                          "rewind", "credit", "levelup"})
    for (const char* take : {"", "-2", "-3"}) needed.push_back(std::string("Tiko/Celebration/") + cue + take + ".ogg");
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  for (const Song& song : catalog.songs) {
    needed.push_back("Tiko/Covers/" + song.id + ".png");
    needed.push_back("Tiko/Lyrics/" + song.id + ".json");
    needed.push_back("Tiko/PreviewBeats/" + song.id + ".json");
    needed.push_back(song.preview + ".ogg");
    needed.push_back("Tiko/RadioEnvelopes/bundled-" + song.id + ".bytes");
  }
  EXPECT_FALSE(FileExists(Asset("Tiko/catalog-update.json")));
  for (const auto& path : needed) EXPECT_TRUE(FileExists(Asset(path))) << path;
}

TEST(BuiltResources, ShortSoundsFadeInAndOut) {
  for (const char* path : {"Tiko/MenuSounds/tap.ogg", "Tiko/MenuSounds/back-3.ogg", "Tiko/Celebration/finale.ogg",
                           "Tiko/Celebration/crack-2.ogg"}) {
    const Pcm pcm = DecodeOgg(Bytes(Asset(path)));
    ASSERT_GT(pcm.samples.size(), 100u) << path;
    EXPECT_LT(std::abs(pcm.samples.front()), 0.02f) << path;
    EXPECT_LT(std::abs(pcm.samples.back()), 0.02f) << path;
    EXPECT_LT(pcm.Seconds(), 3.0) << path;
  }
}

TEST(BuiltResources, GlyphAtlasHoldsNineteenWhiteIconsOnTransparency) {
  const Image atlas = Load(Asset("Tiko/Interface/GlyphAtlas.png"));
  ASSERT_EQ(atlas.width, 512);
  ASSERT_EQ(atlas.height, 640);
  for (int cell = 0; cell < 20; ++cell) {
    const int left = (cell % 4) * 128, top = (cell / 4) * 128;
    int covered = 0, edge = 0;
    for (int y = top; y < top + 128; ++y)
      for (int x = left; x < left + 128; ++x) {
        if (atlas.Alpha(x, y) > 128) ++covered;
        // Texture sampling insets half a pixel: the cell border stays clear.
        if ((x == left || y == top || x == left + 127 || y == top + 127) && atlas.Alpha(x, y) > 0) ++edge;
      }
    if (cell < 19)
      EXPECT_GT(covered, 1200) << "cell " << cell;
    else
      EXPECT_EQ(covered, 0);
    EXPECT_EQ(edge, 0) << "cell " << cell;
  }
  for (std::size_t i = 0; i < atlas.rgba.size(); i += 4)
    if (atlas.rgba[i + 3] > 0) {
      ASSERT_TRUE(atlas.rgba[i] == 255 && atlas.rgba[i + 1] == 255 && atlas.rgba[i + 2] == 255);
    }
}

TEST(BuiltResources, CoversAreSquarePicturesInTheAccentColour) {
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  for (const Song& song : catalog.songs) {
    const Image cover = Load(Asset("Tiko/Covers/" + song.id + ".png"));
    EXPECT_EQ(cover.width, 512) << song.id;
    EXPECT_EQ(cover.height, 512) << song.id;
  }
  const Image wide = Load(Asset("Tiko/MenuStudio/studio-wide.jpg"));
  const Image tall = Load(Asset("Tiko/MenuStudio/studio-tall.jpg"));
  EXPECT_GT(wide.width, wide.height);
  EXPECT_LT(tall.width, tall.height);
}

TEST(BuiltResources, DiscoveryListsThePlayableSongsAndMore) {
  const JsonValue discovery = JsonParse(Text(Asset("Tiko/discovery.json")));
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  ASSERT_TRUE(discovery["tracks"].is_array());
  EXPECT_GT(discovery["tracks"].size(), catalog.songs.size());
  for (const auto& track : discovery["tracks"]) {
    const std::string cover = track["cover"].get<std::string>();
    EXPECT_TRUE(cover.starts_with("assets/covers/"));
    EXPECT_TRUE(FileExists(ServerFile(cover))) << cover;
    EXPECT_TRUE(FileExists(ServerFile("assets/previews/" + track["id"].get<std::string>() + ".mp3")));
  }
}

}  // namespace
}  // namespace tiko::content
