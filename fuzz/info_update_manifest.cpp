// Update manifests from outside (downloads, files): the bytes are parsed in
// either byte form and as raw UTF-16 text, then written into a room taken
// from the input, so reads past the text and writes past the room both trip
// ASan. What the manifest writes must parse back to as many items.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "info/update_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowby;
  CUpdateInfo manifest;
  manifest.ParseBytes(data, size);

  std::vector<char16_t> text(size / 2 + 1, u'\0');
  std::memcpy(text.data(), data, size / 2 * 2);
  manifest.ParseText(text.data());

  const std::uint32_t room = size > 0 ? data[0] * 97u % 40000u : 0u;
  std::vector<char16_t> out(room);
  const std::uint32_t n = manifest.WriteText(out.data(), room);
  if (n > room || (n != 0 && n != manifest.TextLength())) __builtin_trap();

  std::vector<char16_t> whole(manifest.TextLength());
  if (manifest.WriteText(whole.data(), std::uint32_t(whole.size())) != whole.size()) {
    __builtin_trap();
  }
  CUpdateInfo back;
  if (!back.ParseText(whole.data()) || back.GetItemCount() != manifest.GetItemCount()) {
    __builtin_trap();
  }
  return 0;
}
