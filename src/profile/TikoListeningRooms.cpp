/*
 * Keeps the room table and finds a room by an exact, case-sensitive scan of its ids. Results point
 * into the static table, so callers may keep them and must not delete them.
 */
#include "profile/TikoListeningRooms.h"

namespace tiko {

const std::vector<ListeningRoom>& TikoListeningRooms::All() {
  // The id "studio" is also the default equippedRoom in TikoProfile, so renaming it here would
  // leave new profiles with an id Find does not know.
  static const std::vector<ListeningRoom> rooms = {
      {"studio", "Nacht-Studio", "Regen am Fenster, Mischpult im Kerzenlicht", 0},
      {"buehne", "Bühne vor der Show", "Scheinwerfer, Dunst \u2013 das Publikum wartet", 120},
      {"laden", "Plattenladen nach Ladenschluss", "Kisten voller Platten, goldene Hörkabine", 150},
      {"dach", "Dachterrasse über der Stadt", "Skyline bei Nacht, Laternen und Marmor", 200},
      {"proberaum", "Proberaum", "Verstärker, Schlagzeug, roter Vorhang", 120},
      {"club", "Club in Rot", "Samtvorhänge, Mikrofon und Kerzenlicht", 150},
      {"morgen", "Studio bei Sonnenaufgang", "Morgenlicht über der Stadt, frischer Kaffee", 150},
      {"presswerk", "Vinyl-Presswerk", "Pressmaschinen, Messing und Plattenstapel", 180},
      {"tourbus", "Tourbus bei Nacht", "Lederbank, Gitarrenkoffer, Stadtlichter", 200},
  };
  return rooms;
}

const ListeningRoom* TikoListeningRooms::Find(std::string_view id) {
  for (const ListeningRoom& room : All())
    if (room.Id == id) return &room;
  return nullptr;
}

}  // namespace tiko
