#include "imaging/jpeg_forward_dct.h"

#include <cstdlib>

namespace marrowby {
namespace {

// The natural position of each zigzag position.
constexpr std::array<std::uint8_t, 64> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Colour conversion in 16-bit fixed point, rounded as the library rounds:
// Y to nearest, Cb and Cr with half less one so that 255 stays 255.
constexpr int kScaleBits = 16;
constexpr std::int32_t Fix(double x) { return std::int32_t(x * (1 << kScaleBits) + 0.5); }
constexpr std::int32_t kHalf = 1 << (kScaleBits - 1);
constexpr std::int32_t kChromaOffset = (128 << kScaleBits) + kHalf - 1;

// The accurate integer DCT: 13 bits of constant precision, 2 more bits
// kept between the passes.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr std::int32_t k0_298631336 = 2446;
constexpr std::int32_t k0_390180644 = 3196;
constexpr std::int32_t k0_541196100 = 4433;
constexpr std::int32_t k0_765366865 = 6270;
constexpr std::int32_t k0_899976223 = 7373;
constexpr std::int32_t k1_175875602 = 9633;
constexpr std::int32_t k1_501321110 = 12299;
constexpr std::int32_t k1_847759065 = 15137;
constexpr std::int32_t k1_961570560 = 16069;
constexpr std::int32_t k2_053119869 = 16819;
constexpr std::int32_t k2_562915447 = 20995;
constexpr std::int32_t k3_072711026 = 25172;

constexpr std::int32_t Descale(std::int32_t x, int n) { return (x + (1 << (n - 1))) >> n; }

// One pass over eight values `step` apart; the row pass scales up by
// kPass1Bits, the column pass takes it out again with the DCT's own 8.
template <bool kRows>
void Pass(std::int16_t* d, int step) {
  const std::int32_t tmp0 = d[0] + d[7 * step];
  const std::int32_t tmp7 = d[0] - d[7 * step];
  const std::int32_t tmp1 = d[step] + d[6 * step];
  const std::int32_t tmp6 = d[step] - d[6 * step];
  const std::int32_t tmp2 = d[2 * step] + d[5 * step];
  const std::int32_t tmp5 = d[2 * step] - d[5 * step];
  const std::int32_t tmp3 = d[3 * step] + d[4 * step];
  const std::int32_t tmp4 = d[3 * step] - d[4 * step];

  const std::int32_t tmp10 = tmp0 + tmp3;
  const std::int32_t tmp13 = tmp0 - tmp3;
  const std::int32_t tmp11 = tmp1 + tmp2;
  const std::int32_t tmp12 = tmp1 - tmp2;
  constexpr int kEvenBits = kRows ? 0 : kPass1Bits;
  constexpr int kOddBits = kRows ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  if constexpr (kRows) {
    d[0] = std::int16_t((tmp10 + tmp11) * (1 << kPass1Bits));
    d[4 * step] = std::int16_t((tmp10 - tmp11) * (1 << kPass1Bits));
  } else {
    d[0] = std::int16_t(Descale(tmp10 + tmp11, kEvenBits));
    d[4 * step] = std::int16_t(Descale(tmp10 - tmp11, kEvenBits));
  }
  std::int32_t z1 = (tmp12 + tmp13) * k0_541196100;
  d[2 * step] = std::int16_t(Descale(z1 + tmp13 * k0_765366865, kOddBits));
  d[6 * step] = std::int16_t(Descale(z1 - tmp12 * k1_847759065, kOddBits));

  z1 = tmp4 + tmp7;
  std::int32_t z2 = tmp5 + tmp6;
  std::int32_t z3 = tmp4 + tmp6;
  std::int32_t z4 = tmp5 + tmp7;
  const std::int32_t z5 = (z3 + z4) * k1_175875602;
  const std::int32_t t4 = tmp4 * k0_298631336;
  const std::int32_t t5 = tmp5 * k2_053119869;
  const std::int32_t t6 = tmp6 * k3_072711026;
  const std::int32_t t7 = tmp7 * k1_501321110;
  z1 *= -k0_899976223;
  z2 *= -k2_562915447;
  z3 = z3 * -k1_961570560 + z5;
  z4 = z4 * -k0_390180644 + z5;
  d[7 * step] = std::int16_t(Descale(t4 + z1 + z3, kOddBits));
  d[5 * step] = std::int16_t(Descale(t5 + z2 + z4, kOddBits));
  d[3 * step] = std::int16_t(Descale(t6 + z2 + z3, kOddBits));
  d[step] = std::int16_t(Descale(t7 + z1 + z4, kOddBits));
}

void ForwardDct(JpegDctBlock& block) {
  for (int row = 0; row < 8; ++row) Pass<true>(block.data() + 8 * row, 1);
  for (int column = 0; column < 8; ++column) Pass<false>(block.data() + column, 8);
}

}  // namespace

JpegQuantizer MakeJpegQuantizer(const std::array<std::uint16_t, 64>& zigzagTable) {
  JpegQuantizer q;
  for (int k = 0; k < 64; ++k) {
    // The DCT leaves its output 8 times too large: the divisor takes it out.
    const std::uint32_t divisor = std::uint32_t(zigzagTable[k] == 0 ? 1 : zigzagTable[k]) << 3;
    int b = 0;
    while ((divisor >> (b + 1)) != 0) ++b;  // the highest bit set
    int r = 16 + b;
    std::uint32_t fq = (std::uint32_t{1} << r) / divisor;
    const std::uint32_t fr = (std::uint32_t{1} << r) % divisor;
    std::uint32_t c = divisor / 2;
    if (fr == 0) {  // a power of two: one bit too many for 16
      fq >>= 1;
      --r;
    } else if (fr <= divisor / 2) {
      ++c;
    } else {
      ++fq;
    }
    q.reciprocal[k] = std::uint16_t(fq);
    q.correction[k] = std::uint16_t(c);
    q.shift[k] = std::uint8_t(r);
  }
  return q;
}

void ForwardDctMcu444(const std::uint8_t* bgrx, std::size_t stride,
                      std::array<JpegDctBlock, 3>& dct) {
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t* p = bgrx + y * stride;
    for (int x = 0; x < 8; ++x, p += 4) {
      const std::int32_t b = p[0], g = p[1], r = p[2];
      const int at = 8 * y + x;
      dct[0][at] = std::int16_t(((Fix(0.29900) * r + Fix(0.58700) * g + Fix(0.11400) * b + kHalf) >>
                                 kScaleBits) - 128);
      dct[1][at] = std::int16_t(
          ((-Fix(0.16874) * r - Fix(0.33126) * g + Fix(0.5) * b + kChromaOffset) >> kScaleBits) -
          128);
      dct[2][at] = std::int16_t(
          ((Fix(0.5) * r - Fix(0.41869) * g - Fix(0.08131) * b + kChromaOffset) >> kScaleBits) -
          128);
    }
  }
  for (JpegDctBlock& block : dct) ForwardDct(block);
}

void QuantizeJpegBlock(const JpegDctBlock& dct, const JpegQuantizer& quantizer, JpegBlock& out) {
  for (int k = 0; k < 64; ++k) {
    const std::int32_t value = dct[kNaturalOrder[k]];
    const std::uint32_t magnitude = std::uint32_t(std::abs(value));
    const std::uint32_t product =
        (magnitude + quantizer.correction[k]) * std::uint32_t{quantizer.reciprocal[k]};
    const std::int16_t q = std::int16_t(product >> quantizer.shift[k]);
    out[k] = value < 0 ? std::int16_t(-q) : q;
  }
}

}  // namespace marrowby
