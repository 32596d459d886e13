#pragma once
// The picture container: a 32 bpp DIB section (bytes B,G,R,A, rows top-down,
// width * 4 bytes apart) whose pixels the renderer also touches by hand.
// An image is either empty (no bitmap, every field zero) or whole; a failed
// Create or decode leaves it empty, never half-built.
#include <cstdint>

#include "platform/base/malloc_block.h"
#include "platform/base/win_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/resources/resources.h"

namespace marrowby {

class IImage {
 public:
  // The format is chosen by the leading bytes only (PNG or JPEG).
  virtual bool LoadFromResource(platform::HMODULE module, int id, const char16_t* type) = 0;
  virtual bool LoadFromFileW(const char16_t* path) = 0;
  virtual bool LoadFromFileA(const char* path) = 0;  // UTF-8 path
  virtual bool LoadFromMemory(const std::uint8_t* data, std::uint32_t size) = 0;
  virtual bool LoadPngFromMemory(const std::uint8_t* data, std::uint32_t size) = 0;
  virtual bool LoadPngFromFileW(const char16_t* path) = 0;
  virtual bool LoadPngFromFileA(const char* path) = 0;
  virtual bool LoadPngFromResource(platform::HMODULE module, int id) = 0;
  virtual bool LoadJpegFromMemory(const std::uint8_t* data, std::uint32_t size) = 0;
  virtual bool LoadJpegFromFileW(const char16_t* path) = 0;
  virtual bool LoadJpegFromFileA(const char* path) = 0;
  virtual bool LoadJpegFromResource(platform::HMODULE module, int id) = 0;
  // sizeInOut: capacity in, bytes written out. A short buffer gets a cut stream.
  virtual bool SaveJpegToMemory(std::uint8_t* buffer, std::uint32_t* sizeInOut, int quality) = 0;
  // Replace the file only once the whole stream is on disk.
  virtual bool SaveJpegToFileW(const char16_t* path, int quality) = 0;
  virtual bool SaveJpegToFileA(const char* path, int quality) = 0;
  virtual bool ReservedOperation(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
  // A halftone-stretched copy of the source at width x height.
  virtual bool CreateFromBitmap(platform::HBITMAP source, int width, int height) = 0;
  // pixels (may be null) holds width * height tightly packed 32 bpp pixels.
  virtual bool Create(int width, int height, int bitsPerPixel, const std::uint8_t* pixels) = 0;
  virtual void Free() = 0;
  virtual void Clear() = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetBitsPerPixel() const = 0;
  virtual std::uint8_t* GetBits() const = 0;
  virtual platform::HBITMAP GetBitmap() const = 0;
  // Colours in and out are COLORREF (0x00BBGGRR).
  virtual bool GetPixel(int x, int y, platform::COLORREF* out) const = 0;
  virtual bool PixelInRange(int x, int y, platform::COLORREF low,
                            platform::COLORREF high) const = 0;
  virtual bool LineInRange(int x0, int y0, int x1, int y1, int steps, platform::COLORREF low,
                           platform::COLORREF high) const = 0;
  virtual bool FindOnLine(int x0, int y0, int x1, int y1, platform::COLORREF low,
                          platform::COLORREF high) const = 0;
  virtual bool FindOnLineAt(int* outX, int* outY, int x0, int y0, int x1, int y1,
                            platform::COLORREF low, platform::COLORREF high) const = 0;
  virtual bool ScanLineForColour(int* outX, int* outY, int* outRestX, int* outRestY, int x0, int y0,
                                 int x1, int y1, platform::COLORREF low,
                                 platform::COLORREF high) const = 0;
  // The caller owns the icon (DestroyIcon).
  virtual platform::HICON CreateIcon(std::uint32_t ignored1, std::uint32_t ignored2) = 0;
  virtual ~IImage() = default;
};

class CImage final : public IImage {
 public:
  CImage() = default;
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;
  ~CImage() override;

  bool LoadFromResource(platform::HMODULE module, int id, const char16_t* type) override;
  bool LoadFromFileW(const char16_t* path) override;
  bool LoadFromFileA(const char* path) override;
  bool LoadFromMemory(const std::uint8_t* data, std::uint32_t size) override;
  bool LoadPngFromMemory(const std::uint8_t* data, std::uint32_t size) override;
  bool LoadPngFromFileW(const char16_t* path) override;
  bool LoadPngFromFileA(const char* path) override;
  bool LoadPngFromResource(platform::HMODULE module, int id) override;
  bool LoadJpegFromMemory(const std::uint8_t* data, std::uint32_t size) override;
  bool LoadJpegFromFileW(const char16_t* path) override;
  bool LoadJpegFromFileA(const char* path) override;
  bool LoadJpegFromResource(platform::HMODULE module, int id) override;
  bool SaveJpegToMemory(std::uint8_t* buffer, std::uint32_t* sizeInOut, int quality) override;
  bool SaveJpegToFileW(const char16_t* path, int quality) override;
  bool SaveJpegToFileA(const char* path, int quality) override;
  bool ReservedOperation(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
  bool CreateFromBitmap(platform::HBITMAP source, int width, int height) override;
  bool Create(int width, int height, int bitsPerPixel, const std::uint8_t* pixels) override;
  void Free() override;
  void Clear() override;
  int GetWidth() const override { return width; }
  int GetHeight() const override { return height; }
  int GetBitsPerPixel() const override { return bitsPerPixel; }
  std::uint8_t* GetBits() const override { return bits; }
  platform::HBITMAP GetBitmap() const override { return bitmap; }
  bool GetPixel(int x, int y, platform::COLORREF* out) const override;
  bool PixelInRange(int x, int y, platform::COLORREF low, platform::COLORREF high) const override;
  bool LineInRange(int x0, int y0, int x1, int y1, int steps, platform::COLORREF low,
                   platform::COLORREF high) const override;
  bool FindOnLine(int x0, int y0, int x1, int y1, platform::COLORREF low,
                  platform::COLORREF high) const override;
  bool FindOnLineAt(int* outX, int* outY, int x0, int y0, int x1, int y1, platform::COLORREF low,
                    platform::COLORREF high) const override;
  bool ScanLineForColour(int* outX, int* outY, int* outRestX, int* outRestY, int x0, int y0, int x1,
                         int y1, platform::COLORREF low, platform::COLORREF high) const override;
  platform::HICON CreateIcon(std::uint32_t ignored1, std::uint32_t ignored2) override;

 private:
  using MemoryLoader = bool (CImage::*)(const std::uint8_t*, std::uint32_t);
  template <class Path>
  bool LoadFile(Path path, MemoryLoader load);

  // The pixels as a JPEG stream; empty when there are none or the encoder
  // fails.
  platform::MallocBlock EncodeToJpeg(int quality) const;
  // Takes over a freshly made DIB section; the old bitmap is deleted.
  void Adopt(platform::HBITMAP newBitmap, std::uint8_t* newBits, int newWidth, int newHeight);

  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::uint8_t* bits = nullptr;  // belongs to bitmap
  platform::HBITMAP bitmap = nullptr;
};

// Null only when memory is exhausted. Delete through the interface.
IImage* CreateImage();

}  // namespace marrowby
