#pragma once
// The card's template picture in the module's resources (type "PNG"), and
// the layout of its restart segments stored beside it.
#include <cstddef>
#include <cstdint>

#include "imaging/jpeg_segments.h"

#include "platform/resources/resources.h"

namespace marrowby {

// The template's bytes, read in place from the module's mapping (valid while
// the module is loaded), when they are a JPEG stream; null otherwise.
const std::uint8_t* FindJpegTemplate(platform::HMODULE module, int id, std::uint32_t* size);

// The segment layout stored beside template `id` when the pack was built
// (imaging/jpeg_segment_layout.h), read in place like the template; null
// when there is none. Nothing is checked here.
const std::uint8_t* FindJpegSegmentLayout(platform::HMODULE module, int id, std::uint32_t* size);

// Maps every page of the template's bytes in at once, for a reader about to
// touch them all: one call instead of a page fault every few pages. Only a
// hint; where the kernel refuses it the pages fault in as they are read.
void PrefaultJpegTemplate(const std::uint8_t* bytes, std::size_t size);

// A template as the card engine keeps it: its bytes in place and, when it
// is a canvas-sized segmented scan, that scan's layout (from the layout
// stored beside it, or read from the stream when there is none or it does
// not fit).
struct CardTemplate {
  int id = 0;
  const std::uint8_t* bytes = nullptr;  // null: not a JPEG stream
  std::uint32_t size = 0;
  bool segmented = false;
  JpegSegmentedScan scan;
};

// Finds template `id` in the module, maps its pages in and reads its layout.
CardTemplate LoadCardTemplate(platform::HMODULE module, int id);

}  // namespace marrowby
