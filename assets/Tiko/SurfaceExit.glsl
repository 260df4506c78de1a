// blend: alpha
// depth: test write
// cull: off
// queue: 2000
// instancing: _Color _Metallic _Glow _Sheen _Dissolve
// The lit surface of a card leaving the stage: nothing in front of the deck edge ("_DeckCutoff",
// world z) is drawn, and "_Dissolve" 0..1 eats the surface away in a grain whose edge glows in the
// cosmetic accent.
#include "Engine/Builtin"
#include "Tiko/StageCommon"
#define SURFACE_CLIP                                  \
  if (v_World.z < _DeckCutoff) discard;               \
  float grain = Grain(v_World);                       \
  if (grain < v_Params.w) discard;
#include "Tiko/StageSurface"
