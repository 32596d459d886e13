// The card's own forward DCT, quantiser and Huffman coder against
// libjpeg-turbo: a picture coded MCU by MCU here must be the library's
// stream byte for byte, at every quality, for busy, noisy, saturated and
// flat pictures; and a run copied from kept bits must be the run coded
// afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "fixtures.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_forward_dct.h"
#include "imaging/jpeg_huffman_encoder.h"
#include "imaging/jpeg_markers.h"
#include "imaging/jpeg_segments.h"

namespace marrowby::test {
namespace {

constexpr int kWidth = 64;  // 8 MCUs: a restart marker every row of MCUs
constexpr int kHeight = 24;

Bytes Busy() {
  const Rgba pattern = MakePattern(kWidth, kHeight);
  Bytes out(pattern.samples.size());
  for (std::size_t i = 0; i < out.size(); i += 4) {
    out[i] = pattern.samples[i + 2];
    out[i + 1] = pattern.samples[i + 1];
    out[i + 2] = pattern.samples[i];
    out[i + 3] = 255;
  }
  return out;
}

// Noise with runs of 0 and 255, where rounding and clamping show.
Bytes Noisy() {
  std::mt19937 random(7);
  Bytes out(std::size_t(kWidth) * kHeight * 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned r = random() % 8;
    out[i] = r == 0 ? 0 : r == 1 ? 255 : static_cast<std::uint8_t>(random());
  }
  return out;
}

Bytes Flat(std::uint8_t value) { return Bytes(std::size_t(kWidth) * kHeight * 4, value); }

// The blocks of MCU (x, y): DCT and quantisation of our own.
std::array<JpegBlock, 3> Transformed(const Bytes& bgrx, const std::vector<JpegQuantizer>& q,
                                     int x, int y) {
  std::array<JpegDctBlock, 3> dct;
  ForwardDctMcu444(bgrx.data() + (std::size_t(y) * 8 * kWidth + std::size_t(x) * 8) * 4,
                   std::size_t(kWidth) * 4, dct);
  std::array<JpegBlock, 3> blocks;
  for (std::size_t c = 0; c < 3; ++c) QuantizeJpegBlock(dct[c], q[c], blocks[c]);
  return blocks;
}

TEST(JpegBlockCoding, CodesAsTheLibraryDoesAtEveryQuality) {
  const struct {
    const char* name;
    Bytes bgrx;
  } pictures[] = {{"busy", Busy()}, {"noisy", Noisy()}, {"white", Flat(255)}, {"black", Flat(0)}};
  for (const int quality : {100, 95, 90, 75, 50, 10, 1}) {
    for (const auto& picture : pictures) {
      SCOPED_TRACE(std::string(picture.name) + " at quality " + std::to_string(quality));
      MallocBlock library;
      ASSERT_TRUE(EncodeJpegBgrx(picture.bgrx.data(), kWidth, kHeight,
                                 JpegEncoding{quality, JpegChroma::Full, kWidth / 8}, library));
      JpegSegmentedScan scan;
      ASSERT_TRUE(ParseJpegSegments(library.get(), library.size(), scan));
      std::vector<JpegQuantizer> quantizers;
      for (const JpegComponentCoding& c : scan.components) {
        quantizers.push_back(MakeJpegQuantizer(c.quantTable));
      }
      JpegHuffmanEncoder encoder;
      ASSERT_TRUE(encoder.Prepare(scan.components));

      Bytes ours(library.get(), library.get() + scan.headerSize);
      Bytes run(kWidth / 8 * 3 * JpegHuffmanEncoder::kMaxBytesPerBlock);
      for (int y = 0; y < kHeight / 8; ++y) {
        encoder.Start(run.data());
        for (int x = 0; x < kWidth / 8; ++x) encoder.Mcu(Transformed(picture.bgrx, quantizers, x, y).data());
        ours.insert(ours.end(), run.data(), encoder.Finish());
        const std::uint8_t* marker =
            jpeg_marker::MarkerBytes(jpeg_marker::AfterSegment(std::size_t(y), kHeight / 8));
        ours.insert(ours.end(), marker, marker + 2);
      }
      EXPECT_TRUE(ours == Bytes(library.get(), library.get() + library.size()));
    }
  }
}

// Kept bits copied for some runs and MCUs coded afresh between them give
// the run coded whole, whichever MCUs are copied: the first after a coded
// one takes its DC prediction from the copied ones before.
TEST(JpegBlockCoding, RunsCopiedFromKeptBitsAreTheRunCodedWhole) {
  const Bytes bgrx = Noisy();
  MallocBlock library;
  constexpr int kMcus = kWidth / 8 * (kHeight / 8);
  ASSERT_TRUE(EncodeJpegBgrx(bgrx.data(), kWidth, kHeight,
                             JpegEncoding{100, JpegChroma::Full, kMcus}, library));
  JpegSegmentedScan scan;
  ASSERT_TRUE(ParseJpegSegmentHeaders(library.get(), library.size(), scan));
  std::vector<JpegQuantizer> quantizers;
  for (const JpegComponentCoding& c : scan.components) quantizers.push_back(MakeJpegQuantizer(c.quantTable));
  JpegHuffmanEncoder encoder;
  ASSERT_TRUE(encoder.Prepare(scan.components));
  std::vector<std::array<JpegBlock, 3>> blocks;
  for (int m = 0; m < kMcus; ++m) blocks.push_back(Transformed(bgrx, quantizers, m % 8, m / 8));

  Bytes whole(kMcus * 3 * JpegHuffmanEncoder::kMaxBytesPerBlock);
  encoder.Start(whole.data());
  for (const auto& mcu : blocks) encoder.Mcu(mcu.data());
  whole.resize(std::size_t(encoder.Finish() - whole.data()));

  std::vector<std::uint32_t> bits;
  std::vector<std::size_t> starts;
  encoder.StartBits(bits);
  for (const auto& mcu : blocks) {
    starts.push_back(encoder.BitsWritten());
    encoder.Mcu(mcu.data());
  }
  starts.push_back(encoder.BitsWritten());
  encoder.FinishBits();

  // Which MCUs are coded afresh; the rest are copied in runs.
  const std::vector<std::vector<int>> coded = {{}, {0}, {kMcus - 1}, {3, 4, 5}, {1, 7, 8, 20}};
  for (const std::vector<int>& fresh : coded) {
    SCOPED_TRACE(::testing::PrintToString(fresh));
    Bytes out(kMcus * 3 * JpegHuffmanEncoder::kMaxBytesPerBlock);
    encoder.Start(out.data());
    for (int m = 0; m < kMcus;) {
      const bool isFresh = std::find(fresh.begin(), fresh.end(), m) != fresh.end();
      const bool afterFresh = std::find(fresh.begin(), fresh.end(), m - 1) != fresh.end();
      if (isFresh || afterFresh) {
        encoder.Mcu(blocks[std::size_t(m)].data());
        ++m;
        continue;
      }
      int end = m + 1;
      while (end < kMcus && std::find(fresh.begin(), fresh.end(), end) == fresh.end()) ++end;
      encoder.CopyBits(bits.data(), starts[std::size_t(m)], starts[std::size_t(end)]);
      encoder.PredictFrom(blocks[std::size_t(end - 1)].data());
      m = end;
    }
    out.resize(std::size_t(encoder.Finish() - out.data()));
    EXPECT_TRUE(out == whole);
  }
}

}  // namespace
}  // namespace marrowby::test
