#pragma once
// The one table of late-step orders of the game: a late step that reads what another writes
// comes after it. Engine scroll views keep the default 0.

namespace tiko::LateOrder {

inline constexpr int ScrollViews = 0;
inline constexpr int DisplaySurface = 10;
inline constexpr int Game = 20;
// The season badge polls the points the game's late step may just have credited.
inline constexpr int SeasonBadge = 25;
// The hero's rendered rooms and the turntable previews draw after the game has moved the pages
// (their carousel) and the cover pipeline has set its textures.
inline constexpr int Presentation = 26;
inline constexpr int VirtualCollection = 30;
// The result page lays its surfaces out for the size the game's late step has just applied.
inline constexpr int ResultComposition = 35;
// The hero's play caption and a flying cover read the layout every other game step has settled.
inline constexpr int HeroMotion = 37;
// Last: the studio recolours what every other late step built or moved.
inline constexpr int MenuStudio = 40;

}  // namespace tiko::LateOrder
