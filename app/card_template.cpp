#include "app/card_template.h"

namespace marrowby {

const std::uint8_t* FindJpegTemplate(platform::HMODULE module, int id, std::uint32_t* size) {
  using namespace platform;
  *size = 0;
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), u"PNG");
  HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  const DWORD length = resource != nullptr ? SizeofResource(module, resource) : 0;
  // The bytes belong to the mapping, not to the loaded handle.
  if (loaded != nullptr) FreeResource(loaded);
  if (bytes == nullptr || length < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
    return nullptr;
  }
  *size = length;
  return bytes;
}

}  // namespace marrowby
