// Arbitrary bytes to DecodeJpeg. The memory budget is a smaller one than the
// default (which lets a stream of a few bytes claim a 120 MiB picture that
// takes a good part of a second), so that the fuzzer spends its time on the
// decoder's paths rather than on filling big flat pictures; bench/hostile_bench
// measures the default's worst cases.
#include "decoder_target.h"
#include "imaging/jpeg_codec.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  NoteReplayedFiles(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzPictureDecoder(
      [](const std::uint8_t* bytes, std::uint32_t length, std::uint8_t** pixels, int* width,
         int* height, int* bitsPerPixel, std::string* refusal) {
        return marrowby::DecodeJpeg(bytes, length, pixels, width, height, bitsPerPixel,
                                    {std::uint64_t{16} << 20}, refusal);
      },
      data, size);
}
