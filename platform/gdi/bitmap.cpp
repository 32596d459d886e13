/*
 * Allocates zeroed 32 bpp pixel blocks, wraps them in bitmap objects and registers them as handles
 * for the exported creation calls. PixelMemory picks calloc or a page mapping by size and records
 * which, so Release frees with the matching call. MakeBitmap bounds the size before allocating,
 * and the exported functions check their arguments before handing off to it.
 */
#include "platform/gdi/bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "platform/base/page_memory.h"
#include "platform/gdi/bitmap_object.h"
#include "platform/gdi/device_context_object.h"

namespace marrowby::platform {
namespace gdi {
namespace {

// 2 MiB: blocks this size or larger ask for large pages; smaller mapped blocks are populated at
// once.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPopulated = 64 * 1024;  // see PixelMemory

}  // namespace

PixelMemory::PixelMemory(std::size_t bytes) {
  if (bytes < kPopulated) {
    data_ = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    return;
  }
  const PageBlock block =
      AllocatePages(bytes, bytes < kHugePage ? PageUse::TouchNow : PageUse::Large);
  // On failure data_ stays null, so the object tests false and MakeBitmap returns null.
  if (block.base == nullptr) return;
  data_ = static_cast<std::uint8_t*>(block.base);
  // A nonzero mapped_ is what tells Release to call FreePages instead of free.
  mapped_ = block.size;
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void PixelMemory::Release() {
  if (data_ == nullptr) return;
  if (mapped_ != 0) {
    FreePages({data_, mapped_});
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  mapped_ = 0;
}


std::unique_ptr<BitmapObject> MakeBitmap(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // Computed in 64 bits: 46341 x 46341 x 4 overflows 32 bits but is caught here as above 1 GiB.
  const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
  if (bytes > kMaxBitmapBytes) return nullptr;
  auto bitmap = std::unique_ptr<BitmapObject>(new (std::nothrow) BitmapObject);
  if (!bitmap) return nullptr;
  // Zeroed, as GDI's section memory is: nobody reads bytes nobody wrote.
  bitmap->pixels = PixelMemory(static_cast<std::size_t>(bytes));
  if (!bitmap->pixels) return nullptr;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->stride = width * 4;
  return bitmap;
}

HBITMAP StockBitmap() {
  static const HBITMAP stock = static_cast<HBITMAP>(RegisterStockObject(MakeBitmap(1, 1)));
  return stock;
}

}  // namespace gdi

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD /*offset*/) {
  if (bits) *bits = nullptr;
  if (!info || section) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
      header.biBitCount != 32 || header.biCompression != BI_RGB || usage != DIB_RGB_COLORS) {
    return nullptr;
  }
  // Both signs are stored top-down; negating INT32_MIN would overflow.
  if (header.biHeight == INT32_MIN) return nullptr;
  // Both -100 and 100 give 100 rows, stored top-down either way.
  const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  auto bitmap = gdi::MakeBitmap(header.biWidth, height);
  if (!bitmap) return nullptr;
  // Taken before the move, which leaves bitmap empty.
  std::uint8_t* pixels = bitmap->Bits();
  const auto handle = static_cast<HBITMAP>(gdi::RegisterObject(std::move(bitmap)));
  // *bits is set only once a handle exists, so a failed registration leaves it null as cleared at
  // the start.
  if (handle && bits) *bits = pixels;
  return handle;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!gdi::Lookup<gdi::DeviceContextObject>(dc)) return nullptr;
  return static_cast<HBITMAP>(gdi::RegisterObject(gdi::MakeBitmap(width, height)));
}

}  // namespace marrowby::platform
