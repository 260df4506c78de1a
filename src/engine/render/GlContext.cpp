/*
 * Holds the process-wide context counter and flag; beginning and ending both bump the counter, so
 * older names go stale.
 */
#include "engine/render/GlContext.h"

namespace engine {
namespace {
std::uint64_t generation = 0;
bool current = false;
}  // namespace

std::uint64_t GlContext::Generation() { return generation; }
void GlContext::BeginGeneration() {
  ++generation;
  current = true;
}
void GlContext::EndGeneration() {
  ++generation;
  current = false;
}
bool GlContext::IsCurrent() { return current; }

}  // namespace engine
