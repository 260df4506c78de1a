// The covers as a person sees them side by side: a contact sheet in the build's screenshots, and
// the check that no two of them look alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "base/Files.h"
#include "content/Artwork.h"
#include "content/BuiltContent.h"
#include "content/BuiltInAssets.h"
#include "content/ContentChecks.h"
#include "content/SongPlan.h"

namespace tiko::content {
namespace {

using namespace testing;

struct Covers {
  std::vector<std::string> names;
  std::vector<Picture> pictures;
};

// Every cover the generator draws: the built-in songs, the packages, then the discovery-only tracks.
Covers AllCovers(int size) {
  const TextPainter font(Bytes(Asset("Tiko/Fonts/Barlow-Bold.ttf")));
  Covers covers;
  std::vector<SongPlan> plans = BuiltInSongs();
  for (const SongPlan& plan : PackageSongs()) plans.push_back(plan);
  for (const SongPlan& plan : plans) {
    covers.names.push_back(plan.id);
    covers.pictures.push_back(Cover(plan, size, font));
  }
  for (const OutsideTrack& track : OutsideTracks()) {
    covers.names.push_back(track.title);
    covers.pictures.push_back(TrackCover(track, size, font));
  }
  return covers;
}

TEST(Covers, ContactSheetShowsEveryCover) {
  const Covers covers = AllCovers(256);
  ASSERT_EQ(covers.pictures.size(), 24u);
  std::filesystem::create_directories("screenshots");
  const Picture sheet = ContactSheet(covers.pictures, 6);
  const auto png = sheet.Png();
  WriteBytes("screenshots/covers.png", png);
  EXPECT_EQ(sheet.Width(), 6 * (256 + 16) + 16);
  EXPECT_EQ(sheet.Height(), 4 * (256 + 16) + 16);
}

TEST(Covers, NoTwoCoversLookAlike) {
  const Covers covers = AllCovers(256);
  std::vector<Picture> thumbnails;
  for (const Picture& cover : covers.pictures) thumbnails.push_back(CoverThumbnail(cover));
  EXPECT_EQ(CheckCovers(covers.names, thumbnails), Problems{});
  double smallest = 1e9;
  std::string pair;
  for (std::size_t i = 0; i < thumbnails.size(); ++i)
    for (std::size_t k = i + 1; k < thumbnails.size(); ++k)
      if (const double d = CoverDistance(thumbnails[i], thumbnails[k]); d < smallest) {
        smallest = d;
        pair = covers.names[i] + " and " + covers.names[k];
      }
  RecordProperty("smallest_distance", std::to_string(smallest) + " (" + pair + ")");
  std::cout << "closest covers: " << pair << " at " << smallest << "\n";
  // A cover next to itself is the near-twin the check names.
  EXPECT_EQ(CheckCovers({"a", "b"}, {thumbnails[0], thumbnails[0]}),
            Problems{"covers of a and b look alike (0.000000)"});
}

}  // namespace
}  // namespace tiko::content
