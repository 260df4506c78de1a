#pragma once
// The V seal lives with the award studios.
#include "game/results/TikoAwardStudios.h"
