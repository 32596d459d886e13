/*
 * A set locale variable decides by its "zh" prefix. Only when none is set is the interface
 * language's primary id asked.
 */
#include "platform/base/user_language.h"

#include <windows.h>

namespace marrowby::platform {

bool UserReadsChinese() {
  if (const std::optional<std::string> locale = MessagesLocaleVariable()) {
    return locale->starts_with("zh");
  }
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE;
}

}  // namespace marrowby::platform
