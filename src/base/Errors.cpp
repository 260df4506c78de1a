/*
 * Recognises the project's kinds by a runtime cast to Error.
 */
#include "base/Errors.h"

namespace tiko {

std::string_view ErrorKind(const std::exception& error) noexcept {
  if (auto* own = dynamic_cast<const Error*>(&error)) return own->Kind();
  return "Exception";
}

}  // namespace tiko
