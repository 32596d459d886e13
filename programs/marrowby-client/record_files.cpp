/*
 * Reads a whole file under a size cap and gives it to a record's parser. The byte parser gets it
 * when the first bytes match either byte-form signature; otherwise the file is taken as UTF-8
 * attribute text, converted to UTF-16 for ParseText. Each failure becomes a reason text for the
 * caller.
 */
#include "programs/marrowby-client/record_files.h"

#include <vector>

#include "platform/base/utf.h"
#include "platform/base/whole_file.h"

namespace marrowby::client_tool {
namespace {

// 64 shifted left by 20 is 67108864 bytes (64 MiB), the figure the too-large message prints.
constexpr std::size_t kLimit = 64u << 20;  // far more than 10000 manifest items

}  // namespace

platform::Result<> LoadRecordFile(std::string_view path, IInfo& record) {
  platform::WholeFileOptions limits;
  limits.limit = kLimit;
  limits.tooLarge = "larger than " + std::to_string(kLimit) + " bytes";
  const platform::Result<std::vector<std::uint8_t>> read = platform::ReadWholeFile(path, limits);
  if (!read) return platform::Failure{read.reason()};
  const std::vector<std::uint8_t>& bytes = read.value();
  const bool scrambled = bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFD &&
                         bytes[2] == 0xFD && bytes[3] == 0xFF;
  const bool plain = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  if (scrambled || plain) {
    if (!record.ParseBytes(bytes.data(), bytes.size())) {
      return platform::Failure{
          "damaged: its length or checksum does not match, or it is no such record"};
    }
    return {};
  }
  std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  // Text is accepted only when UTF-8 to UTF-16 and back gives the same bytes and holds no NUL,
  // which ParseText's C string would stop at.
  if (utf8.find('\0') != std::string_view::npos || platform::Utf16ToUtf8(text) != utf8) {
    return platform::Failure{"neither a record's byte form (FF FE, FF FD FD FF) nor UTF-8 text"};
  }
  if (!record.ParseText(text.c_str())) return platform::Failure{"not a record's text"};
  return {};
}

}  // namespace marrowby::client_tool
