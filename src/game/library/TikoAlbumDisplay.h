#pragma once
// A hero cover image that shows its song inside a rendered listening room with a turning record
// (or, without the room, as a 3D album card). It borrows an atelier from one shared pool, hands
// it the cover, lets it draw at most 30 times a second and shows the atelier's picture. The room
// of the animated middle card is also the backdrop of other pages.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"
#include "game/library/TikoAlbumAtelier.h"
#include "game/library/TikoHeroCarousel.h"

namespace tiko {

class TikoAlbumDisplay : public engine::Behaviour {
 public:
  static constexpr const char* kRoomModel = "Tiko/Presentation/ZelmRoom";

  // Every atelier made, reused across page rebuilds; destroyed ones (their scene went) drop out.
  static inline std::vector<engine::Ref<TikoAlbumAtelier>> studios;
  // The listening room in use.
  static inline std::string RoomVariant = "studio";
  // The picture of the last animated room display, kept alive while any page shows it.
  static inline std::shared_ptr<engine::Texture> roomBackdrop;

  static TikoAlbumDisplay* Bind(engine::RawImage& image, std::shared_ptr<engine::Texture> cover, bool reducedEffects,
                                bool animated);
  // Before the cards of a carousel are bound to new covers (covers[i] for images[i], none where a
  // card gets none): hands each card's display the atelier of the carousel that already shows its
  // new cover. A swipe moves every cover one card along, so only the card with a new song draws
  // anew in the frame it lands, instead of all three.
  static void FollowCovers(std::span<engine::RawImage* const> images,
                           std::span<const std::shared_ptr<engine::Texture>> covers);
  static void SetRoomVariant(const std::string& id);

  float DesiredAspect() const;
  void Refresh();

  // Reports.
  const std::shared_ptr<engine::Texture>& Artwork() const { return artwork; }
  int Frames() const { return studio ? studio->RenderedFrames : 0; }
  std::shared_ptr<engine::RenderTexture> RenderedTexture() const { return studio ? studio->Target : nullptr; }
  bool IsRoom() const { return room; }
  int AuthoredMeshCount() const { return studio ? studio->AuthoredMeshCount() : 0; }
  int AuthoredLayers() const { return studio && studio->Composite() ? 1 : 0; }
  std::string LoadedVariant() const { return studio ? studio->LoadedVariant() : std::string(); }
  float RecordAngle() const { return studio ? studio->RecordAngle() : 0; }
  bool HasAuthoredLighting() const { return studio && studio->HasAuthoredLighting; }
  TikoAlbumAtelier* Studio() const { return studio.Get(); }
  static const std::shared_ptr<engine::Texture>& RoomBackdrop() { return roomBackdrop; }
  static int RenderedFrames();
  static bool IsRendering();
  static int StudioCount();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  static void Prune();
  // The atelier this display holds, when it is still its owner.
  TikoAlbumAtelier* Held();
  TikoAlbumAtelier* ChooseStudio();
  bool CarouselMoving() const { return carousel && carousel->InMotion(); }

  engine::Ref<TikoAlbumAtelier> studio;
  engine::Ref<TikoHeroCarousel> carousel;
  engine::Ref<engine::RawImage> view;
  std::shared_ptr<engine::Texture> artwork;
  bool quiet = false;
  bool animated = true;
  bool room = false;
};

}  // namespace tiko
