#include "card/card_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/base/atomic_file.h"
#include "imaging/jpeg_codec.h"

namespace marrowby {
namespace {

void Explain(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
}

}  // namespace

JpegEncoding CardJpegEncoding(int quality) {
  return JpegEncoding{quality, JpegChroma::Full, 0};
}

bool EncodeCardJpeg(const IImage& canvas, int quality, CardJpeg& jpeg) {
  jpeg.Reset();
  if (canvas.GetBits() == nullptr || canvas.GetBitsPerPixel() != 32) return false;
  // Straight from the B,G,R,A rows, without a 6 MB packed copy.
  std::uint8_t* block = nullptr;
  unsigned long size = 0;
  if (!EncodeJpegBgrx(canvas.GetBits(), canvas.GetWidth(), canvas.GetHeight(),
                      CardJpegEncoding(quality), &block, &size)) {
    std::free(block);
    return false;
  }
  jpeg.Adopt(platform::MallocBlock(block, size));
  return !jpeg.empty();
}

bool WriteCardFile(const CardJpeg& jpeg, const std::string& utf8Path,
                   std::string* why) {
  if (jpeg.empty()) {
    Explain(why, "the picture could not be encoded as JPEG");
    return false;
  }
  std::string reason;
  if (!platform::WriteFileAtomically(utf8Path.c_str(), jpeg.pieces(), &reason)) {
    Explain(why, reason.c_str());
    return false;
  }
  return true;
}

}  // namespace marrowby
