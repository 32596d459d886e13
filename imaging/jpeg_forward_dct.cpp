#include "imaging/jpeg_forward_dct.h"

#include <utility>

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

// One pass of the DCT over eight lanes at once: lane j transforms the eight
// values d[8 * i + j], i = 0..7. Written lane by lane so that the compiler
// runs the lanes side by side; the arithmetic is the library's.
// The first pass scales up by kPass1Bits, the second takes it out again
// with the DCT's own 8.
template <bool kFirst>
void Pass(std::int16_t* d) {
  constexpr int kOddBits = kFirst ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  for (int j = 0; j < 8; ++j) {
    const std::int32_t tmp0 = d[j] + d[56 + j];
    const std::int32_t tmp7 = d[j] - d[56 + j];
    const std::int32_t tmp1 = d[8 + j] + d[48 + j];
    const std::int32_t tmp6 = d[8 + j] - d[48 + j];
    const std::int32_t tmp2 = d[16 + j] + d[40 + j];
    const std::int32_t tmp5 = d[16 + j] - d[40 + j];
    const std::int32_t tmp3 = d[24 + j] + d[32 + j];
    const std::int32_t tmp4 = d[24 + j] - d[32 + j];

    const std::int32_t tmp10 = tmp0 + tmp3;
    const std::int32_t tmp13 = tmp0 - tmp3;
    const std::int32_t tmp11 = tmp1 + tmp2;
    const std::int32_t tmp12 = tmp1 - tmp2;
    if constexpr (kFirst) {
      d[j] = std::int16_t((tmp10 + tmp11) * (1 << kPass1Bits));
      d[32 + j] = std::int16_t((tmp10 - tmp11) * (1 << kPass1Bits));
    } else {
      d[j] = std::int16_t(Descale(tmp10 + tmp11, kPass1Bits));
      d[32 + j] = std::int16_t(Descale(tmp10 - tmp11, kPass1Bits));
    }
    const std::int32_t z1 = (tmp12 + tmp13) * k0_541196100;
    d[16 + j] = std::int16_t(Descale(z1 + tmp13 * k0_765366865, kOddBits));
    d[48 + j] = std::int16_t(Descale(z1 - tmp12 * k1_847759065, kOddBits));

    const std::int32_t z5 = (tmp4 + tmp6 + tmp5 + tmp7) * k1_175875602;
    const std::int32_t o1 = (tmp4 + tmp7) * -k0_899976223;
    const std::int32_t o2 = (tmp5 + tmp6) * -k2_562915447;
    const std::int32_t o3 = (tmp4 + tmp6) * -k1_961570560 + z5;
    const std::int32_t o4 = (tmp5 + tmp7) * -k0_390180644 + z5;
    d[56 + j] = std::int16_t(Descale(tmp4 * k0_298631336 + o1 + o3, kOddBits));
    d[40 + j] = std::int16_t(Descale(tmp5 * k2_053119869 + o2 + o4, kOddBits));
    d[24 + j] = std::int16_t(Descale(tmp6 * k3_072711026 + o2 + o3, kOddBits));
    d[8 + j] = std::int16_t(Descale(tmp7 * k1_501321110 + o1 + o4, kOddBits));
  }
}

void Transpose(std::int16_t* d) {
  for (int i = 0; i < 8; ++i) {
    for (int j = i + 1; j < 8; ++j) std::swap(d[8 * i + j], d[8 * j + i]);
  }
}

// The rows' pass, then the columns': the block arrives transposed (a
// column of the picture in each row), so the first pass's lanes are the
// picture's rows; transposed back, the second's are its columns.
void ForwardDctOfTransposed(JpegDctBlock& block) {
  Pass<true>(block.data());
  Transpose(block.data());
  Pass<false>(block.data());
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
    const int i = kNaturalOrder[k];
    q.reciprocal[i] = std::uint16_t(fq);
    q.correction[i] = std::uint16_t(c);
    q.scale[i] = std::uint16_t(1u << (32 - r));  // r is 18 or more: the divisor is 8 or more
  }
  return q;
}

void ForwardDctMcu444(const std::uint8_t* bgrx, std::size_t stride,
                      std::array<JpegDctBlock, 3>& dct) {
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t* p = bgrx + y * stride;
    std::int16_t* luma = dct[0].data() + 8 * y;
    std::int16_t* blue = dct[1].data() + 8 * y;
    std::int16_t* red = dct[2].data() + 8 * y;
    for (int x = 0; x < 8; ++x) {
      const std::int32_t b = p[4 * x], g = p[4 * x + 1], r = p[4 * x + 2];
      luma[x] = std::int16_t(
          ((Fix(0.29900) * r + Fix(0.58700) * g + Fix(0.11400) * b + kHalf) >> kScaleBits) - 128);
      blue[x] = std::int16_t(
          ((-Fix(0.16874) * r - Fix(0.33126) * g + Fix(0.5) * b + kChromaOffset) >> kScaleBits) -
          128);
      red[x] = std::int16_t(
          ((Fix(0.5) * r - Fix(0.41869) * g - Fix(0.08131) * b + kChromaOffset) >> kScaleBits) -
          128);
    }
  }
  for (JpegDctBlock& block : dct) {
    Transpose(block.data());  // the first pass's lanes are the picture's rows
    ForwardDctOfTransposed(block);
  }
}

void QuantizeJpegBlock(const JpegDctBlock& dct, const JpegQuantizer& quantizer, JpegBlock& out) {
  // In natural order, sixteen bits wide as the library's SIMD quantiser
  // does it (two high halves of 16 x 16-bit products: the same quotient as
  // one shift of the 32-bit product), then reordered.
  std::array<std::int16_t, 64> natural;
  for (int i = 0; i < 64; ++i) {
    const std::int16_t value = dct[i];
    const auto magnitude = static_cast<std::uint16_t>(value < 0 ? -value : value);
    const auto sum = static_cast<std::uint16_t>(magnitude + quantizer.correction[i]);
    const auto high = static_cast<std::uint16_t>((std::uint32_t{sum} * quantizer.reciprocal[i]) >> 16);
    const auto q = static_cast<std::int16_t>((std::uint32_t{high} * quantizer.scale[i]) >> 16);
    natural[i] = value < 0 ? static_cast<std::int16_t>(-q) : q;
  }
  for (int k = 0; k < 64; ++k) out[k] = natural[kNaturalOrder[k]];
}

}  // namespace marrowby
