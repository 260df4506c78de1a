/*
 * Gives the game tests the calling thread's count from the base counter.
 */
#include "game/Allocations.h"

#include "base/AllocationCounter.h"

namespace tiko::test {

long long ThreadAllocations() { return ThisThreadAllocations().allocations; }

}  // namespace tiko::test
