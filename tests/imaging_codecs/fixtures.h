#pragma once

// Small picture writers for the codec tests: they drive libpng and libjpeg
// directly, so each test makes exactly the stream it needs.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/malloc_block.h"

namespace marrowby::test {

using Bytes = std::vector<std::uint8_t>;

// A picture as straight (not premultiplied) R, G, B, A bytes, rows top-down.
struct Rgba {
  int width = 0;
  int height = 0;
  Bytes samples;
};

// Varied colours and alphas (including 0 and 255) so that every channel and
// every interlace pass carries different values.
Rgba MakePattern(int width, int height);

// A smooth picture, the kind JPEG keeps close.
Rgba MakeSmoothPicture(int width, int height);

// One colour all over (0xRRGGBB), opaque: a blank page, a black frame.
Rgba MakeFlatPicture(int width, int height, std::uint32_t rgb);

// Grey types take the red byte; palette pictures index a palette of their colours.
// `transparentRgb` (0xRRGGBB, for RGB) adds a tRNS chunk marking that colour.
Bytes WritePng(const Rgba& picture, int colourType, int bitDepth = 8, bool interlaced = false,
               std::optional<std::uint32_t> transparentRgb = std::nullopt);

// A PNG made of a signature, an IHDR with these values and one IDAT holding
// `idat` (CRCs correct), then IEND.
Bytes WritePngChunks(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                     const Bytes& idat);

struct PngChunk {
  const char* type;
  Bytes body;
  std::optional<std::uint32_t> declaredLength = std::nullopt;  // when it lies about the body
  bool badCrc = false;
};

// A signature, an IHDR with these values (Adam7 when `interlaced`), then
// `chunks` as given (nothing added, not even IEND).
Bytes WritePngWithChunks(std::uint32_t width, std::uint32_t height, int bitDepth,
                         int colourType, const std::vector<PngChunk>& chunks,
                         bool interlaced = false);

// The start of a zlib stream holding `raw` in stored (uncompressed) blocks; the
// stream is left open, as if the data went on.
Bytes ZlibStoredPrefix(const Bytes& raw);

// A whole zlib stream holding `raw` in stored blocks, ending with its Adler-32.
Bytes ZlibStored(const Bytes& raw);

// What a decoder should deliver for a straight RGBA picture: B, G, R, A with the
// colour multiplied by alpha / 255, rounded down (or alpha taken as 255 when opaque).
Bytes PremultipliedBgra(const Rgba& picture, bool opaque);

// One scan of a scan script: components by index, spectral band Ss..Se,
// successive approximation bits Ah, Al.
struct JpegScan {
  std::vector<int> components;
  int Ss = 0, Se = 63, Ah = 0, Al = 0;
};

struct JpegOptions {
  JpegOptions(int components = 3, bool ycck = false, bool progressive = false,
              int quality = 90)
      : components(components), ycck(ycck), progressive(progressive), quality(quality) {}

  int components;    // 1 grey, 3 colour, 4 CMYK
  bool ycck;         // with 4 components: store as YCCK instead of CMYK
  bool progressive;  // the library's own progression
  int quality;
  bool arithmetic = false;
  bool optimizeHuffman = false;  // tables made for the picture, as optimisers do
  bool fullChroma = false;       // 4:4:4 instead of 4:2:0
  std::vector<JpegScan> scans;   // a scan script of one's own (overrides progressive)
};

// Grey takes the red byte; CMYK takes R, G, B, A as C, M, Y, K.
Bytes WriteJpeg(const Rgba& picture, const JpegOptions& options);

// Reference decode by the library with its default output (RGB or grey), widened
// to B, G, R, 255 in the test.
Bytes ReferenceDecodeJpeg(const Bytes& stream, int* width, int* height);

// Offset of header segment 0xFF `code` (before the first scan) in a JPEG stream, or npos.
std::size_t FindMarker(const Bytes& stream, std::uint8_t code);

using platform::MallocBlock;

using DecodeFunction = bool (*)(const std::uint8_t*, std::uint32_t, std::uint8_t**, int*,
                                int*, int*);

// One decoder call. On false, `outputsUntouched` says whether the outputs still
// hold the values they had before the call.
struct Decoded {
  bool ok = false;
  bool outputsUntouched = false;
  MallocBlock pixels;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;

  // The block as bytes (width x height x 4).
  Bytes Pixels() const;
};

Decoded RunDecoder(DecodeFunction decode, const std::uint8_t* data, std::size_t size);
inline Decoded RunDecoder(DecodeFunction decode, const Bytes& stream) {
  return RunDecoder(decode, stream.data(), stream.size());
}

}  // namespace marrowby::test
