// blend: off
// depth: test write
// cull: off
// queue: 2000
// The 3D album card of the home hero: sleeve, record and small player under a key and a fill light.
#include "Engine/Builtin"
#include "Tiko/Presentation/StudioLight"
