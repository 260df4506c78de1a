// blend: off
// depth: test write
// cull: off
// queue: 2000
// The listening room of the home hero, lit by its baked lamp and window light when "_UseBaked" is set.
#include "Engine/Builtin"
#include "Tiko/Presentation/StudioLight"
