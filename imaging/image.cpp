/*
 * CImage holds one 32 bpp top-down DIB section, its pixel pointer and its size. Every creation
 * path first builds a fresh DIB through MakeDib, fills it and only then hands it to Adopt, which
 * frees the old bitmap. This lets a copy read from the image's own pixels. Loading sniffs the PNG
 * or JPEG signature from memory, from a whole file read into XData, or from a resource. Saving
 * encodes to JPEG by way of packed RGB, and the pixel queries sample lines, testing each B, G, R
 * byte against a COLORREF range.
 */
#include "imaging/image.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "platform/base/atomic_file.h"
#include "imaging/jpeg_codec.h"
#include "imaging/line_sampling.h"
#include "imaging/packed_rgb.h"
#include "imaging/png_decoder.h"
#include "platform/resources/resource_bytes.h"
#include "platform/resources/xdata.h"
#include "platform/base/utf.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/icon.h"

namespace marrowby {
namespace {

using platform::COLORREF;
using platform::HBITMAP;

// The surface is addressed as one block of width * height words, so its
// byte size must fit an int-sized row arithmetic and stay within what a
// 32-bit process could map. Anything larger is refused before allocating.
constexpr std::size_t kMaxPixelBytes = std::size_t{1} << 31;

// The product is taken in size_t and capped at 2^29 pixels, which is 2 GiB at 4 bytes each. For
// example, 32768 x 16384 passes, while 32768 x 16385 fails.
bool SizeIsUsable(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= kMaxPixelBytes / 4;
}

// Deletes a bitmap unless it has been handed on.
struct BitmapOwner {
  HBITMAP handle = nullptr;
  BitmapOwner() = default;
  BitmapOwner(const BitmapOwner&) = delete;
  BitmapOwner& operator=(const BitmapOwner&) = delete;
  // The destructor deletes the bitmap on every early return. Release hands the handle on to Adopt.
  ~BitmapOwner() {
    if (handle) platform::DeleteObject(handle);
  }
  HBITMAP Release() {
    HBITMAP h = handle;
    handle = nullptr;
    return h;
  }
};

// A 32 bpp top-down DIB section; null bits on failure.
HBITMAP MakeDib(int width, int height, std::uint8_t** bits) {
  *bits = nullptr;
  if (!SizeIsUsable(width, height)) return nullptr;
  platform::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row y starts at bits + y * width * 4, as GetPixel
  // and Clear assume.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = platform::BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap =
      platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &pixels, nullptr, 0);
  // A bitmap that came without pixels is deleted here, so callers see only a null result.
  if (bitmap == nullptr || pixels == nullptr) {
    if (bitmap) platform::DeleteObject(bitmap);
    return nullptr;
  }
  *bits = static_cast<std::uint8_t*>(pixels);
  return bitmap;
}

bool ByteInRange(COLORREF value, COLORREF low, COLORREF high, int shift) {
  // Picks out one 8-bit channel at the given shift. The range is checked per channel, never as a
  // whole COLORREF value.
  const unsigned v = (value >> shift) & 0xFF;
  return v >= ((low >> shift) & 0xFF) && v <= ((high >> shift) & 0xFF);
}

// Reads a resource by the size-then-copy pattern every resource loader uses.
bool ReadResource(platform::HMODULE module, int id, const char16_t* type, XData* out) {
  // The first call, with no buffer, asks for the size. Zero or the largest uint32 means failure.
  const std::uint32_t size = GetResourceBytes(nullptr, 0, module, type, id);
  if (size == 0 || size == std::numeric_limits<std::uint32_t>::max()) return false;
  if (!out->EnsureCapacity(size + 1, true) || out->data == nullptr) return false;
  // The size is set from what the second call actually copied.
  out->SetSize(GetResourceBytes(out->data, out->capacity, module, type, id));
  return out->size > 0;
}

constexpr char16_t kPngType[] = u"png";

}  // namespace

CImage::~CImage() { Free(); }

// Returns null on allocation failure instead of throwing.
IImage* CreateImage() { return new (std::nothrow) CImage(); }

// ---- creation and release -------------------------------------------------

void CImage::Adopt(HBITMAP newBitmap, std::uint8_t* newBits, int newWidth, int newHeight) {
  Free();
  bitmap = newBitmap;
  bits = newBits;
  width = newWidth;
  height = newHeight;
  bitsPerPixel = 32;
}

bool CImage::Create(int newWidth, int newHeight, int newBitsPerPixel, const std::uint8_t* pixels) {
  // Our DIB sections are 32 bpp only; other depths fail and leave the image
  // empty, as a failed creation does.
  std::uint8_t* newBits = nullptr;
  // Any depth other than 32 gives a null bitmap, and the image ends up empty.
  HBITMAP newBitmap = newBitsPerPixel == 32 ? MakeDib(newWidth, newHeight, &newBits) : nullptr;
  if (newBitmap == nullptr) {
    Free();
    return false;
  }
  // Copied before the old bitmap goes, so that pixels may be this image's own.
  if (pixels != nullptr) {
    // pixels must hold newWidth x newHeight x 4 bytes, top-down with no padding.
    std::memcpy(newBits, pixels, static_cast<std::size_t>(newWidth) * newHeight * 4);
  }
  Adopt(newBitmap, newBits, newWidth, newHeight);
  return true;
}

bool CImage::CreateFromBitmap(HBITMAP source, int newWidth, int newHeight) {
  if (source == nullptr) return false;
  platform::BITMAP info{};
  // Only 32-bit sources are accepted. A refusal empties the image.
  if (platform::GetObjectW(source, sizeof info, &info) == 0 || info.bmBitsPixel != 32) {
    Free();
    return false;
  }
  BitmapOwner made;
  std::uint8_t* newBits = nullptr;
  made.handle = MakeDib(newWidth, newHeight, &newBits);
  if (made.handle == nullptr) {
    Free();
    return false;
  }

  // The source may be this image's own bitmap, so the old one stays alive
  // until the copy is made.
  bool copied = false;
  const platform::HDC screen = platform::GetDC(nullptr);
  const platform::HDC dst = platform::CreateCompatibleDC(screen);
  const platform::HDC src = platform::CreateCompatibleDC(screen);
  if (dst && src) {
    const platform::HGDIOBJ oldDst = platform::SelectObject(dst, made.handle);
    const platform::HGDIOBJ oldSrc = platform::SelectObject(src, source);
    if (oldDst && oldSrc) {
      // Both contexts are set to halftone stretch mode before StretchBlt scales the whole source
      // to the new size.
      platform::SetStretchBltMode(dst, platform::HALFTONE);
      platform::SetStretchBltMode(src, platform::HALFTONE);
      copied = platform::StretchBlt(dst, 0, 0, newWidth, newHeight, src, 0, 0, info.bmWidth,
                                    info.bmHeight, platform::SRCCOPY) != 0;
    }
    // The original objects are selected back before the contexts are deleted, so neither bitmap is
    // left selected.
    if (oldDst) platform::SelectObject(dst, oldDst);
    if (oldSrc) platform::SelectObject(src, oldSrc);
  }
  if (src) platform::DeleteDC(src);
  if (dst) platform::DeleteDC(dst);
  if (screen) platform::ReleaseDC(nullptr, screen);

  // A source that could not be read (for instance one selected into another
  // device context) gives no picture rather than a blank one.
  if (!copied) {
    Free();
    return false;
  }
  Adopt(made.Release(), newBits, newWidth, newHeight);
  return true;
}

void CImage::Free() {
  if (bitmap) platform::DeleteObject(bitmap);
  bitmap = nullptr;
  bits = nullptr;
  width = 0;
  height = 0;
  bitsPerPixel = 0;
}

void CImage::Clear() {
  // Zeroes all four bytes of every pixel. It does nothing on an empty image.
  if (bits) std::memset(bits, 0, static_cast<std::size_t>(width) * height * 4);
}

// Always fails, whatever the arguments.
bool CImage::ReservedOperation(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }

// The two arguments are ignored. The mask is a compatible bitmap of the image's size and is
// deleted on return, while the colour bitmap stays the image's own.
platform::HICON CImage::CreateIcon(std::uint32_t, std::uint32_t) {
  if (bitmap == nullptr) return nullptr;
  platform::BITMAP info{};
  if (platform::GetObjectW(bitmap, sizeof info, &info) == 0) return nullptr;
  const platform::HDC screen = platform::GetDC(nullptr);
  BitmapOwner mask;
  mask.handle = platform::CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
  platform::HICON icon = nullptr;
  if (mask.handle) {
    platform::ICONINFO iconInfo{};
    iconInfo.fIcon = 1;
    iconInfo.hbmMask = mask.handle;
    iconInfo.hbmColor = bitmap;
    icon = platform::CreateIconIndirect(&iconInfo);
  }
  if (screen) platform::ReleaseDC(nullptr, screen);
  return icon;
}

// ---- loading --------------------------------------------------------------

bool CImage::LoadFromMemory(const std::uint8_t* data, std::uint32_t size) {
  if (data == nullptr || size == 0) return false;
  // An unknown signature returns false without touching the current picture, unlike the
  // format-specific loaders, which free it first.
  if (size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') {
    return LoadPngFromMemory(data, size);
  }
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    return LoadJpegFromMemory(data, size);
  }
  return false;
}

bool CImage::LoadPngFromMemory(const std::uint8_t* data, std::uint32_t size) {
  if (data == nullptr || size == 0) return false;
  // Freed before decoding, so a failed decode leaves the image empty.
  Free();
  std::uint8_t* raw = nullptr;
  int w = 0, h = 0, bpp = 0;
  if (!DecodePng(data, size, &raw, &w, &h, &bpp)) return false;
  const platform::MallocBlock pixels(raw, std::size_t(w) * std::size_t(h) * 4);
  // Only a 32 bpp decode is taken, and Create copies it out of the decoder's block.
  return bpp == 32 && Create(w, h, 32, pixels.get());
}

bool CImage::LoadJpegFromMemory(const std::uint8_t* data, std::uint32_t size) {
  if (data == nullptr || size == 0) return false;
  Free();
  // Decoded straight into the new bitmap: the same picture as decoding into a
  // block and copying it, without the second full-size block.
  BitmapOwner made;
  std::uint8_t* newBits = nullptr;
  int w = 0, h = 0;
  // The decoder calls back with the picture's size and decodes into the bits returned. A null
  // return refuses. If decoding fails afterwards, made's destructor deletes the half-filled
  // bitmap.
  const bool ok = DecodeJpegInto(data, size, [&](int newWidth, int newHeight) {
    made.handle = MakeDib(newWidth, newHeight, &newBits);
    w = newWidth;
    h = newHeight;
    return made.handle != nullptr ? newBits : nullptr;
  }).ok();
  if (!ok) return false;
  Adopt(made.Release(), newBits, w, h);
  return true;
}

namespace {

bool ReadWholeFile(XData& file, const char16_t* path) { return file.ReadFileW(path, 0); }
bool ReadWholeFile(XData& file, const char* path) { return file.ReadFileA(path, 0); }

}  // namespace

// The whole file, no limit, then the loader for memory.
template <class Path>
bool CImage::LoadFile(Path path, MemoryLoader load) {
  XData file;
  // A null path fails before any read. The member pointer picks the loader for memory.
  return path && ReadWholeFile(file, path) && (this->*load)(file.data, file.size);
}

bool CImage::LoadFromFileW(const char16_t* path) { return LoadFile(path, &CImage::LoadFromMemory); }
bool CImage::LoadFromFileA(const char* path) { return LoadFile(path, &CImage::LoadFromMemory); }
bool CImage::LoadPngFromFileW(const char16_t* path) {
  return LoadFile(path, &CImage::LoadPngFromMemory);
}
bool CImage::LoadPngFromFileA(const char* path) { return LoadFile(path, &CImage::LoadPngFromMemory); }
bool CImage::LoadJpegFromFileW(const char16_t* path) {
  return LoadFile(path, &CImage::LoadJpegFromMemory);
}
bool CImage::LoadJpegFromFileA(const char* path) {
  return LoadFile(path, &CImage::LoadJpegFromMemory);
}

bool CImage::LoadFromResource(platform::HMODULE module, int id, const char16_t* type) {
  XData bytes;
  // Resource bytes go through the same signature sniff as memory.
  return ReadResource(module, id, type, &bytes) && LoadFromMemory(bytes.data, bytes.size);
}

bool CImage::LoadPngFromResource(platform::HMODULE module, int id) {
  XData bytes;
  return ReadResource(module, id, kPngType, &bytes) && LoadPngFromMemory(bytes.data, bytes.size);
}

bool CImage::LoadJpegFromResource(platform::HMODULE module, int id) {
  XData bytes;
  return ReadResource(module, id, kPngType, &bytes) && LoadJpegFromMemory(bytes.data, bytes.size);
}

// ---- saving ---------------------------------------------------------------

platform::MallocBlock CImage::EncodeToJpeg(int quality) const {
  if (bits == nullptr) return {};
  // Converted from the stored B, G, R, X layout to packed RGB for the encoder. A null result means
  // failure.
  const std::unique_ptr<std::uint8_t[]> rgb = ToPackedRgb(bits, width, height, bitsPerPixel);
  if (!rgb) return {};
  std::uint8_t* encoded = nullptr;
  unsigned long encodedSize = 0;
  if (!EncodeJpeg(rgb.get(), width, height, &encoded, &encodedSize, quality)) return {};
  // An empty block is how callers learn that encoding failed.
  return platform::MallocBlock(encoded, encodedSize);
}

bool CImage::SaveJpegToMemory(std::uint8_t* buffer, std::uint32_t* sizeInOut, int quality) {
  if (bits == nullptr || buffer == nullptr || sizeInOut == nullptr || *sizeInOut == 0) return false;
  const platform::MallocBlock block = EncodeToJpeg(quality);
  if (block.size() == 0) return false;
  // A buffer smaller than the encoding gets only its first *sizeInOut bytes, and the call still
  // returns true.
  const std::uint32_t count =
      block.size() < *sizeInOut ? static_cast<std::uint32_t>(block.size()) : *sizeInOut;
  std::memcpy(buffer, block.get(), count);
  *sizeInOut = count;
  return true;
}

bool CImage::SaveJpegToFileA(const char* path, int quality) {
  if (bits == nullptr || path == nullptr) return false;
  const platform::MallocBlock block = EncodeToJpeg(quality);
  // Goes through WriteFileAtomically, so an existing file is replaced whole or left as it was.
  return block.size() != 0 && platform::WriteFileAtomically(path, block.get(), block.size());
}

bool CImage::SaveJpegToFileW(const char16_t* path, int quality) {
  if (bits == nullptr || path == nullptr) return false;
  // The wide path is converted to UTF-8 and saved through the narrow path.
  const std::string utf8 = platform::Utf16ToUtf8(path);
  return SaveJpegToFileA(utf8.c_str(), quality);
}

// ---- pixel queries --------------------------------------------------------

bool CImage::GetPixel(int x, int y, COLORREF* out) const {
  if (bits == nullptr || x < 0 || y < 0 || x >= width || y >= height) return false;
  const std::uint8_t* p = bits + (static_cast<std::size_t>(y) * width + x) * 4;
  // The bytes are stored B, G, R, so the COLORREF is built from p[2], p[1], p[0]. The fourth byte
  // is ignored.
  if (out) *out = platform::RGB(p[2], p[1], p[0]);
  return true;
}

bool CImage::PixelInRange(int x, int y, COLORREF low, COLORREF high) const {
  COLORREF colour = 0;
  if (!GetPixel(x, y, &colour)) return false;
  // The colour is in range only if red, green and blue each lie within their own bounds.
  return ByteInRange(colour, low, high, 0) && ByteInRange(colour, low, high, 8) &&
         ByteInRange(colour, low, high, 16);
}

// Points off the image are never in range.
bool CImage::LineInRange(int x0, int y0, int x1, int y1, int steps, COLORREF low,
                         COLORREF high) const {
  if (bits == nullptr) return false;
  const LineSampling line(x0, y0, x1, y1);
  // A step count below 1 means the line's natural count. A line with no natural steps is never in
  // range.
  std::int64_t n = steps;
  if (steps < 1) {
    n = line.NaturalSteps();
    if (n == 0) return false;
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const LinePoint p = line.At(i, n);
    // A sample off the image fails GetPixel, so the whole line fails.
    if (!PixelInRange(p.x, p.y, low, high)) return false;
  }
  return true;
}

bool CImage::FindOnLine(int x0, int y0, int x1, int y1, COLORREF low, COLORREF high) const {
  // The same search with no position reported.
  return FindOnLineAt(nullptr, nullptr, x0, y0, x1, y1, low, high);
}

bool CImage::FindOnLineAt(int* outX, int* outY, int x0, int y0, int x1, int y1, COLORREF low,
                          COLORREF high) const {
  if (bits == nullptr) return false;
  const LineSampling line(x0, y0, x1, y1);
  const std::int64_t n = line.NaturalSteps();
  // Samples are taken in order from (x0, y0), so the match reported is the first in range along
  // the line.
  for (std::int64_t i = 0; i < n; ++i) {
    const LinePoint p = line.At(i, n);
    if (PixelInRange(p.x, p.y, low, high)) {
      if (outX) *outX = p.x;
      if (outY) *outY = p.y;
      return true;
    }
  }
  return false;
}

bool CImage::ScanLineForColour(int* outX, int* outY, int* outRestX, int* outRestY, int x0, int y0,
                               int x1, int y1, COLORREF low, COLORREF high) const {
  if (bits == nullptr) return false;
  const LineSampling line(x0, y0, x1, y1);
  const std::int64_t n = line.NaturalSteps();
  const bool wantRest = outRestX != nullptr || outRestY != nullptr;
  bool found = false;
  LinePoint match;
  LinePoint last;
  for (std::int64_t i = 0; i < n; ++i) {
    last = line.At(i, n);
    if (PixelInRange(last.x, last.y, low, high)) {
      match = last;
      found = true;
      if (!wantRest) break;
    }
  }
  if (!found) return false;
  if (outX) *outX = match.x;
  if (outY) *outY = match.y;
  // The rest is the offset from the match to the last point sampled, taken in 64 bits and then
  // narrowed to int.
  if (outRestX) *outRestX = static_cast<int>(std::int64_t{last.x} - match.x);
  if (outRestY) *outRestY = static_cast<int>(std::int64_t{last.y} - match.y);
  return true;
}

}  // namespace marrowby
