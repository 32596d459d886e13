/*
 * Encodes a card canvas into a JPEG stream with the card's fixed settings and writes such a stream
 * to disk through an atomic file write.
 */
#include "card/card_file.h"

#include <utility>

#include "platform/base/atomic_file.h"
#include "imaging/jpeg_codec.h"

namespace marrowby {

JpegEncoding CardJpegEncoding(int quality) {
  return JpegEncoding{quality, JpegChroma::Full, 0};
}

bool EncodeCardJpeg(const IImage& canvas, int quality, CardJpeg& jpeg) {
  jpeg.Reset();
  // Only 32-bit rows with bits are encoded; anything else leaves jpeg empty and fails.
  if (canvas.GetBits() == nullptr || canvas.GetBitsPerPixel() != 32) return false;
  // Straight from the B,G,R,A rows, without a 6 MB packed copy.
  platform::MallocBlock stream;
  if (!EncodeJpegBgrx(canvas.GetBits(), canvas.GetWidth(), canvas.GetHeight(),
                      CardJpegEncoding(quality), stream)) {
    return false;
  }
  jpeg.Adopt(std::move(stream));
  return !jpeg.empty();
}

platform::Result<> WriteCardFile(const CardJpeg& jpeg, const std::string& utf8Path) {
  // The plain overload always flushes to disk.
  return WriteCardFile(jpeg, utf8Path, platform::DiskFlush::Always);
}

platform::Result<> WriteCardFile(const CardJpeg& jpeg, const std::string& utf8Path,
                                 platform::DiskFlush flush) {
  // An empty stream fails before any file is touched.
  if (jpeg.empty()) return platform::Failure{"the picture could not be encoded as JPEG"};
  return platform::WriteFileAtomically(utf8Path.c_str(), jpeg.pieces(), flush);
}

}  // namespace marrowby
