// The record shop of the studio's "Laden" tab: the weekly offer and the listening rooms, and the
// room picture in the studio window. Every purchase asks first and goes through the profile.

#include "base/Clock.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoTurntablePreview.h"
#include "game/shell/TikoGame.h"
#include "profile/BackstageStyles.h"
#include "profile/ShopOffers.h"
#include "profile/TikoListeningRooms.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

engine::Text* CaptionOf(engine::Button& button) { return button.Owner().GetComponentInChildren<engine::Text>(true); }

// Singular only for exactly one: 1 gives "1 Tag", 0 gives "0 Tage", 5 gives "5 Tage".
std::string Days(std::int32_t days) { return std::to_string(days) + (days == 1 ? " Tag" : " Tage"); }

}  // namespace

// ---- Pictures ----

TikoTurntablePreview* TikoGame::RoomPicture(RectTransform& frame, const std::string& name, const std::string& room,
                                            float aspect, int width, int height) {
  // Builds one room picture that fills the frame as far as its aspect allows. The returned
  // component belongs to the new scene object, so the pointer is good only while the page lives.
  RectTransform* rect = RectTransform::Of(*engine::Object::Create(name, &frame.Owner()));
  Anchor(*rect, 0, 0, 1, 1);
  auto* image = rect->Owner().AddComponent<engine::RawImage>();
  image->raycastTarget = false;
  auto* fit = rect->Owner().AddComponent<engine::AspectRatioFitter>();
  fit->SetAspectMode(engine::AspectMode::FitInParent);
  fit->SetAspectRatio(aspect);
  auto* picture = rect->Owner().AddComponent<TikoTurntablePreview>();
  // The pixel size should have the same ratio as the aspect, or the picture is stretched: 400 by
  // 320 goes with 1.25, and 1200 by 800 with 1.5.
  picture->Size(width, height);
  // Pictures stand still unless the caller turns them on afterwards; only the large studio preview
  // does so, while the thumbnails in the list stay at rest.
  picture->Spin(false);
  const Song* song = SelectedSong();
  // With no song selected the room is shown without artwork.
  picture->Show(room, song != nullptr ? SongArtwork(*song) : nullptr);
  return picture;
}

void TikoGame::BuildRoomStudioPreview(RectTransform& frame) {
  // An empty or unknown id falls back to the active room, so the picture and the title made after
  // it have a room to show.
  if (TikoListeningRooms::Find(roomPreview) == nullptr) roomPreview = profile->ActiveRoom();
  // The box ends at 0.83 of the window's height (0.01 + 0.82), which keeps it clear of the title
  // starting at 0.88.
  RectTransform* box = FixedPanel("Room live preview box", frame, {0, 0, 0, 0}, 0.008f, 0.01f, 0.984f, 0.82f);
  box->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  roomStudioPreview = RoomPicture(*box, "Room live preview", roomPreview, 1.5f, 1200, 800);
  // The record turns only if the player has not asked for reduced effects.
  roomStudioPreview->Spin(!reducedEffects());
}

// ---- Shop ----

void TikoGame::BuildRoomShop(RectTransform& list) {
  // The 30 is written out here, while the offer row reads ShopOffers::DiscountPercent, so a
  // changed discount needs this text changed as well.
  ProgressHeading(list, "PLATTENLADEN", "Jede Woche ein Stück 30 % günstiger");
  BuildWeeklyOffer(list);
  ProgressHeading(list, "HÖRRÄUME", "Dein Plattenspieler auf der Startseite");
  for (const ListeningRoom& room : TikoListeningRooms::All()) BuildRoomRow(list, room);
}

void TikoGame::BuildWeeklyOffer(RectTransform& list) {
  // One reading of the profile's clock serves both the offer key and the days left, so the two
  // cannot fall on different sides of a week's change.
  DateTime now = profile->TimeSource().UtcNow();
  // The key alone decides the offer: price, original cost, name, group, ownership and picture are
  // all looked up with it.
  std::string key = ShopOffers::Key(now);
  std::int32_t price = ShopOffers::Price(key), base = ShopOffers::BaseCost(key);
  bool owned = profile->OwnsOffer(key);
  RectTransform* row = Row(list, "Weekly shop offer", 260);
  DressMenuSurface(*row, true);
  RectTransform* box = FixedPanel("Weekly offer picture", *row, {0, 0, 0, 0}, 0.025f, 0.08f, 0.3f, 0.84f);
  box->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  if (ShopOffers::IsRoom(key)) {
    // Takes what follows the first colon as the room id, so a key "a:b" gives "b". Without a
    // colon, find returns npos, adding 1 wraps to 0, and the whole key is used.
    RoomPicture(*box, "Weekly offer room", key.substr(key.find(':') + 1), 1.25f, 400, 320);
  } else if (const BackstageItem* item = BackstageStyles::Find(key)) {
    // Placed on the row, not in the box, with numbers that keep it inside the box: 0.05 to 0.29
    // across lies within 0.025 to 0.325. A key that is neither a room nor a known style leaves the
    // box empty.
    StylePortrait(*row, item, 0.05f, 0.12f, 0.24f, 0.76f);
  }
  MenuKicker("ANGEBOT DER WOCHE · −" + std::to_string(ShopOffers::DiscountPercent) + " %", *row, 0.36f, 0.78f, 0.6f,
             0.14f);
  engine::Text* name = Copy(ShopOffers::Name(key), *row, 27, 0.36f, 0.56f, 0.6f, 0.2f, true, TextAnchor::MiddleLeft);
  name->SetColor(cream);
  name->SetBestFit(true, 19, 27);
  // Shows the original price next to the time left; the reduced price stands on the button alone.
  engine::Text* detail =
      Copy(ShopOffers::Group(key) + " · statt " + std::to_string(base) + " V · noch " + Days(ShopOffers::DaysLeft(now)),
           *row, 21, 0.36f, 0.38f, 0.6f, 0.16f, false, TextAnchor::MiddleLeft);
  detail->SetColor(muted);
  detail->SetBestFit(true, 16, 21);
  detail->Owner().SetName("Weekly offer detail");
  engine::Button* buy = ActionButton(
      owned ? "✓ Schon in deiner Sammlung" : "Sichern · " + std::to_string(price) + " V", *row,
      [this, name = ShopOffers::Name(key), price, base] {
        // Name and prices are captured by value for the question, since the locals are gone by the
        // time of the tap. Nothing is bought until the player confirms.
        ConfirmV(
            "Angebot der Woche",
            name + " für " + std::to_string(price) + " statt " + std::to_string(base) + " V dauerhaft freischalten?",
            price, [this] {
              BackstageAction([this] { return profile->BuyWeeklyOffer(profile->TimeSource().UtcNow(), true); },
                              "Angebot gesichert · jetzt in deiner Sammlung.");
            });
      },
      0.36f, 0.08f, 0.6f, 0.26f, !owned);
  buy->Owner().SetName("Buy weekly offer");
  CaptionOf(*buy)->SetFontSize(23);
  // The confirmation checks the available V, so the button does too.
  buy->SetInteractable(!owned && profile->ArenaAvailableV() >= price);
}

// ---- Rooms ----

void TikoGame::BuildRoomRow(RectTransform& list, const ListeningRoom& room) {
  // Active is the room saved in the profile, previewed the one in the studio window. Both can be
  // true for one room, and the status word below then shows the preview.
  bool owned = profile->OwnsRoom(room.Id), active = room.Id == profile->ActiveRoom(),
       previewed = room.Id == roomPreview;
  RectTransform* row = Row(list, "Room " + room.Id, 250);
  DressMenuSurface(*row, previewed);
  auto* rowButton = row->Owner().AddComponent<engine::Button>();
  rowButton->transition = engine::Transition::None;
  // The row previews, the button inside it acts. The id is copied because the handler runs after
  // this method has returned.
  rowButton->onClick.Subscribe([this, id = room.Id] { PreviewRoom(id); });
  RectTransform* frame = FixedPanel("Room thumbnail frame " + room.Id, *row, {0, 0, 0, 0}, 0.025f, 0.08f, 0.34f, 0.84f);
  // The frame sits on top of the row, so it must not catch taps, or tapping the thumbnail would
  // not reach the row's preview.
  frame->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  RoomPicture(*frame, "Room thumbnail " + room.Id, room.Id, 1.25f, 400, 320);
  engine::Text* name = Copy(room.Name, *row, 27, 0.39f, 0.72f, 0.57f, 0.2f, true, TextAnchor::MiddleLeft);
  name->SetBestFit(true, 20, 27);
  name->SetColor(active || previewed ? gold : cream);
  engine::Text* detail = Copy(room.Detail, *row, 21, 0.39f, 0.54f, 0.57f, 0.17f, false, TextAnchor::MiddleLeft);
  detail->SetColor(muted);
  detail->SetBestFit(true, 17, 21);
  std::string status = previewed ? "● Vorschau" : active ? "✓ Aktiv" : owned ? "Freigeschaltet" : "Gesperrt";
  Copy(status, *row, 21, 0.39f, 0.37f, 0.57f, 0.15f, false, TextAnchor::MiddleLeft)
      ->SetColor(previewed || active ? gold : muted);
  // Ignores the preview, unlike the status word: a previewed room that is not owned still shows
  // its price here.
  std::string caption = active ? "✓ Aktiv" : owned ? "Auswählen" : "Öffnen · " + std::to_string(room.Cost) + " V";
  engine::Button* action = ActionButton(
      caption, *row,
      [this, id = room.Id] {
        if (const ListeningRoom* chosen = TikoListeningRooms::Find(id)) RoomAction(*chosen);
      },
      0.39f, 0.08f, 0.57f, 0.27f, !active);
  action->Owner().SetName("Room action " + room.Id);
  CaptionOf(*action)->SetFontSize(23);
  // An owned room can be chosen unless it is already active; any other needs enough available V. A
  // room costing 300 V stays disabled at 299 and opens at 300.
  action->SetInteractable(owned ? !active : profile->ArenaAvailableV() >= room.Cost);
}

void TikoGame::PreviewRoom(const std::string& id) {
  const ListeningRoom* room = TikoListeningRooms::Find(id);
  // Outside the studio there is no window to show the room in, and rebuilding would open the
  // studio page. An unknown id changes nothing.
  if (!BackstageOpen() || room == nullptr) return;
  // Room and message are both set before the rebuild, which reads them for the picture, the title,
  // the highlighted row and the notice.
  roomPreview = id;
  backstageMessage = "Vorschau · " + room->Name;
  BackstageScreen();
}

void TikoGame::RoomAction(const ListeningRoom& room) {
  // Selects the room in the window first, so the player sees it behind the question and after the
  // rebuild.
  roomPreview = room.Id;
  std::string id = room.Id;
  if (profile->OwnsRoom(id)) {
    return BackstageAction(
        [this, id] {
          // A refused equip returns false before the album display is touched, so the display
          // keeps the room it had and BackstageAction shows the refusal.
          if (!profile->EquipRoom(id, true)) return false;
          // Reads the room back from the profile after the equip, so the display follows the saved
          // state and not the request.
          TikoAlbumDisplay::SetRoomVariant(profile->ActiveRoom());
          return true;
        },
        "Hörraum ist aktiv · du siehst ihn auf der Startseite.");
  }
  // Buying and choosing are two steps: the success text asks the player to choose the room, and
  // the next tap on the button takes the equip path above.
  ConfirmV("Hörraum freischalten", room.Name + " dauerhaft für deinen Plattenspieler freischalten?", room.Cost,
           [this, id] {
             BackstageAction([this, id] { return profile->BuyRoom(id, true); }, "Freigeschaltet · jetzt auswählen.");
           });
}

}  // namespace tiko
