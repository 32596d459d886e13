// Fuzzes the pack reader with the input taken both as a bare pack (as linked
// into an executable) and as a file that may carry a pack behind a trailer.
// Whatever the reader accepts must lie inside the input and write back to a
// pack that reads the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/resources/pack_format.h"

using namespace marrowby::platform::pack;

namespace {

void Check(std::span<const std::uint8_t> pack) {
  std::vector<Entry> entries;
  if (!ParsePack(pack, entries)) return;
  unsigned sum = 0;
  for (const auto& e : entries) {
    for (std::uint8_t b : e.bytes) sum += b;  // an over-read trips ASan here
  }
  std::vector<std::uint8_t> rewritten;
  if (!BuildPack(entries, rewritten)) std::abort();
  std::vector<Entry> again;
  if (!ParsePack(rewritten, again) || again.size() != entries.size()) std::abort();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!again[i].type.Matches(entries[i].type) || !again[i].name.Matches(entries[i].name) ||
        again[i].language != entries[i].language ||
        !std::equal(again[i].bytes.begin(), again[i].bytes.end(), entries[i].bytes.begin(),
                    entries[i].bytes.end())) {
      std::abort();
    }
  }
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  Check(input);
  FileLayout layout;
  if (LocatePack(input, layout) == Locate::kPack) Check(layout.pack);
  return 0;
}
