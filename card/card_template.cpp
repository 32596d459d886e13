#include "card/card_template.h"

#include "card/card_layout.h"
#include "imaging/jpeg_segment_layout.h"
#include "platform/base/page_memory.h"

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
  if (bytes == nullptr || *size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
    *size = 0;
    return nullptr;
  }
  return bytes;
}

void PrefaultJpegTemplate(const std::uint8_t* bytes, std::size_t size) {
  platform::PrefaultPages(bytes, size);
}

const std::uint8_t* FindJpegSegmentLayout(platform::HMODULE module, int id, std::uint32_t* size) {
  return FindResourceBytes(module, id, kJpegSegmentLayoutType, size);
}

CardTemplate LoadCardTemplate(platform::HMODULE module, int id) {
  CardTemplate loaded;
  loaded.id = id;
  loaded.bytes = FindJpegTemplate(module, id, &loaded.size);
  if (loaded.bytes == nullptr) return loaded;
  // A card reads every page of the template (the checks below, then the
  // write): mapping them in one call spares some 30 page faults.
  PrefaultJpegTemplate(loaded.bytes, loaded.size);
  std::uint32_t layoutSize = 0;
  const std::uint8_t* layout = FindJpegSegmentLayout(module, id, &layoutSize);
  JpegSegmentedScan& scan = loaded.scan;
  const bool parsed =
      (layout != nullptr &&
       ParseJpegSegmentsWithLayout(loaded.bytes, loaded.size, layout, layoutSize, scan)) ||
      ParseJpegSegments(loaded.bytes, loaded.size, scan);
  loaded.segmented = parsed && scan.width == kCardWidth && scan.height == kCardHeight;
  return loaded;
}

}  // namespace marrowby
