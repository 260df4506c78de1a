// blend: off
// depth: test write
// cull: back
// queue: 2000
// instancing: _Color
// The main texture times the colour and the vertex colour, without lighting.
#include "Engine/Builtin"
#include "Engine/Tinted"
