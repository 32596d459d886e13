#include "programs/marrowby-client/record_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/base/utf.h"

namespace marrowby::client_tool {
namespace {

constexpr std::size_t kLimit = 64u << 20;  // far more than 10000 manifest items

bool ReadLimited(std::string_view path, std::vector<std::uint8_t>& bytes, std::string& cause) {
  platform::UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    cause = std::strerror(errno);
    return false;
  }
  std::uint8_t piece[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      cause = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    if (bytes.size() + std::size_t(got) > kLimit) {
      cause = "larger than " + std::to_string(kLimit) + " bytes";
      return false;
    }
    bytes.insert(bytes.end(), piece, piece + got);
  }
}

}  // namespace

bool LoadRecordFile(std::string_view path, IInfo& record, std::string& cause) {
  std::vector<std::uint8_t> bytes;
  if (!ReadLimited(path, bytes, cause)) return false;
  const bool scrambled = bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFD &&
                         bytes[2] == 0xFD && bytes[3] == 0xFF;
  const bool plain = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  if (scrambled || plain) {
    if (!record.ParseBytes(bytes.data(), bytes.size())) {
      cause = "damaged: its length or checksum does not match, or it is no such record";
      return false;
    }
    return true;
  }
  std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  if (utf8.find('\0') != std::string_view::npos || platform::Utf16ToUtf8(text) != utf8) {
    cause = "neither a record's byte form (FF FE, FF FD FD FF) nor UTF-8 text";
    return false;
  }
  if (!record.ParseText(text.c_str())) {
    cause = "not a record's text";
    return false;
  }
  return true;
}

}  // namespace marrowby::client_tool
