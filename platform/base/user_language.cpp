/*
 * Takes the first of LC_ALL, LC_MESSAGES and LANG with a non-empty value; an empty one counts as
 * unset.
 */
#include "platform/base/user_language.h"

#include "platform/base/environment.h"

namespace marrowby::platform {

std::optional<std::string> MessagesLocaleVariable() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = EnvironmentVariable(name);
    if (value && !value->empty()) return value;
  }
  return std::nullopt;
}

}  // namespace marrowby::platform
