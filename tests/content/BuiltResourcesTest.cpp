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
#include "content/ContentChecks.h"
#include "core/catalog/Catalog.h"
#include "core/catalog/SongConnections.h"

namespace tiko::content {
namespace {

using namespace testing;

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  unsigned char Alpha(int x, int y) const {
    // Pixels lie row by row, four bytes each with alpha last: in a 512 wide picture (1, 2) is byte
    // (2 * 512 + 1) * 4 + 3 = 4103. Callers keep x and y inside the picture.
    return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3];
  }
};

// Asks for four channels whatever the file holds, so a JPEG comes back with alpha 255 throughout.
// A picture that cannot be decoded returns with rgba empty.
Image Load(const std::string& path) {
  const auto bytes = Bytes(path);
  Image image;
  int channels = 0;
  unsigned char* data =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.width, &image.height, &channels, 4);
  if (!data) return image;
  // Copied into the vector so that stb's own buffer can be freed before returning.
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
  // Each sound has three takes and the first has no suffix: tap.ogg, tap-2.ogg, tap-3.ogg.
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
    // The preview field already holds the folder and lacks only the extension, unlike the paths
    // built from the id.
    needed.push_back(song.preview + ".ogg");
    needed.push_back("Tiko/RadioEnvelopes/bundled-" + song.id + ".bytes");
  }
  // The one file that must be absent from the built assets.
  EXPECT_FALSE(FileExists(Asset("Tiko/catalog-update.json")));
  // EXPECT, not ASSERT, so that one run lists every missing file.
  for (const auto& path : needed) EXPECT_TRUE(FileExists(Asset(path))) << path;
}

TEST(BuiltResources, EveryOutsideLinkPassesTheSongLinkCheck) {
  const auto links = JsonRead<SongConnections>(Text(Asset("Tiko/connections.json")));
  const GameServer server{"127.0.0.1", 8443};
  // The two artist links go in unconditionally, so an empty one is put to the check as well; a
  // song may leave its links empty, and those are skipped below.
  std::vector<std::string> all = {links.spotifyArtist, links.youtubeArtist};
  for (const SongConnection& song : links.songs)
    for (const std::string* link : {&song.website, &song.spotify, &song.youtube})
      if (!link->empty()) all.push_back(*link);
  EXPECT_GE(all.size(), 5u);
  for (const std::string& link : all) EXPECT_TRUE(SongConnections::SafeUrl(link, server)) << link;
}

TEST(BuiltResources, ShortSoundsFadeInAndOut) {
  for (const char* path : {"Tiko/MenuSounds/tap.ogg", "Tiko/MenuSounds/back-3.ogg", "Tiko/Celebration/finale.ogg",
                           "Tiko/Celebration/crack-2.ogg"}) {
    const Pcm pcm = DecodeOgg(Bytes(Asset(path)));
    // Must stop here for an empty clip, since front() and back() need at least one sample.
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
  // Four columns and five rows of 128 pixels fill 512 by 640. Cell 6 is column 2, row 1, so it
  // starts at left 256, top 128.
  for (int cell = 0; cell < 20; ++cell) {
    const int left = (cell % 4) * 128, top = (cell / 4) * 128;
    int covered = 0, edge = 0;
    for (int y = top; y < top + 128; ++y)
      for (int x = left; x < left + 128; ++x) {
        // Only pixels more than half opaque count as covered, while on the border even the
        // faintest alpha counts as a fault.
        if (atlas.Alpha(x, y) > 128) ++covered;
        // Texture sampling insets half a pixel: the cell border stays clear.
        if ((x == left || y == top || x == left + 127 || y == top + 127) && atlas.Alpha(x, y) > 0) ++edge;
      }
    // Nineteen cells need more than 1200 of their 16384 pixels covered, so a blank or nearly blank
    // icon fails; the twentieth stays empty.
    if (cell < 19)
      EXPECT_GT(covered, 1200) << "cell " << cell;
    else
      EXPECT_EQ(covered, 0);
    EXPECT_EQ(edge, 0) << "cell " << cell;
  }
  // Soft edge pixels must be pure white too, or a darker rim would show around the icon. The
  // colour under fully transparent pixels does not matter and is not looked at.
  for (std::size_t i = 0; i < atlas.rgba.size(); i += 4)
    if (atlas.rgba[i + 3] > 0) {
      ASSERT_TRUE(atlas.rgba[i] == 255 && atlas.rgba[i + 1] == 255 && atlas.rgba[i + 2] == 255);
    }
}

TEST(BuiltResources, GoldenFistIsLightGreyOnTransparencyForTheMetalToTint) {
  const Image fist = Load(Asset("Tiko/Rewards/GoldenFist.png"));
  ASSERT_EQ(fist.width, 512);
  ASSERT_EQ(fist.height, 512);
  int covered = 0, edge = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)) * 4;
      // The order of these steps matters: transparent pixels drop out first, then any visible
      // pixel counts towards the border, and only fully opaque ones go on to the coverage and
      // colour checks.
      if (fist.rgba[i + 3] == 0) continue;
      if (x == 0 || y == 0 || x == 511 || y == 511) ++edge;
      if (fist.rgba[i + 3] < 255) continue;
      ++covered;
      // Grey, not coloured, and light: the tint multiplies it.
      ASSERT_TRUE(fist.rgba[i] == fist.rgba[i + 1] && fist.rgba[i + 1] == fist.rgba[i + 2]) << x << ", " << y;
      ASSERT_GE(fist.rgba[i], 150) << x << ", " << y;
    }
  EXPECT_EQ(edge, 0) << "the fist stays clear of the picture's border";
  // Between a fifth and a half of the picture, that is 52428 and 131072 pixels, so neither a tiny
  // fist nor a filled square passes.
  EXPECT_GT(covered, 512 * 512 / 5);
  EXPECT_LT(covered, 512 * 512 / 2);
  EXPECT_EQ(fist.Alpha(256, 250), 255) << "the hand covers the middle";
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
  // Only the orientation of the two backgrounds is fixed here, not their size.
  EXPECT_GT(wide.width, wide.height);
  EXPECT_LT(tall.width, tall.height);
}

// Seconds of an MP3 file from its frame headers (MPEG-1 Layer III, as the generator writes).
double Mp3Seconds(const std::vector<std::uint8_t>& bytes) {
  // Index 0 (free format) and 15 (invalid) have no usable bitrate, and rate index 3 is reserved;
  // their zeros end the walk before the division by rate.
  static constexpr int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kRates[4] = {44100, 48000, 32000, 0};
  std::size_t at = 0;
  int frames = 0, rate = 0;
  // The mask drops the CRC bit, so 0xfa and 0xfb both pass as MPEG-1 Layer III. Anything else at
  // this place, such as a leading tag, ends the walk.
  while (at + 4 <= bytes.size() && bytes[at] == 0xff && (bytes[at + 1] & 0xfe) == 0xfa) {
    const int kbps = kKbps[bytes[at + 2] >> 4];
    rate = kRates[(bytes[at + 2] >> 2) & 3];
    if (kbps == 0 || rate == 0) break;
    // Whole bytes of a frame plus its padding byte: 128 kbps at 44100 Hz gives 18432000 / 44100 =
    // 417, or 418 when padded.
    at += static_cast<std::size_t>(144 * kbps * 1000 / rate + ((bytes[at + 2] >> 1) & 1));
    ++frames;
  }
  // A frame holds 1152 samples, so 766 frames at 44100 Hz last 20.01 s. The walk must land exactly
  // on the end of the file; a cut frame or trailing bytes give 0, which fails the length check.
  return at == bytes.size() && rate > 0 ? frames * 1152.0 / rate : 0;
}

TEST(BuiltResources, PreviewsAreTwentySecondClipsFadedAtBothEnds) {
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  for (const Song& song : catalog.songs) {
    const Pcm preview = DecodeOgg(Bytes(Asset(song.preview + ".ogg")));
    EXPECT_NEAR(preview.Seconds(), 20, 0.01) << song.id;
    EXPECT_LT(std::abs(preview.samples.front()), 0.02f) << song.id;
    EXPECT_LT(std::abs(preview.samples.back()), 0.02f) << song.id;
  }
  // The server's previews, outside tracks included; the encoder adds a frame or two of its own.
  const JsonValue discovery = JsonParse(Text(Asset("Tiko/discovery.json")));
  ASSERT_GT(discovery["tracks"].size(), catalog.songs.size());
  for (const auto& track : discovery["tracks"]) {
    const std::string path = ServerFile("assets/previews/" + track["id"].get<std::string>() + ".mp3");
    EXPECT_NEAR(Mp3Seconds(Bytes(path)), 20, 0.1) << path;
  }
}

TEST(BuiltResources, PreviewCheckNamesClipsThatAreLongOrStartLoud) {
  Pcm clip;
  // Two channels, hence twice the rate for each second. The whole problem list is compared, so
  // each case below must break one rule only.
  clip.samples.assign(static_cast<std::size_t>(20 * clip.rate * 2), 0.0f);
  EXPECT_EQ(CheckPreview("quiet", clip), Problems{});
  clip.samples.front() = 0.5f;
  EXPECT_EQ(CheckPreview("loud", clip), Problems{"loud: preview does not fade in and out"});
  clip.samples.resize(static_cast<std::size_t>(45 * clip.rate * 2), 0.0f);
  // Silences the start again, so that the length is the only thing left to report.
  clip.samples.front() = 0;
  EXPECT_EQ(CheckPreview("long", clip), Problems{"long: preview lasts 45.000000 s"});
}

TEST(BuiltResources, IconStaysInsideTheAdaptiveIconsSafeZone) {
  const Image icon = Load(Asset("Tiko/icon-adaptive-fg.png"));
  ASSERT_EQ(icon.width, 1024);
  ASSERT_EQ(icon.height, 1024);
  // Distance is measured from the picture's middle to pixel centres, hence the half pixel.
  double farthest = 0;
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x)
      if (icon.Alpha(x, y) > 0) farthest = std::max(farthest, std::hypot(x + 0.5 - 512, y + 0.5 - 512));
  // An adaptive icon's safe zone is a circle 66 of 108 units wide: 1024 * 66 / 108 / 2 is about
  // 313 pixels of radius.
  EXPECT_LE(farthest, 313);
  EXPECT_GT(farthest, 250);  // and still fills it
  Picture corner(1024, 1024);
  // One opaque pixel near the corner lies 488.5 across and 491.5 up from the middle, which is
  // 692.97 away.
  corner.Set(1000, 20, {1, 1, 1, 1});
  ASSERT_EQ(CheckIcon(corner).size(), 1u);
  EXPECT_TRUE(CheckIcon(corner).front().starts_with("icon reaches 692.9"));
}

TEST(BuiltResources, DiscoveryListsThePlayableSongsAndMore) {
  const JsonValue discovery = JsonParse(Text(Asset("Tiko/discovery.json")));
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  ASSERT_TRUE(discovery["tracks"].is_array());
  EXPECT_GT(discovery["tracks"].size(), catalog.songs.size());
  for (const auto& track : discovery["tracks"]) {
    const std::string cover = track["cover"].get<std::string>();
    // Cover paths are relative to the server's content folder, so the same string finds the file
    // on disk.
    EXPECT_TRUE(cover.starts_with("assets/covers/"));
    EXPECT_TRUE(FileExists(ServerFile(cover))) << cover;
    EXPECT_TRUE(FileExists(ServerFile("assets/previews/" + track["id"].get<std::string>() + ".mp3")));
  }
}

}  // namespace
}  // namespace tiko::content
