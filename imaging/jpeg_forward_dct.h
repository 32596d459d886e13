#pragma once
// The forward half of the card encoder for one MCU at full chroma (4:4:4):
// B,G,R pixels to Y, Cb, Cr, the accurate integer DCT and quantisation,
// computed exactly as libjpeg-turbo computes them (its fixed-point colour
// tables, its slow-but-accurate integer DCT, its reciprocal quantiser), so
// that a block transformed here is coded with the same coefficients as when
// the library encodes the whole picture. The tests hold it to the library,
// block for block.
#include <array>
#include <cstddef>
#include <cstdint>

namespace marrowby {

// 64 coefficients of one 8x8 block in the stream's zigzag order.
using JpegBlock = std::array<std::int16_t, 64>;

// One quantisation table as the library divides by it: for each position
// (natural order) a reciprocal, a rounding correction and a scale.
struct JpegQuantizer {
  std::array<std::uint16_t, 64> reciprocal{};
  std::array<std::uint16_t, 64> correction{};
  std::array<std::uint16_t, 64> scale{};
};

// The quantiser of a table in zigzag order, entries 1..255 (baseline).
JpegQuantizer MakeJpegQuantizer(const std::array<std::uint16_t, 64>& zigzagTable);

// The unquantised DCT of one block, natural order, scaled up by 8 as the
// library leaves it.
using JpegDctBlock = std::array<std::int16_t, 64>;

// The DCT of the 8x8 pixels at `bgrx` (rows `stride` bytes apart, bytes B,
// G, R, X) for Y, Cb and Cr.
void ForwardDctMcu444(const std::uint8_t* bgrx, std::size_t stride,
                      std::array<JpegDctBlock, 3>& dct);

// A block's DCT quantised into zigzag order.
void QuantizeJpegBlock(const JpegDctBlock& dct, const JpegQuantizer& quantizer, JpegBlock& out);

}  // namespace marrowby
