// The 3D award studios on headless GL: the trophy picture by rank and who decides it, the model's
// normalised size, the face material, how often the V medallion renders, the fill, and a missing
// piece that leaves every seal blank without stopping a page.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"
#include "game/KitTestApp.h"
#include "game/results/TikoAwardStudios.h"

namespace tiko {
namespace {

using engine::Object;
using engine::RectTransform;

// Places seals on the menu and inspects the studio behind them. A seal is only an image; the model
// is drawn by one shared studio per kind, reached through Existing(), and every seal of that kind
// shows its picture. The tests therefore look at the studio's render target, its render count and
// its user count more than at the seals. Asset paths are static and outlive a test, so they are
// reset after each one, and a test that changes them must clear the studios first.
class AwardStudios : public test::KitTest {
 protected:
  void TearDown() override { TikoAwardAssets::Reset(); }
  // Drops the studios and every seal, so the next seal builds its studio afresh.
  void ClearStudios() {
    // Walks a copy of the child list, so destroying a child cannot disturb the loop.
    std::vector<engine::Object*> children = game->menu->Owner().Children();
    for (engine::Object* child : children) Object::Destroy(child);
    if (TikoTrophyStudio* trophy = TikoTrophyStudio::Existing()) Object::Destroy(&trophy->Owner());
    if (TikoVMedallion* medallion = TikoVMedallion::Existing()) Object::Destroy(&medallion->Owner());
    Frame();
  }
  // Each seal is 0.4 of the menu wide, so two at 0.05 and 0.55 stand side by side without
  // overlapping.
  TikoTrophySeal* Trophy(float x = 0.1f) {
    RectTransform* rect = RectTransform::Of(*Object::Create("Trophy seal", &game->menu->Owner()));
    TikoGame::Anchor(*rect, x, 0.3f, x + 0.4f, 0.7f);
    return rect->Owner().AddComponent<TikoTrophySeal>();
  }
  // Counts pixels with any alpha at all, which tells a drawn model from an empty target.
  int PaintedPixels() {
    int painted = 0;
    for (const engine::Color32& p : TikoTrophyStudio::Existing()->target->ReadPixels()) painted += p.a > 0 ? 1 : 0;
    return painted;
  }
  // Draws another rank first, so the picture read back cannot be one left over from an earlier
  // call. Asking for rank 2 twice, for example, renders 0, 2, 0, 2.
  std::vector<engine::Color32> Picture(int rank, bool reduced) {
    TikoTrophyStudio& studio = *TikoTrophyStudio::Existing();
    studio.RenderAt(rank == 0 ? 1 : 0, false);
    studio.RenderAt(rank, reduced);
    return studio.target->ReadPixels();
  }
};

TEST_F(AwardStudios, AnUnconfiguredTrophyIsGoldAndTheFirstSealDecides) {
  TikoTrophySeal* first = Trophy(0.05f);
  Frame();
  ASSERT_NE(TikoTrophyStudio::Existing(), nullptr);
  EXPECT_EQ(first->Rank(), 3);
  EXPECT_EQ(TikoTrophyStudio::Existing()->renderedRank, 3);
  EXPECT_GT(PaintedPixels(), 1000);
  first->Configure(1, false);
  // The later seal asks for rank 4, but the studio has one picture for both and keeps to the first
  // seal's rank 1.
  Trophy(0.55f)->Configure(4, false);
  Frame();
  EXPECT_EQ(TikoTrophyStudio::Existing()->renderedRank, 1);
  Frame(2);
  engine::Graphics::SaveScreenshot("screenshots/award-fists.png");
}

TEST_F(AwardStudios, ReducedEffectsDrawTheSameTrophy) {
  Trophy();
  Frame();
  for (int rank = 0; rank <= 4; ++rank) EXPECT_EQ(Picture(rank, true), Picture(rank, false)) << rank;
  // Guards the loop above, which would also pass if every picture were blank or alike.
  EXPECT_NE(Picture(1, false), Picture(4, false));
}

TEST_F(AwardStudios, TheFistStandsTwoUnitsTallAtTheRigWithAPortraitFace) {
  Trophy();
  Frame();
  TikoTrophyStudio& studio = *TikoTrophyStudio::Existing();
  auto renderers = studio.rig->GetComponentsInChildren<engine::Renderer>(true);
  ASSERT_FALSE(renderers.empty());
  // Starts from a real box instead of a default one, so only the renderers themselves shape the
  // total.
  engine::Bounds all = renderers.front()->WorldBounds();
  for (engine::Renderer* r : renderers) all.Encapsulate(r->WorldBounds());
  EXPECT_NEAR(all.Size().y, 2, 1e-4);
  // Centring is checked in width and height, not in depth.
  EXPECT_NEAR(all.center.x - studio.rig->Position().x, 0, 1e-4);
  EXPECT_NEAR(all.center.y - studio.rig->Position().y, 0, 1e-4);
  bool sawFace = false;
  for (engine::Renderer* r : renderers) {
    bool face = r->Owner().Name() == "Fist face";
    sawFace = sawFace || face;
    EXPECT_EQ(r->SharedMaterial(), face ? studio.inset : studio.metal) << r->Owner().Name();
    EXPECT_EQ(r->Owner().Layer(), TikoTrophyStudio::Layer);
  }
  // Without this the material check would pass on a model that has no face at all.
  EXPECT_TRUE(sawFace);
}

TEST_F(AwardStudios, ThePlaqueSitsOnThePlinthAndLeavesTheFistInSight) {
  Trophy();
  Frame();
  engine::Object& rig = *TikoTrophyStudio::Existing()->rig;
  // Merges the boxes of all renderers whose name starts with the prefix. It returns an empty
  // optional when none matches, so a renamed part fails the assertion below instead of passing
  // with an empty box.
  auto bounds = [&](const std::string& prefix) {
    std::optional<engine::Bounds> all;
    for (engine::Renderer* r : rig.GetComponentsInChildren<engine::Renderer>(true)) {
      if (r->Owner().Name().rfind(prefix, 0) != 0) continue;
      if (all)
        all->Encapsulate(r->WorldBounds());
      else
        all = r->WorldBounds();
    }
    return all;
  };
  auto face = bounds("Fist face"), plinth = bounds("Fist plinth"), knuckles = bounds("Fist knuckles");
  ASSERT_TRUE(face && plinth && knuckles);
  // The small allowance lets the two top edges meet; the check against the knuckles is strict and
  // allows no contact.
  EXPECT_LE(face->Max().y, plinth->Max().y + 1e-4f) << "the plaque stays on the plinth";
  EXPECT_LT(face->Max().y, knuckles->Min().y) << "nothing stands in front of the knuckles";
  EXPECT_TRUE(bounds("Fist finger 3").has_value()) << "four fingers curl out of the hand";
  Frame(2);
  engine::Graphics::SaveScreenshot("screenshots/award-gold.png");  // an unconfigured trophy is gold
}

TEST_F(AwardStudios, TwentyVSealsCostOneRenderAFrameTwoWhileFillingNoneWhenGone) {
  std::vector<TikoVSeal*> seals;
  // Lays out five columns and four rows. The row is an integer division, so seal 7 is in column 2
  // of row 1, at 0.10 across and 0.1 up.
  for (int i = 0; i < 20; ++i)
    seals.push_back(game->AddVSeal(*game->menu, 0.05f * static_cast<float>(i % 5), 0.1f * (i / 5), 0.05f, 0.05f));
  Frame();
  TikoVMedallion& medallion = *TikoVMedallion::Existing();
  EXPECT_EQ(medallion.users, 20);
  // Counted from here because building the studio and the first frame may have rendered already.
  int before = medallion.renders;
  Frame();
  EXPECT_EQ(medallion.renders - before, 1);
  seals[3]->SetFill(0.4f);
  // Above 1 the fill is clamped to 1, and the seal still counts as filling.
  seals[7]->SetFill(1.7f);
  EXPECT_FLOAT_EQ(seals[7]->Fill(), 1);
  before = medallion.renders;
  Frame();
  // One render for the plain picture and one for the filling one. Two seals are filling, yet they
  // add a single render between them.
  EXPECT_EQ(medallion.renders - before, 2);
  for (TikoVSeal* seal : seals) seal->Owner().SetActive(false);
  // The count drops as soon as the seals are switched off, without waiting for a frame.
  EXPECT_EQ(medallion.users, 0);
  before = medallion.renders;
  Frame(2);
  EXPECT_EQ(medallion.renders, before);
}

TEST_F(AwardStudios, AFillBeforeTheSealIsEnabledIsOnlyKept) {
  RectTransform* rect = RectTransform::Of(*Object::Create("Held V", &game->menu->Owner()));
  // Switched off before the component is added, so the seal has not been enabled when the fill is
  // set.
  rect->Owner().SetActive(false);
  TikoVSeal* seal = rect->Owner().AddComponent<TikoVSeal>();
  seal->SetFill(-2);
  EXPECT_FLOAT_EQ(seal->Fill(), 0);
  EXPECT_FALSE(seal->filling);
  rect->Owner().SetActive(true);
  Frame();
  // Enabling does not start the fill from the kept value; the seal shows the plain picture until
  // SetFill is called again while it is enabled.
  EXPECT_FALSE(seal->filling);
  EXPECT_EQ(seal->GetTexture(), TikoVMedallion::Existing()->target);
  seal->SetFill(0.5f);
  EXPECT_TRUE(seal->filling);
  EXPECT_EQ(seal->GetTexture(), TikoVMedallion::Existing()->fillTarget);
}

TEST_F(AwardStudios, AMissingPieceLogsOnceAndLeavesTheSealsBlank) {
  // Each case points at one static asset path to spoil and gives a part of the message expected
  // for it. The flag tells which studio depends on that asset.
  struct Case {
    std::string* path;
    const char* message;
    bool trophy;
  } cases[] = {
      {&TikoAwardAssets::FistModel, "ZELM trophy sculpture is missing.", true},
      {&TikoAwardAssets::EdgeShader, "ZELM trophy material is missing.", true},
      {&TikoAwardAssets::PortraitShader, "Detailed brand award is missing.", true},
      {&TikoAwardAssets::FistPicture, "Detailed brand award is missing.", true},
      {&TikoAwardAssets::Medallion, "V medallion model is missing.", false},
      {&TikoAwardAssets::MedallionShader, "V medallion material is missing.", false},
      {&TikoAwardAssets::MedallionAlbedo, "V medallion texture is missing.", false},
      {&TikoAwardAssets::MedallionNormal, "V medallion texture is missing.", false},
  };
  for (const Case& c : cases) {
    // The order matters. A studio that is already built would never look at the spoiled path, and
    // without the reset the piece spoiled by the previous case would still be missing and could
    // report first.
    ClearStudios();
    TikoAwardAssets::Reset();
    *c.path = "Tiko/Missing/piece";
    LogCapture log;
    // The two kinds of seal are different pointer types, so one side is cast to their common image
    // base for the conditional to compile.
    engine::RawImage* first =
        c.trophy ? static_cast<engine::RawImage*>(Trophy()) : game->AddVSeal(*game->menu, 0.1f, 0.1f, 0.3f, 0.3f);
    engine::RawImage* second =
        c.trophy ? static_cast<engine::RawImage*>(Trophy(0.5f)) : game->AddVSeal(*game->menu, 0.5f, 0.1f, 0.3f, 0.3f);
    // A page header places a V seal too: it still builds.
    engine::Text* header = game->CurrencyBadge(*game->menu, 0.6f, 0.9f, 0.3f);
    Frame(2);
    // Keeps only the award messages, so other log lines do not upset the count.
    std::vector<std::string> messages;
    for (const LogCapture::Line& line : log.Lines())
      if (line.text.find("3D-Auszeichnung") != std::string::npos) messages.push_back(line.text);
    // One message although several seals ask for the same studio: a failed studio is not built
    // again for the next seal.
    ASSERT_EQ(messages.size(), 1u) << *c.path;
    EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    TikoAwardStudio* studio =
        c.trophy ? static_cast<TikoAwardStudio*>(TikoTrophyStudio::Existing()) : TikoVMedallion::Existing();
    // The failed studio stays in existence and carries the failed flag; it just never renders.
    ASSERT_NE(studio, nullptr);
    EXPECT_TRUE(studio->failed);
    EXPECT_EQ(studio->renders, 0);
    for (engine::RawImage* seal : {first, second}) {
      // No vertices means the seal draws nothing, rather than a white or stale rectangle.
      EXPECT_EQ(seal->Mesh().CurrentVertCount(), 0);
    }
    EXPECT_NE(header, nullptr);
  }
}

}  // namespace
}  // namespace tiko
