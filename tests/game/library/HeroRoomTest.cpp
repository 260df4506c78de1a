// The listening room on the booted game's home hero: pooled ateliers across rebuilds, the tall
// cards of a wide window, a cover arriving on a card, the room variants, and every fallback when
// an asset is missing.

#include <gtest/gtest.h>

#include <cmath>

#include "base/Log.h"
#include "engine/app/App.h"
#include "engine/render/GlContext.h"
#include "engine/ui/AspectRatioFitter.h"
#include "game/library/LibraryGame.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoRoomWindowBlend.h"
#include "game/library/TrimmedAssets.h"
#include "profile/TikoListeningRooms.h"

namespace tiko::test {
namespace {

// Boots the game onto the home hero and checks what its three cards draw, from the composited room
// picture down to flat covers. The fallback tests boot from an asset folder that lacks chosen
// files, and each one takes away enough to reach the next simpler picture. A card is reached
// through the hero image it sits on, and its studio gives access to the material and render target
// behind it. Studios, room variant and backdrop are static and outlive a game, so they are put
// back after each test.
class HeroRoom : public LibraryGame {
 protected:
  void TearDown() override {
    // The game goes first, while its displays can still reach their studios; the static state is
    // reset afterwards so the next test starts with an empty pool and the default room.
    LibraryGame::TearDown();
    TikoAlbumDisplay::studios.clear();
    TikoAlbumDisplay::RoomVariant = "studio";
    TikoAlbumDisplay::roomBackdrop.reset();
  }
  void Home(std::vector<std::string> extra = {}) {
    // Large enough to see the rooms in the screenshots.
    extra.insert(extra.end(), {"--window", "540x960"});
    Boot(std::move(extra));
    game->MainMenu();
    Frame(3);
  }
  // Null when the hero has no image in that place or the image carries no display, so tests assert
  // on it before use.
  TikoAlbumDisplay* Card(int index) const {
    engine::RawImage* image = game->heroArt[static_cast<std::size_t>(index)];
    return image != nullptr ? image->Owner().GetComponent<TikoAlbumDisplay>() : nullptr;
  }
  void Look(const std::string& name) {
    Frame(90);  // the boot screen fades on real time
    // Drawing is switched on just for the picture; the huge interval afterwards in effect stops it
    // again, which keeps the remaining frames cheap.
    app->SetRenderFrameInterval(1);
    Frame(2);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
  static engine::Color32 PixelAt(engine::RenderTexture& texture, float u, float v) {
    std::vector<engine::Color32> pixels = texture.ReadPixels();
    // Both fractions must stay below 1: a u of 1 would land on the first pixel of the next row,
    // and a v of 1 past the end of the pixels.
    int x = static_cast<int>(u * static_cast<float>(texture.Width()));
    int y = static_cast<int>(v * static_cast<float>(texture.Height()));
    return pixels[static_cast<std::size_t>(y * texture.Width() + x)];
  }
  // Where a point of the room picture (y from the bottom) lands in the card's picture.
  static std::pair<float, float> InCard(const engine::Material& composite, float x, float y) {
    // Crop holds the left and bottom edge and then the size; the zoom works around the card's
    // centre. A point three quarters across the crop lands at 0.5 + 0.25 × 1.2 = 0.8 with a zoom
    // of 1.2, while the crop's middle stays at 0.5 for every zoom.
    engine::Vector4 crop = composite.GetVector("_Crop");
    float zoom = composite.GetFloat("_Zoom");
    return {0.5f + ((x - crop.x) / crop.z - 0.5f) * zoom, 0.5f + ((y - crop.y) / crop.w - 0.5f) * zoom};
  }
};

TEST_F(HeroRoom, TheHeroShowsTheTurningRoomAndARebuildKeepsItsThreeAteliers) {
  Home();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Card(i), nullptr) << i;
    EXPECT_TRUE(Card(i)->IsRoom());
    EXPECT_EQ(Card(i)->AuthoredLayers(), 1);
    EXPECT_EQ(game->heroArt[static_cast<std::size_t>(i)]->GetTexture(), Card(i)->RenderedTexture());
  }
  EXPECT_EQ(TikoAlbumDisplay::StudioCount(), 3);
  // The backdrop is the middle card's own render texture, not a second drawing of the room.
  EXPECT_EQ(TikoAlbumDisplay::RoomBackdrop(), Card(1)->RenderedTexture());
  float angle = Card(1)->RecordAngle();
  Frame(6);
  EXPECT_NE(Card(1)->RecordAngle(), angle);
  Look("hero-room-portrait.png");
  // Leaving for another page and coming back builds the hero anew. A count still at three shows
  // that the ateliers were taken up again and not added to.
  game->ProgressScreen();
  Frame(2);
  game->MainMenu();
  Frame(3);
  EXPECT_EQ(TikoAlbumDisplay::StudioCount(), 3);
  EXPECT_TRUE(Card(1)->IsRoom());
}

TEST_F(HeroRoom, AWideWindowMakesTheRoomCardsTall) {
  Home();
  app->SetWindowSize(1600, 900);
  Frame(3);
  std::shared_ptr<engine::RenderTexture> picture = Card(1)->RenderedTexture();
  ASSERT_NE(picture, nullptr);
  // The picture follows the frame's aspect of 0.82: 1000 / 0.82 is about 1219.5, which rounds to
  // 1220.
  EXPECT_EQ(picture->Width(), 1000);
  EXPECT_EQ(picture->Height(), 1220);
  auto* frame = game->heroArt[1]->Owner().Parent()->GetComponent<engine::AspectRatioFitter>();
  EXPECT_FLOAT_EQ(frame->AspectRatio(), 0.82f);
  Look("hero-room-wide.png");
}

TEST_F(HeroRoom, ACoverSetOnTheCardShowsOnLabelAndSleeveTheNextFrame) {
  Home();
  auto cover = std::make_shared<engine::Texture2D>(8, 8);
  // One flat colour over all 8 × 8 pixels, so the checks below don't depend on which part of the
  // cover a spot shows.
  cover->SetPixels32(std::vector<engine::Color32>(64, engine::Color32{20, 200, 90}));
  cover->Apply();
  game->heroArt[1]->SetTexture(cover);
  Frame();
  EXPECT_EQ(Card(1)->Artwork(), cover);
  TikoAlbumAtelier& atelier = *Card(1)->Studio();
  const engine::Material& composite = *atelier.CompositeMaterial();
  engine::Vector4 label = composite.GetVector("_Label");
  engine::Vector4 a = composite.GetVector("_SleeveA"), b = composite.GetVector("_SleeveB");
  struct Spot {
    const char* name;
    float x, y, shade;
  };
  // The label spot lies off the label's centre by half of label.z, and the sleeve spot is the mean
  // of the four points packed into the two vectors. The shade is how much of the cover's colour
  // should be left: green 200 becomes 176 on the label and 188 on the sleeve, give or take 12.
  const Spot spots[] = {
      {"label", label.x + label.z * 0.5f, label.y, 0.88f},
      {"sleeve", (a.x + a.z + b.x + b.z) / 4, (a.y + a.w + b.y + b.w) / 4, 0.94f},
  };
  for (const Spot& spot : spots) {
    auto [u, v] = InCard(composite, spot.x, spot.y);
    engine::Color32 seen = PixelAt(*atelier.Target, u, v);
    EXPECT_NEAR(seen.r, 20 * spot.shade, 12) << spot.name;
    EXPECT_NEAR(seen.g, 200 * spot.shade, 12) << spot.name;
    EXPECT_NEAR(seen.b, 90 * spot.shade, 12) << spot.name;
  }
}

TEST_F(HeroRoom, EveryRoomVariantLoadsAndUnknownOnesShowTheStudio) {
  Home();
  TikoAlbumDisplay::SetRoomVariant("club");
  EXPECT_EQ(Card(1)->LoadedVariant(), "club");
  // A name that matches no room and one shaped like a path both have to end in the studio. The log
  // capture is made anew for each, so a message from the first cannot satisfy the second.
  for (const std::string room : {"nope", "../x"}) {
    LogCapture log;
    TikoAlbumDisplay::SetRoomVariant(room);
    EXPECT_EQ(Card(1)->LoadedVariant(), "studio") << room;
    EXPECT_TRUE(log.Contains("ZELM turntable scene missing: " + room)) << room;
  }
  for (const ListeningRoom& room : TikoListeningRooms::All()) {
    TikoAlbumDisplay::SetRoomVariant(room.Id);
    EXPECT_EQ(Card(1)->LoadedVariant(), room.Id);
    Look("hero-room-" + room.Id + ".png");
  }
}

TEST_F(HeroRoom, WithoutTheCompositeShaderTheHeroShowsTheLitThreeDRoom) {
  TrimmedAssets assets({"Tiko/Presentation/TurntableComposite.glsl"});
  Home({"--assets-dir", assets.Root()});
  ASSERT_NE(Card(1), nullptr);
  EXPECT_TRUE(Card(1)->IsRoom());
  // No authored layer means the flat room picture is not in use; the mesh count shows that the
  // room is built from its model instead.
  EXPECT_EQ(Card(1)->AuthoredLayers(), 0);
  EXPECT_GT(Card(1)->AuthoredMeshCount(), 5);
  EXPECT_TRUE(Card(1)->HasAuthoredLighting());
  Look("hero-room-3d.png");
}

TEST_F(HeroRoom, WithoutTheLightingRecordTheThreeDRoomIsLitByItsStudioLights) {
  // The shader has to go as well, because with it the card would show the composited picture and
  // the lighting record would not decide the look.
  TrimmedAssets assets({"Tiko/Presentation/TurntableComposite.glsl", "Tiko/Presentation/ZelmRoomLightingInfo.json"});
  // Starts before the boot, as the message comes while the hero is being set up.
  LogCapture log;
  Home({"--assets-dir", assets.Root()});
  EXPECT_TRUE(log.Contains("ZELM room authored lighting or UV metadata is missing."));
  ASSERT_NE(Card(1), nullptr);
  EXPECT_TRUE(Card(1)->IsRoom());
  EXPECT_FALSE(Card(1)->HasAuthoredLighting());
  Look("hero-room-3d-unlit.png");
}

TEST_F(HeroRoom, WithoutTheRoomTheCardsAreThreeDAlbums) {
  TrimmedAssets assets({"Tiko/Presentation/ZelmRoom.glb"});
  Home({"--assets-dir", assets.Root()});
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Card(i), nullptr);
    EXPECT_FALSE(Card(i)->IsRoom());
    EXPECT_EQ(Card(i)->Owner().GetComponent<TikoRoomWindowBlend>(), nullptr);
    EXPECT_EQ(Card(i)->AuthoredMeshCount(), 3);  // sleeve, record, player
    // The album cards are wider than tall, unlike the room cards: at 1.25 a height of 800 goes
    // with a width of 1000.
    EXPECT_NEAR(Card(i)->DesiredAspect(), 1.25f, 1e-6f);
    EXPECT_EQ(Card(i)->RenderedTexture()->Height(), 800);
  }
  Look("hero-album-cards.png");
}

TEST_F(HeroRoom, WithoutEitherModelTheCardsKeepTheirFlatCovers) {
  TrimmedAssets assets({"Tiko/Presentation/ZelmRoom.glb", "Tiko/Presentation/AlbumDisplay.glb"});
  LogCapture log;
  Home({"--assets-dir", assets.Root()});
  EXPECT_TRUE(log.Contains("ZELM album atelier asset is missing."));
  ASSERT_NE(Card(1), nullptr);
  EXPECT_EQ(Card(1)->RenderedTexture(), nullptr);
  // With nothing rendered, the hero image keeps the song's cover itself as its texture.
  EXPECT_EQ(game->heroArt[1]->GetTexture(), Card(1)->Artwork());
  EXPECT_NE(Card(1)->Artwork(), nullptr);
  Look("hero-flat-covers.png");
}

TEST_F(HeroRoom, ALostContextRedrawsAStillCard) {
  Home();
  // Reduced effects hold the card still, which the unchanged frame count confirms first. Without
  // that, the extra frame after the context loss could not be told from ordinary redrawing.
  game->profile->reducedEffects = true;
  game->RefreshHero();
  Frame(10);
  int frames = Card(1)->Frames();
  Frame(10);
  EXPECT_EQ(Card(1)->Frames(), frames);
  engine::GlContext::BeginGeneration();
  Frame();
  // Exactly one more: the picture is redrawn once for the new context generation, and the card
  // does not start animating.
  EXPECT_EQ(Card(1)->Frames(), frames + 1);
}

}  // namespace
}  // namespace tiko::test
