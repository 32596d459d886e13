/*
 * Chinese when the messages locale starts with "zh"; false when none is set.
 */
#include "platform/base/user_language.h"

namespace marrowby::platform {

bool UserReadsChinese() {
  const std::optional<std::string> locale = MessagesLocaleVariable();
  return locale && locale->starts_with("zh");
}

}  // namespace marrowby::platform
