/*
 * Copies getenv's bytes; a null name or an unset variable gives none.
 */
#include "platform/base/environment.h"

#include <cstdlib>

namespace marrowby::platform {

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = name != nullptr ? std::getenv(name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace marrowby::platform
