#pragma once
// The body shared by the picture decoders' fuzz targets: any bytes must give
// a return, never a crash, over-read or leak, and a success must hand back a
// whole block. Run on files (a finding, a corpus entry) rather than on corpus
// folders, a target says for each what became of it, with the decoder's reason
// for a refusal:
//
//   build/fuzz/fuzz/decode_jpeg build/fuzz/findings/decode_jpeg/crash-...
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

using PictureDecoder = bool (*)(const std::uint8_t*, std::uint32_t, std::uint8_t**, int*, int*,
                                int*, std::string* refusal);

inline bool& ReplayingFiles() {
  static bool replaying = false;
  return replaying;
}

// From LLVMFuzzerInitialize: libFuzzer runs each argument that is a file once.
inline void NoteReplayedFiles(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    struct stat info {};
    if (argv[i][0] != '-' && stat(argv[i], &info) == 0 && S_ISREG(info.st_mode)) {
      ReplayingFiles() = true;
    }
  }
}

inline int FuzzPictureDecoder(PictureDecoder decode, const std::uint8_t* data, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    return 0;
  }
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::string refusal;
  if (decode(data, static_cast<std::uint32_t>(size), &pixels, &width, &height, &bitsPerPixel,
             &refusal)) {
    if (pixels == nullptr || width <= 0 || height <= 0 || bitsPerPixel != 32) {
      std::abort();
    }
    // Touch both ends so that a block shorter than width x height x 4 shows up.
    const std::size_t last = static_cast<std::size_t>(width) * height * 4 - 1;
    volatile std::uint8_t sink = pixels[0] ^ pixels[last];
    (void)sink;
    std::free(pixels);
    if (ReplayingFiles()) {
      std::fprintf(stderr, "decoded: %d x %d\n", width, height);
    }
  } else if (ReplayingFiles()) {
    std::fprintf(stderr, "refused: %s\n", refusal.c_str());
  }
  return 0;
}
