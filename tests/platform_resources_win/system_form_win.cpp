/*
 * Reads the executable's own resources back in the form the system gives them. A string comes back
 * as the UTF-16 units that LoadStringW points at. An icon group is rebuilt as an .ico file by
 * joining its directory with each image resource it lists. Any missing piece gives an empty
 * string.
 */
#include "system_form_win.h"

#include <windows.h>

#include <cstdint>

namespace {

std::string Bytes(int id, LPCWSTR type) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (found == nullptr) return {};
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(nullptr, found));
}

}  // namespace

std::string SystemString(int id) {
  const wchar_t* text = nullptr;
  const int length =
      LoadStringW(GetModuleHandleW(nullptr), UINT(id), reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return {};
  // With a buffer size of 0, LoadStringW sets text to point into the resource and returns the
  // length in UTF-16 units, so the byte count is twice that.
  return std::string(reinterpret_cast<const char*>(text), std::size_t(length) * 2);
}

std::string SystemIconFile(int id) {
  // GRPICONDIR: 6 bytes, then 14-byte entries ending in the image's id
  // where the .ico file has a 4-byte offset.
  const std::string group = Bytes(id, MAKEINTRESOURCEW(14));
  if (group.size() < 6) return {};
  const std::size_t count = std::uint8_t(group[4]) | std::size_t(std::uint8_t(group[5])) << 8;
  if (group.size() < 6 + 14 * count) return {};
  std::string head = group.substr(0, 6);
  std::string images;
  // The .ico header is 6 bytes plus 16 per entry, where the group entry has 14, because each
  // 2-byte image id becomes a 4-byte offset. With two images, the first starts at 38 and the
  // second at 38 plus the first image's size.
  std::size_t offset = 6 + 16 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string entry = group.substr(6 + 14 * i, 14);
    const int imageId = std::uint8_t(entry[12]) | std::uint8_t(entry[13]) << 8;
    const std::string image = Bytes(imageId, MAKEINTRESOURCEW(3));
    if (image.empty()) return {};
    head += entry.substr(0, 12);
    for (int b = 0; b < 4; ++b) head += char((offset >> (8 * b)) & 0xFF);
    images += image;
    offset += image.size();
  }
  return head + images;
}
