// blend: alpha
// depth: test write
// cull: off
// queue: 2000
// instancing: _Color _Metallic _Glow _Sheen _Dissolve
// The stage's lit surface: card faces, receptors, deck and metal parts. "_Color" carries the
// renderer's colour; "_Glow" adds self light, "_Sheen" 0..1 a passing highlight (negative: none).
#include "Engine/Builtin"
#include "Tiko/StageCommon"
#include "Tiko/StageSurface"
