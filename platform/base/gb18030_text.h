#pragma once
// GB18030 text (which holds GBK and GB2312, what Chinese-locale programs
// save as their "ANSI" encoding) read into UTF-8, by the system's own
// converter: iconv on POSIX, code page 54936 on Windows. GB18030 maps every
// Unicode code point, so a table of our own would be the whole standard.
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace marrowby::platform {

// The text in UTF-8; a failure when a byte sequence is not GB18030 (the
// reason names the byte offset where it can tell).
Result<std::string> Gb18030ToUtf8(std::string_view bytes);

}  // namespace marrowby::platform
