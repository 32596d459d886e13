/*
 * Finds card resources in a module and returns pointers into the module's own mapping together
 * with their sizes. FindResourceBytes does the find, load and lock. The template lookup also
 * requires the bytes to start as a JPEG stream does, while the segment layout is returned
 * unchecked.
 */
#include "app/card_template.h"

#include "imaging/jpeg_segment_layout.h"

namespace marrowby {
namespace {

// A resource's bytes, read in place from the module's mapping.
const std::uint8_t* FindResourceBytes(platform::HMODULE module, int id, platform::LPCWSTR type,
                                      std::uint32_t* size) {
  using namespace platform;
  *size = 0;
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  // The size is taken from the resource even when locking failed, but it is only passed out when
  // bytes were found.
  const DWORD length = resource != nullptr ? SizeofResource(module, resource) : 0;
  // The bytes belong to the mapping, not to the loaded handle.
  if (loaded != nullptr) FreeResource(loaded);
  if (bytes == nullptr) return nullptr;
  *size = length;
  return bytes;
}

}  // namespace

const std::uint8_t* FindJpegTemplate(platform::HMODULE module, int id, std::uint32_t* size) {
  const std::uint8_t* bytes = FindResourceBytes(module, id, u"PNG", size);
  // A JPEG stream starts with the SOI marker FF D8 followed by the next marker's FF. Anything
  // shorter or different, such as real PNG data, comes back as null with *size 0.
  if (bytes == nullptr || *size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
    *size = 0;
    return nullptr;
  }
  return bytes;
}

const std::uint8_t* FindJpegSegmentLayout(platform::HMODULE module, int id, std::uint32_t* size) {
  return FindResourceBytes(module, id, kJpegSegmentLayoutType, size);
}

}  // namespace marrowby
