/*
 * Sends the replaced global operators through small helpers that bump a thread-local tally and
 * then use the C allocator. A test takes ThisThreadAllocations before and after a stretch of code
 * and subtracts, so what happened earlier does not matter. Throwing and nothrow forms share
 * Allocate, and AllocateOrThrow adds only the exception.
 */
#pragma once
// Counts every operator new and delete per thread, by replacing the global operators for the
// whole program. Include this header in exactly one source file of a program: the replacement is
// program-wide, and a second inclusion fails at link time.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tiko {

// Each count belongs to the thread that made the call. Memory allocated on one thread and released
// on another raises allocations here and frees there, so the two need not balance within a thread.
struct AllocationTally {
  long long allocations = 0;
  long long frees = 0;
};

// A plain thread-local: reading or bumping it never allocates.
inline thread_local AllocationTally threadAllocations;

// This thread's counts since it started.
inline AllocationTally ThisThreadAllocations() noexcept { return threadAllocations; }

namespace allocation_counter {

// The call is counted before the memory is obtained, so a failed allocation counts too. Failure is
// a null result.
inline void* Allocate(std::size_t size, std::size_t alignment) noexcept {
  ++threadAllocations.allocations;
  // operator new must give a non-null pointer even for zero bytes, while malloc(0) may return
  // null, which AllocateOrThrow would take for exhausted memory.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at alignment 64
  // become 163 / 64 * 64 = 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

inline void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* memory = Allocate(size, alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// Deleting null is legal and releases nothing, so it is not counted.
inline void Free(void* memory) noexcept {
  if (memory == nullptr) return;
  ++threadAllocations.frees;
  std::free(memory);
}

}  // namespace allocation_counter
}  // namespace tiko

namespace counted = tiko::allocation_counter;
inline constexpr std::size_t kPlainAlignment = alignof(std::max_align_t);

void* operator new(std::size_t size) { return counted::AllocateOrThrow(size, kPlainAlignment); }
void* operator new[](std::size_t size) { return counted::AllocateOrThrow(size, kPlainAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted::Allocate(size, kPlainAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted::Allocate(size, kPlainAlignment);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return counted::AllocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return counted::AllocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return counted::Allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return counted::Allocate(size, static_cast<std::size_t>(align));
}

// free takes memory from malloc and aligned_alloc alike, so every form of delete can ignore the
// size and alignment it is given.
void operator delete(void* memory) noexcept { counted::Free(memory); }
void operator delete[](void* memory) noexcept { counted::Free(memory); }
void operator delete(void* memory, std::size_t) noexcept { counted::Free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { counted::Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { counted::Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { counted::Free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { counted::Free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { counted::Free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { counted::Free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { counted::Free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { counted::Free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { counted::Free(memory); }
