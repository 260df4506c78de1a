#pragma once
// This thread's allocation count in the game test program, which counts every operator new once
// for all its tests (Allocations.cpp holds the program-wide counter).

namespace tiko::test {

long long ThreadAllocations();

}  // namespace tiko::test
