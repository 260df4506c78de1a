// blend: alpha
// depth: off
// cull: off
// queue: 3000
// Interface graphics: the main texture times the vertex colour and the colour, alpha blended,
// drawn in order without depth.
#include "Engine/Builtin"
#include "Engine/Tinted"
