/*
 * Works out what decoding a header already read by libjpeg will cost in memory, and whether the
 * bytes from the first scan on could hold the blocks that header claims. CostOfHeader adds the
 * output picture to the coefficient buffer, and counts that buffer only for streams of several
 * scans. FloorOf picks, by coding process, the blocks the first scan must code and the least bits
 * each block takes. ScanBytesCanCodeBlocks compares that floor in bits with the bytes and spells
 * out any refusal.
 */
#include "imaging/jpeg_stream_bounds.h"

namespace marrowby::jpeg_bounds {
namespace {

constexpr std::uint64_t kOutputBytesPerPixel = 4;
// This is 128 bytes a block when JCOEF is 2 bytes, as the header's notes take it.
constexpr std::uint64_t kCoefficientBytesPerBlock = 64 * sizeof(JCOEF);

// `multiple` must not be zero. RoundUp(79, 2) is 80.
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

std::uint64_t BlocksOf(const jpeg_component_info& component) {
  return std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

// A floor of zero blocks or zero bits makes the product zero, so any byte count passes.
struct Floor {
  std::uint64_t blocks = 0;     // blocks the bytes must pay for
  std::uint64_t bitsPerBlock = 0;  // 0: the process promises nothing
  const char* process = "";
};

Floor FloorOf(const jpeg_decompress_struct& cinfo) {
  Floor floor;
  if (cinfo.arith_code) {
    floor.process = "arithmetic coding";
    return floor;
  }
  if (!cinfo.progressive_mode) {
    // A stream cut short keeps its picture as long as its bytes could hold
    // every block; fewer never were one.
    for (int c = 0; c < cinfo.num_components; ++c) {
      floor.blocks += BlocksOf(cinfo.comp_info[c]);
    }
    // A 640x480 picture at 4:2:0 has 80x60 luma blocks and two sets of 40x30 chroma blocks, 7200
    // blocks in all. At 2 bits each that needs 14400 bits, so at least 1800 bytes.
    floor.bitsPerBlock = 2;
    floor.process = "sequential Huffman coding";
    return floor;
  }
  floor.process = "progressive Huffman coding";
  if (cinfo.Ss == 0) {  // the first scan is a DC scan
    for (int c = 0; c < cinfo.comps_in_scan; ++c) {
      floor.blocks += BlocksOf(*cinfo.cur_comp_info[c]);
    }
    floor.bitsPerBlock = 1;
  }
  return floor;
}

}  // namespace

HeaderCost CostOfHeader(const jpeg_decompress_struct& cinfo, bool multipleScans) {
  HeaderCost cost;
  cost.pictureBytes =
      std::uint64_t{cinfo.image_width} * cinfo.image_height * kOutputBytesPerPixel;
  if (multipleScans) {
    // The library pads each component's array to whole sampling groups.
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& component = cinfo.comp_info[c];
      // Width 79 blocks at h_samp_factor 2 rounds to 80. With 60 rows that costs 80 x 60 x 128 =
      // 614400 bytes.
      cost.coefficientBytes +=
          RoundUp(component.width_in_blocks, component.h_samp_factor) *
          RoundUp(component.height_in_blocks, component.v_samp_factor) *
          kCoefficientBytesPerBlock;
    }
  }
  return cost;
}

platform::Result<> ScanBytesCanCodeBlocks(const jpeg_decompress_struct& cinfo,
                                          std::uint64_t scanBytes) {
  const Floor floor = FloorOf(cinfo);
  if (floor.blocks * floor.bitsPerBlock <= scanBytes * 8) {
    return {};
  }
  return platform::Failure{
      "the header claims " + std::to_string(floor.blocks) + " blocks of 8x8" +
      (cinfo.progressive_mode ? " in its first scan" : "") + ", more than the " +
      std::to_string(scanBytes) + " bytes from the first scan on can hold at " +
      std::to_string(floor.bitsPerBlock) + (floor.bitsPerBlock == 1 ? " bit" : " bits") +
      " a block, the least " + floor.process + " spends on one"};
}

std::string Mebibytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace marrowby::jpeg_bounds
