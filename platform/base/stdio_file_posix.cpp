/*
 * Opens a FILE* from a UTF-8 path as given, and measures a stream's length by seeking to its end
 * and back.
 */
#include "platform/base/stdio_file.h"

#include <sys/types.h>

#include <string>

namespace marrowby::platform {

std::FILE* OpenStdioFile(std::string_view utf8Path, const char* mode) {
  // The copy adds the terminator that string_view lacks.
  return std::fopen(std::string(utf8Path).c_str(), mode);
}

std::int64_t StdioFileLength(std::FILE* stream) {
  // ftello fails on a pipe, which gives -1.
  const off_t position = ftello(stream);
  if (position < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
  const off_t length = ftello(stream);
  if (fseeko(stream, position, SEEK_SET) != 0) return -1;
  return length;
}

}  // namespace marrowby::platform
