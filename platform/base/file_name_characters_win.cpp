/*
 * Refuses NUL and the nine characters Windows reserves in file names; every other character
 * passes.
 */
#include "platform/base/file_name_characters.h"

#include <string_view>

namespace marrowby::platform {

bool IsAllowedInFileName(char16_t c) {
  return c != 0 && std::u16string_view(u"\\/:*?\"<>|").find(c) == std::u16string_view::npos;
}

}  // namespace marrowby::platform
