// Arbitrary bytes to DecodePng.
#include "decoder_target.h"
#include "imaging/png_decoder.h"

// Turns on per-file reports when the run replays regular files.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  NoteReplayedFiles(*argc, *argv);
  return 0;
}

// DecodePng fits PictureDecoder as it is, so it is passed directly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzPictureDecoder(marrowby::DecodePng, data, size);
}
