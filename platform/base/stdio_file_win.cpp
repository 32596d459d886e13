#include "platform/base/stdio_file.h"

#include <windows.h>
#include <io.h>

#include "platform/base/wide_path.h"

namespace marrowby::platform {

std::FILE* OpenStdioFile(std::string_view utf8Path, const char* mode) {
  return ::_wfopen(WidePath(utf8Path).c_str(), WideFromNarrow(mode).c_str());
}

std::int64_t StdioFileLength(std::FILE* stream) {
  // A pipe or a console has no length; the C runtime would still answer.
  if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)))) != FILE_TYPE_DISK) {
    return -1;
  }
  const __int64 position = ::_ftelli64(stream);
  if (position < 0 || ::_fseeki64(stream, 0, SEEK_END) != 0) return -1;
  const __int64 length = ::_ftelli64(stream);
  if (::_fseeki64(stream, position, SEEK_SET) != 0) return -1;
  return length;
}

}  // namespace marrowby::platform
