#include "sysservices/shell_link.h"

#include <vector>

#include "platform/base/atomic_file.h"
#include "platform/base/utf.h"
#include "sysservices/shell_notify.h"

namespace marrowby {

bool CreateShellLink(const char16_t* targetPath, const char16_t* linkPath,
                     std::uint8_t hotkeyKey) {
  if (targetPath == nullptr || linkPath == nullptr) return false;
  // Replaced whole through the one file writer: a reader sees the old link
  // or the new one, never a part.
  const std::vector<std::uint8_t> bytes = EncodeShellLink(targetPath, hotkeyKey);
  const bool saved = platform::WriteFileAtomically(platform::Utf16ToUtf8(linkPath).c_str(),
                                                   bytes.data(), bytes.size());
  platform::SHChangeNotify(platform::SHCNE_CREATE,
                           platform::SHCNF_PATHW | platform::SHCNF_FLUSH, linkPath, nullptr);
  return saved;
}

}  // namespace marrowby
