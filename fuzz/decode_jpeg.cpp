// Arbitrary bytes to DecodeJpeg.
#include "decoder_target.h"
#include "imaging/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzPictureDecoder(marrowby::DecodeJpeg, data, size);
}
