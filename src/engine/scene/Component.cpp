/*
 * Builds the names that identify a component in log lines, and turns a failure caught by
 * GuardedCall into one warning.
 */
#include "engine/scene/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "base/Log.h"
#include "engine/scene/Object.h"

namespace engine {

const std::string& Component::Name() const { return owner_->Name(); }

std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // Falls back to the raw typeid name when demangling fails.
  std::string name = status == 0 && readable ? readable : mangled;
  // The demangler allocates with malloc, so its buffer goes to free once copied; null is fine
  // here.
  std::free(readable);
  return name;
}

void ReportGuardedFailure(const Component& component, std::string_view what, std::string_view message) noexcept {
  try {
    std::string line = component.TypeName();
    line += " on \"";
    line += component.Name();
    line += "\" failed in ";
    line += what;
    line += ": ";
    line += message;
    tiko::LogWarning(line);
  } catch (...) {
    // Logging must never throw into the frame loop.
  }
}

}  // namespace engine
