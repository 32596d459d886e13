// Bitmaps, device contexts, selection and the object table.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmap_object.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/device_context_object.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/region.h"
#include "tests/platform_gdi/gdi_fixture.h"

namespace marrowby::platform {
namespace {

using test::MakeDib;

TEST(Bitmap, DibSectionIsTopDownZeroedAndDescribedByGetObject) {
  const std::size_t before = GdiLiveObjectCount();
  std::uint32_t* bits = nullptr;
  // MakeDib passes a negative height, which asks for top-down rows.
  HBITMAP bitmap = MakeDib(10, 7, &bits);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bits, nullptr);
  // 70 words are the 10 x 7 pixels, and all of them must be zero on creation.
  for (int i = 0; i < 70; ++i) EXPECT_EQ(bits[i], 0u) << i;

  // A null buffer asks only for the size of the record.
  EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), int(sizeof(BITMAP)));
  BITMAP record;
  ASSERT_EQ(GetObjectW(bitmap, sizeof record, &record), int(sizeof record));
  EXPECT_EQ(record.bmWidth, 10);
  EXPECT_EQ(record.bmHeight, 7);
  // 40 bytes per row is 10 pixels times 4 bytes; 32-bit rows need no padding.
  EXPECT_EQ(record.bmWidthBytes, 40);
  EXPECT_EQ(record.bmPlanes, 1);
  EXPECT_EQ(record.bmBitsPixel, 32);
  EXPECT_EQ(record.bmBits, bits);
  // A buffer one byte short is refused outright, not partly filled.
  EXPECT_EQ(GetObjectW(bitmap, sizeof record - 1, &record), 0);

  // The first word in memory is the top-left pixel: a 1-pixel copy of (0, 0)
  // from it lands where the word says.
  bits[0] = 0x80112233;
  {
    test::Surface target(2, 2);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, bitmap);
    EXPECT_TRUE(BitBlt(target.dc(), 1, 1, 1, 1, source, 0, 0, SRCCOPY));
    EXPECT_EQ(target.at(1, 1), 0x80112233u);
    SelectObject(source, old);
    DeleteDC(source);
  }

  EXPECT_TRUE(DeleteObject(bitmap));
  // After deletion the handle is stale: GetObjectW finds nothing, and a second DeleteObject fails.
  EXPECT_EQ(GetObjectW(bitmap, sizeof record, &record), 0) << "freed handle";
  EXPECT_FALSE(DeleteObject(bitmap)) << "deleted twice";
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

TEST(Bitmap, RefusesHeadersAndSizesItCannotHold) {
  struct Case {
    const char* name;
    LONG width, height;
    WORD bitCount = 32;
    DWORD compression = BI_RGB;
    WORD planes = 1;
    DWORD headerSize = sizeof(BITMAPINFOHEADER);
    UINT usage = DIB_RGB_COLORS;
  };
  // Fields a case leaves out take the defaults in Case, so each row changes one thing from a valid
  // 32 bpp header. "over 1 GiB" is 32768 x 8193 x 4 = 1,073,872,896 bytes, just above 2^30.
  const Case cases[] = {
      {"zero width", 0, -4},
      {"zero height", 4, 0},
      {"negative width", -4, -4},
      {"height INT32_MIN", 4, INT32_MIN},
      {"over 1 GiB", 32768, -8193},
      {"both huge (overflows 32 bits)", INT32_MAX, -INT32_MAX},
      {"24 bpp", 4, -4, 24},
      {"8 bpp", 4, -4, 8},
      {"bitfields", 4, -4, 32, 3},
      {"two planes", 4, -4, 32, BI_RGB, 2},
      {"short header", 4, -4, 32, BI_RGB, 1, 12},
      {"palette usage", 4, -4, 32, BI_RGB, 1, sizeof(BITMAPINFOHEADER), 1},
  };
  const std::size_t before = GdiLiveObjectCount();
  for (const Case& c : cases) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = c.headerSize;
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = c.height;
    info.bmiHeader.biPlanes = c.planes;
    info.bmiHeader.biBitCount = c.bitCount;
    info.bmiHeader.biCompression = c.compression;
    // bits starts non-null, so the check below shows that a refusal writes null back.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, c.usage, &bits, nullptr, 0), nullptr) << c.name;
    EXPECT_EQ(bits, nullptr) << c.name;
  }
  // A null BITMAPINFO is refused as well, and the count check shows no refusal left an object
  // behind.
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GdiLiveObjectCount(), before);

  // A positive height is accepted and stored top-down.
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 32;
  HBITMAP bottomUp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  ASSERT_NE(bottomUp, nullptr);
  BITMAP record;
  ASSERT_TRUE(GetObjectW(bottomUp, sizeof record, &record));
  // The stored height is reported as a positive 2, not as a signed bottom-up value.
  EXPECT_EQ(record.bmHeight, 2);
  EXPECT_TRUE(DeleteObject(bottomUp));
}

TEST(Bitmap, CompatibleBitmapNeedsALiveDcAndAPositiveSize) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
  ASSERT_NE(bitmap, nullptr);
  BITMAP record;
  ASSERT_TRUE(GetObjectW(bitmap, sizeof record, &record));
  EXPECT_EQ(record.bmWidth, 5);
  EXPECT_EQ(record.bmBitsPixel, 32);
  EXPECT_TRUE(DeleteObject(bitmap));
  // Zero or negative sizes and a null DC are each refused.
  EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 3), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(screen, 3, -1), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 3, 3), nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  // Once released, the screen DC handle is stale and cannot create bitmaps.
  EXPECT_EQ(CreateCompatibleBitmap(screen, 3, 3), nullptr) << "released DC";
}

TEST(DeviceContext, NewMemoryDcHoldsTheStockBitmapAndDefaults) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetTextColor(dc), 0x000000u);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);

  HBITMAP bitmap = MakeDib(4, 4);
  // A new memory DC holds a 1x1 stock bitmap, which the first SelectObject returns.
  HGDIOBJ stock = SelectObject(dc, bitmap);
  ASSERT_NE(stock, nullptr);
  BITMAP record;
  ASSERT_TRUE(GetObjectW(stock, sizeof record, &record));
  EXPECT_EQ(record.bmWidth, 1);
  EXPECT_EQ(record.bmHeight, 1);
  // DeleteObject reports success on a stock object but leaves it usable, as the GetObjectW below
  // shows.
  EXPECT_TRUE(DeleteObject(stock)) << "stock objects ignore deletion";
  // Selecting the stock bitmap again returns the DIB and frees it from the DC, so the DeleteObject
  // at the end succeeds.
  EXPECT_EQ(SelectObject(dc, stock), bitmap);
  EXPECT_TRUE(GetObjectW(stock, sizeof record, &record)) << "stock bitmap survives";

  // The stock bitmap may sit in several DCs at once.
  HDC other = CreateCompatibleDC(dc);
  ASSERT_NE(other, nullptr);
  // other already holds the stock bitmap, so that is what comes back, while dc still holds it too.
  EXPECT_EQ(SelectObject(other, stock), stock);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(DeviceContext, ABitmapSitsInOneDcAndCannotBeDeletedThere) {
  const std::size_t before = GdiLiveObjectCount();
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = MakeDib(3, 3);
  HGDIOBJ stock = SelectObject(first, bitmap);
  ASSERT_NE(stock, nullptr);
  // Selecting a bitmap into its own DC again returns that same bitmap. A second DC cannot take it,
  // and it cannot be deleted while selected.
  EXPECT_EQ(SelectObject(first, bitmap), bitmap) << "reselecting returns itself";
  EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "already in another DC";
  EXPECT_FALSE(DeleteObject(bitmap)) << "selected";

  // Freed by selecting something else, or by deleting the DC.
  SelectObject(first, stock);
  EXPECT_NE(SelectObject(second, bitmap), nullptr);
  // The bitmap is still selected, now in second, so deletion is still refused.
  EXPECT_FALSE(DeleteObject(bitmap));
  // Deleting second releases its bitmap, so the DeleteObject that follows succeeds.
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(first));
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

TEST(DeviceContext, StaleAndMistypedHandlesAreRefused) {
  HDC dc = CreateCompatibleDC(nullptr);
  HRGN region = CreateRectRgn(0, 0, 1, 1);
  HBITMAP bitmap = MakeDib(2, 2);
  ASSERT_TRUE(DeleteDC(dc));

  // Every call on the deleted DC fails with its own error value: FALSE, null, CLR_INVALID or 0.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  EXPECT_EQ(SetTextColor(dc, 0x123456), CLR_INVALID);
  EXPECT_EQ(GetTextColor(dc), CLR_INVALID);
  EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
  EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), 0);
  EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
  EXPECT_FALSE(ReleaseDC(nullptr, dc));

  HDC live = CreateCompatibleDC(nullptr);
  // SelectObject refuses a region, a DC handle and null alike.
  EXPECT_EQ(SelectObject(live, region), nullptr) << "regions go through SelectClipRgn";
  EXPECT_EQ(SelectObject(live, live), nullptr);
  EXPECT_EQ(SelectObject(live, nullptr), nullptr);
  // Handles are checked by kind: DeleteObject refuses a DC, DeleteDC refuses a bitmap, and an
  // unknown number is refused.
  EXPECT_FALSE(DeleteObject(live)) << "a DC is not deleted by DeleteObject";
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(bitmap)));
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x1234)));
  // A region is not a bitmap, so asking for a BITMAP record returns 0.
  EXPECT_EQ(GetObjectW(region, sizeof(BITMAP), nullptr), 0);
  EXPECT_TRUE(DeleteDC(live));
  EXPECT_TRUE(DeleteObject(region));
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(DeviceContext, StateSettersReturnThePreviousValueAndRejectUnknownModes) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The defaults are black text, a white 0xFFFFFF background, OPAQUE and BLACKONWHITE. Each setter
  // returns the value it replaces.
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), 0u);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), 0xFFFFFFu);
  EXPECT_EQ(GetBkColor(dc), RGB(4, 5, 6));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // An unknown mode returns 0 and leaves the state unchanged, as the GetBkMode below shows.
  EXPECT_EQ(SetBkMode(dc, 3), 0);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
  // 0 and 5 are not stretch modes. Both are refused, and HALFTONE stays in place.
  EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
  EXPECT_EQ(SetStretchBltMode(dc, 5), 0);
  EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
  EXPECT_TRUE(DeleteDC(dc));
}

// Fonts belong to the text layer; here only the selection protocol matters,
// so a bare table entry of kind Font stands in for one.
struct FakeFont final : gdi::GdiObject {
  static constexpr gdi::ObjectKind kKind = gdi::ObjectKind::Font;
  // The constructor tags the table entry as kind Font, so the object table records it as a font.
  FakeFont() : GdiObject(kKind) {}
};

TEST(DeviceContext, FontSelectionRoundTripsThroughTheStockFont) {
  const std::size_t before = GdiLiveObjectCount();
  HDC dc = CreateCompatibleDC(nullptr);
  // RegisterObject takes ownership of the object and returns its handle. The later DeleteObject
  // removes it, which brings the live count back to its start.
  auto font = static_cast<HFONT>(gdi::RegisterObject(std::make_unique<FakeFont>()));
  // The DC's internal record is read directly to see which font it currently holds.
  const auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);

  HGDIOBJ previous = SelectObject(dc, font);
  EXPECT_EQ(previous, GetStockObject(DEFAULT_GUI_FONT)) << "no font chosen yet";
  EXPECT_EQ(context->font, font);
  EXPECT_FALSE(DeleteObject(font)) << "selected";
  EXPECT_EQ(SelectObject(dc, previous), font);
  // Selecting the stock font back stores null in the DC, not the stock handle.
  EXPECT_EQ(context->font, nullptr) << "the stock font means the default font";
  // SYSTEM_FONT yields the same stock handle, and index 0 yields null.
  EXPECT_EQ(GetStockObject(SYSTEM_FONT), previous);
  EXPECT_EQ(GetStockObject(0), nullptr);
  EXPECT_TRUE(DeleteObject(previous)) << "stock: ignored";

  EXPECT_TRUE(DeleteObject(font));
  // Once deleted, the font handle is stale and cannot be selected.
  EXPECT_EQ(SelectObject(dc, font), nullptr) << "freed font";
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

TEST(DeviceContext, ScreenDcTakesNoBitmapAndIsReleasedNotDeleted) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  // Only the null window has a DC here.
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x10)), nullptr) << "there are no windows";
  HBITMAP bitmap = MakeDib(2, 2);
  // The screen DC takes no bitmap and is not destroyed by DeleteDC.
  EXPECT_EQ(SelectObject(screen, bitmap), nullptr);
  EXPECT_FALSE(DeleteDC(screen));
  HDC memory = CreateCompatibleDC(screen);
  ASSERT_NE(memory, nullptr);
  // ReleaseDC returns 1 only when it releases a screen DC. A memory DC gives 0, and so does
  // releasing the screen DC a second time.
  EXPECT_EQ(ReleaseDC(nullptr, memory), 0) << "not a screen DC";
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(Icon, CopiesItsBitmapsSoTheCallerMayDeleteThem) {
  const std::size_t before = GdiLiveObjectCount();
  HDC screen = GetDC(nullptr);
  HBITMAP mask = CreateCompatibleBitmap(screen, 4, 4);
  std::uint32_t* bits = nullptr;
  HBITMAP color = MakeDib(4, 4, &bits);
  ICONINFO info;
  info.hbmMask = mask;
  info.hbmColor = color;
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  // Both source bitmaps can be deleted while the icon is alive because the icon holds copies.
  EXPECT_TRUE(DeleteObject(mask));
  EXPECT_TRUE(DeleteObject(color));
  // DeleteObject refuses an icon. DestroyIcon succeeds once and fails on the stale handle.
  EXPECT_FALSE(DeleteObject(icon)) << "icons go through DestroyIcon";
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));

  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
  info.hbmMask = nullptr;
  EXPECT_EQ(CreateIconIndirect(&info), nullptr) << "mask required";
  info.hbmMask = mask;
  // The mask and colour handles were deleted above, so creation from them fails.
  EXPECT_EQ(CreateIconIndirect(&info), nullptr) << "freed bitmaps";
  ReleaseDC(nullptr, screen);
  // The count returning to its start shows that DestroyIcon freed the icon's copied bitmaps as
  // well.
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

}  // namespace
}  // namespace marrowby::platform
