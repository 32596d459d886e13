/*
 * Only '/' and NUL are refused in a file name.
 */
#include "platform/base/file_name_characters.h"

namespace marrowby::platform {

bool IsAllowedInFileName(char16_t c) { return c != u'/' && c != 0; }

}  // namespace marrowby::platform
