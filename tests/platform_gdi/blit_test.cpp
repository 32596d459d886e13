// BitBlt, StretchBlt and AlphaBlend on tiny surfaces, against per-pixel
// reference models written out in the tests.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/blit.h"
#include "platform/gdi/region.h"
#include "tests/platform_gdi/gdi_fixture.h"

namespace marrowby::platform {
namespace {

using test::Surface;

// Copies a surface row by row into a flat vector, so index y * width + x matches what at(x, y)
// addresses. Tests take it before a call and compare against it afterwards.
std::vector<std::uint32_t> Snapshot(Surface& s) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) out.push_back(s.at(x, y));
  return out;
}

// Extracts the byte at a bit offset of a 0xAARRGGBB word: shift 0 is blue, 8 green, 16 red and 24
// alpha.
int Channel(std::uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

// Largest per-channel difference between a pixel and a grey level with alpha.
int GreyDistance(std::uint32_t pixel, int grey) {
  int worst = 0;
  // Alpha is part of the loop, so a pixel only counts as grey 128 if its alpha is near 128 too.
  // For example, 0x80807F81 is at distance 1 from 128.
  for (int shift : {0, 8, 16, 24}) worst = std::max(worst, std::abs(Channel(pixel, shift) - grey));
  return worst;
}

// Each case gives a destination rectangle and a source origin. The reference model below decides
// every target pixel on its own, so clipping to the destination rectangle and to both bitmaps is
// checked without reusing the implementation's arithmetic.
TEST(BitBlt, CopiesAllFourBytesAndClipsToBothBitmaps) {
  struct Case {
    const char* name;
    int x, y, w, h, sx, sy;
  };
  // The last three cases use INT_MIN and INT_MAX so that x + w and the mapped source coordinates
  // overflow int. The call must still succeed and write only the pixels that have a source behind
  // them.
  const Case cases[] = {
      {"whole", 0, 0, 10, 10, 0, 0},
      {"inner block", 2, 3, 4, 5, 5, 1},
      {"destination off the top left", -3, -2, 6, 6, 0, 0},
      {"destination past the bottom right", 7, 8, 6, 6, 0, 0},
      {"source off the top left", 1, 1, 6, 6, -3, -4},
      {"source past the bottom right", 0, 0, 8, 8, 5, 6},
      {"source entirely outside", 0, 0, 4, 4, 10, 0},
      {"destination entirely outside", 10, 0, 4, 4, 0, 0},
      {"extreme coordinates", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {"extreme size at origin", 0, 0, INT_MAX, INT_MAX, 0, 0},
      {"negative source far away", 0, 0, INT_MAX, 5, INT_MIN, 0},
  };
  Surface source(10, 10);
  source.Pattern();
  const auto check = [&](const Case& c) {
    // A fresh target is made for each case. Its fill has four different bytes, so a stray write
    // shows even if it only changes alpha.
    Surface target(10, 10, 0x01020304);
    ASSERT_TRUE(BitBlt(target.dc(), c.x, c.y, c.w, c.h, source.dc(), c.sx, c.sy, SRCCOPY)) << c.name;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        // Reference: inside the destination rectangle with a source pixel behind it.
        const long long u = static_cast<long long>(x) - c.x + c.sx;
        const long long v = static_cast<long long>(y) - c.y + c.sy;
        const bool inRect = x >= static_cast<long long>(c.x) && x < static_cast<long long>(c.x) + c.w &&
                            y >= static_cast<long long>(c.y) && y < static_cast<long long>(c.y) + c.h;
        // A pixel is written only when it is inside the destination rectangle and its mapped
        // source pixel is inside the 10x10 source. The loop range already keeps it inside the
        // target.
        const bool fed = inRect && u >= 0 && u < 10 && v >= 0 && v < 10;
        const std::uint32_t expected = fed ? source.at(int(u), int(v)) : 0x01020304u;
        ASSERT_EQ(target.at(x, y), expected) << c.name << " at " << x << "," << y;
      }
    }
  };
  for (const Case& c : cases) check(c);
}

TEST(BitBlt, SameDcOverlapCopiesAsIfThroughATemporary) {
  struct Case {
    const char* name;
    int dx, dy;
  };
  // The shifts cover writing ahead of and behind the read position on both axes, plus a zero
  // shift. A plain forward copy would overwrite unread source pixels in one of these directions.
  const Case cases[] = {{"down right", 2, 1}, {"up left", -1, -3}, {"right", 3, 0}, {"in place", 0, 0}};
  const auto check = [&](const Case& c) {
    Surface s(10, 10);
    s.Pattern();
    // The snapshot taken before the call is the reference. Every written pixel must equal the
    // original block, as if the source had first been copied out.
    const std::vector<std::uint32_t> before = Snapshot(s);
    ASSERT_TRUE(BitBlt(s.dc(), 2 + c.dx, 2 + c.dy, 6, 6, s.dc(), 2, 2, SRCCOPY)) << c.name;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const int u = x - c.dx, v = y - c.dy;
        // The 6x6 block at (2, 2) moves by (dx, dy). With these shifts it stays inside the 10x10
        // surface, so u and v always index before[] within range.
        const bool written = x >= 2 + c.dx && x < 8 + c.dx && y >= 2 + c.dy && y < 8 + c.dy;
        const std::uint32_t expected = written ? before[v * 10 + u] : before[y * 10 + x];
        ASSERT_EQ(s.at(x, y), expected) << c.name << " at " << x << "," << y;
      }
    }
  };
  for (const Case& c : cases) check(c);
}

TEST(BitBlt, BadInputChangesNothing) {
  Surface source(4, 4);
  source.Pattern();
  Surface target(4, 4, 0x11223344);
  const std::vector<std::uint32_t> before = Snapshot(target);
  // A DC that is created and deleted at once supplies a stale handle.
  HDC freed = CreateCompatibleDC(nullptr);
  DeleteDC(freed);
  // The screen DC is refused as a source. As a destination, the call succeeds and writes nothing.
  HDC screen = GetDC(nullptr);

  struct Case {
    const char* name;
    HDC dst, src;
    int w, h;
    DWORD rop;
    BOOL result;
  };
  // Zero width or zero height is an empty copy that reports success. Negative sizes, null or stale
  // handles, and any raster op other than SRCCOPY report failure. In every case the target must
  // stay exactly as it was.
  const Case cases[] = {
      {"raster op other than SRCCOPY", target.dc(), source.dc(), 4, 4, 0x00EE0086, 0},
      {"null source", target.dc(), nullptr, 4, 4, SRCCOPY, 0},
      {"null destination", nullptr, source.dc(), 4, 4, SRCCOPY, 0},
      {"freed source", target.dc(), freed, 4, 4, SRCCOPY, 0},
      {"negative width", target.dc(), source.dc(), -4, 4, SRCCOPY, 0},
      {"negative height", target.dc(), source.dc(), 4, -4, SRCCOPY, 0},
      {"zero width", target.dc(), source.dc(), 0, 4, SRCCOPY, 1},
      {"zero height", target.dc(), source.dc(), 4, 0, SRCCOPY, 1},
      {"from the screen", target.dc(), screen, 4, 4, SRCCOPY, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BitBlt(c.dst, 0, 0, c.w, c.h, c.src, 0, 0, c.rop), c.result) << c.name;
    // The target is compared after each case, so a refused call that still writes is caught at the
    // case that did it.
    EXPECT_EQ(Snapshot(target), before) << c.name;
  }
  EXPECT_TRUE(BitBlt(screen, 0, 0, 4, 4, source.dc(), 0, 0, SRCCOPY)) << "onto the screen: a no-op";
  ReleaseDC(nullptr, screen);
}

TEST(BitBlt, HonoursAThreeRectangleClip) {
  Surface source(10, 10);
  source.Pattern();
  Surface target(10, 10);
  // An L of two rectangles plus a separate square.
  HRGN a = CreateRectRgn(1, 1, 4, 8);
  HRGN b = CreateRectRgn(4, 5, 9, 8);
  HRGN c = CreateRectRgn(6, 1, 8, 3);
  // The first selection of one rectangle reports SIMPLEREGION. Each OR after it leaves a
  // non-rectangular union, which reports COMPLEXREGION.
  EXPECT_EQ(SelectClipRgn(target.dc(), a), SIMPLEREGION);
  EXPECT_EQ(ExtSelectClipRgn(target.dc(), b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(ExtSelectClipRgn(target.dc(), c, RGN_OR), COMPLEXREGION);
  ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 10, 10, source.dc(), 0, 0, SRCCOPY));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // The three rectangles are tested directly with half-open bounds, matching CreateRectRgn's
      // exclusive right and bottom edges. The target starts at zero, so every pixel outside them
      // must still read 0.
      const bool inside = (x >= 1 && x < 4 && y >= 1 && y < 8) || (x >= 4 && x < 9 && y >= 5 && y < 8) ||
                          (x >= 6 && x < 8 && y >= 1 && y < 3);
      EXPECT_EQ(target.at(x, y), inside ? source.at(x, y) : 0u) << x << "," << y;
    }
  }
  for (HRGN r : {a, b, c}) DeleteObject(r);
}

TEST(StretchBlt, NearestNeighbourByDefault) {
  Surface source(2, 2);
  source.at(0, 0) = 0x10000001;
  source.at(1, 0) = 0x20000002;
  source.at(0, 1) = 0x30000003;
  source.at(1, 1) = 0x40000004;
  Surface target(4, 6);
  // The mode is checked first, so the nearest-neighbour result below is what an untouched DC
  // produces.
  ASSERT_EQ(GetStretchBltMode(target.dc()), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 4, 6, source.dc(), 0, 0, 2, 2, SRCCOPY));
  // Scaling 2 to 4 across and 2 to 6 down turns each source pixel into a 2x3 block, so destination
  // (x, y) reads source (x / 2, y / 3). For example, (3, 5) reads (1, 1).
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.at(x, y), source.at(x / 2, y / 3)) << x << "," << y;

  // Shrinking picks source pixels, never mixes them.
  Surface small(1, 1);
  ASSERT_TRUE(StretchBlt(small.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 2, 2, SRCCOPY));
  // Any one of the four source pixels is accepted. Only a value that mixes them fails.
  EXPECT_TRUE(small.at(0, 0) == 0x10000001u || small.at(0, 0) == 0x20000002u ||
              small.at(0, 0) == 0x30000003u || small.at(0, 0) == 0x40000004u)
      << std::hex << small.at(0, 0);
}

TEST(StretchBlt, HalftoneShrinkAveragesAllFourChannels) {
  // A one-pixel checkerboard of opaque white and transparent black.
  struct Case {
    const char* name;
    int sourceSize, targetSize;
    int grey;  // the exact mean under a destination pixel, rounded
  };
  // 9x9 holds 40 white pixels of 81: mean 125.9.
  const Case cases[] = {
      {"halve", 8, 4, 128}, {"quarter", 16, 4, 128}, {"odd ratio", 15, 4, 127}, {"to one", 9, 1, 126}};
  const auto check = [&](const Case& c) {
    Surface source(c.sourceSize, c.sourceSize);
    for (int y = 0; y < c.sourceSize; ++y)
      for (int x = 0; x < c.sourceSize; ++x) source.at(x, y) = (x + y) % 2 ? 0xFFFFFFFF : 0;
    Surface target(c.targetSize, c.targetSize);
    SetStretchBltMode(target.dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, c.targetSize, c.targetSize, source.dc(), 0, 0, c.sourceSize,
                           c.sourceSize, SRCCOPY));
    for (int y = 0; y < c.targetSize; ++y)
      for (int x = 0; x < c.targetSize; ++x)
        EXPECT_LE(GreyDistance(target.at(x, y), c.grey), 2)
            << c.name << " at " << x << "," << y << ": " << std::hex << target.at(x, y);
  };
  for (const Case& c : cases) check(c);
}

TEST(StretchBlt, HalftoneEnlargeIsSmooth) {
  Surface source(2, 1);
  source.at(0, 0) = 0x00000000;
  source.at(1, 0) = 0xFFFFFFFF;
  Surface target(8, 2);
  SetStretchBltMode(target.dc(), HALFTONE);
  // The source row is stretched from 2 to 8 across and from 1 to 2 down, so both target rows come
  // from the same source row.
  ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 8, 2, source.dc(), 0, 0, 2, 1, SRCCOPY));
  // A ramp: flat at the ends (samples clamp to the edge), rising between,
  // with values that nearest neighbour would never make.
  int previous = -1;
  int between = 0;
  for (int x = 0; x < 8; ++x) {
    const std::uint32_t p = target.at(x, 0);
    // Because both rows sample the single source row, they must match exactly.
    EXPECT_EQ(p, target.at(x, 1));
    EXPECT_EQ(GreyDistance(p, Channel(p, 0)), 0) << "all four channels alike";
    EXPECT_GE(Channel(p, 0), previous) << x;
    previous = Channel(p, 0);
    // Counting values well away from both ends shows interpolation took place, since nearest
    // neighbour yields only 0 and 255.
    if (Channel(p, 0) > 20 && Channel(p, 0) < 235) ++between;
  }
  EXPECT_EQ(Channel(target.at(0, 0), 0), 0);
  EXPECT_EQ(Channel(target.at(7, 0), 0), 255);
  EXPECT_GE(between, 2);
}

TEST(StretchBlt, SamplesOnlyInsideTheSourceRectangle) {
  // Left half black, right half white: stretching the left half must not
  // pick up any white along its edge (nine-grid pieces rely on this).
  Surface source(8, 8, 0xFF000000);
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) source.at(x, y) = 0xFFFFFFFF;
  // Both modes are checked. HALFTONE is the one that reads neighbouring pixels and so could pull
  // white across the x = 4 edge.
  for (int mode : {HALFTONE, COLORONCOLOR}) {
    const auto check = [&](int size) {
      SCOPED_TRACE(::testing::Message() << "size " << size);
      Surface target(size, size, 0x12345678);
      SetStretchBltMode(target.dc(), mode);
      // The source rectangle is the black left half, 4x8. Target sizes 2, 3 and 12 cover
      // shrinking, a non-integer ratio and enlarging.
      ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, size, size, source.dc(), 0, 0, 4, 8, SRCCOPY));
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          EXPECT_EQ(target.at(x, y), 0xFF000000u) << "mode " << mode << " size " << size << " at " << x;
    };
    for (int size : {2, 3, 12}) check(size);
  }
}

TEST(StretchBlt, SourcePartlyOutsideFeedsOnlyThePixelsItCovers) {
  Surface source(4, 4, 0xFFABCDEF);
  const auto check = [&](int mode) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    Surface target(12, 8, 0x01010101);
    SetStretchBltMode(target.dc(), mode);
    // Source (-4, 0, 8, 4) doubled onto (0, 0, 16, 8): only x >= 8 has source.
    ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 16, 8, source.dc(), -4, 0, 8, 4, SRCCOPY));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x)
        EXPECT_EQ(target.at(x, y), x >= 8 ? 0xFFABCDEFu : 0x01010101u) << "mode " << mode << " at " << x;
    // Scaled down from far outside: nothing fed, nothing written.
    Surface untouched(4, 4, 0x01010101);
    SetStretchBltMode(untouched.dc(), mode);
    ASSERT_TRUE(StretchBlt(untouched.dc(), 0, 0, 4, 4, source.dc(), -100000, -100000, 50000, 50000, SRCCOPY));
    EXPECT_EQ(untouched.at(0, 0), 0x01010101u);
  };
  for (int mode : {HALFTONE, COLORONCOLOR}) check(mode);
}

TEST(StretchBlt, RefusesMirroringAndOtherRasterOps) {
  Surface source(4, 4);
  source.Pattern();
  Surface target(4, 4, 0x55555555);
  struct Case {
    const char* name;
    int w, h, sw, sh;
    DWORD rop;
  };
  // A negative width or height in either rectangle means mirroring, which is refused, as is any
  // raster op other than SRCCOPY. The target's corner must keep its fill after each refusal.
  const Case cases[] = {
      {"mirrored destination", -4, 4, 4, 4, SRCCOPY},
      {"mirrored source", 4, 4, 4, -4, SRCCOPY},
      {"both mirrored", -4, -4, -4, -4, SRCCOPY},
      {"another raster op", 4, 4, 2, 2, 0x00330008},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(StretchBlt(target.dc(), 0, 0, c.w, c.h, source.dc(), 0, 0, c.sw, c.sh, c.rop)) << c.name;
    EXPECT_EQ(target.at(0, 0), 0x55555555u) << c.name;
  }
  // A zero-width source counts as empty: the call succeeds and writes nothing.
  EXPECT_TRUE(StretchBlt(target.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 0, 4, SRCCOPY)) << "empty source";
  EXPECT_EQ(target.at(0, 0), 0x55555555u);
}

TEST(StretchBlt, SameDcOverlapReadsTheOriginalPixels) {
  Surface s(8, 8);
  s.Pattern();
  const std::vector<std::uint32_t> before = Snapshot(s);
  // Double the top-left 4x4 block over the whole surface, reading itself.
  ASSERT_TRUE(StretchBlt(s.dc(), 0, 0, 8, 8, s.dc(), 0, 0, 4, 4, SRCCOPY));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.at(x, y), before[(y / 2) * 8 + x / 2]) << x << "," << y;
}

// GDI's arithmetic, written out independently of pixman.
std::uint32_t ReferenceBlend(std::uint32_t s, std::uint32_t d, int sca, bool premultiplied) {
  std::uint32_t out = 0;
  const int sa = Channel(s, 24);
  // With AC_SRC_ALPHA, the effective source alpha is sa scaled by the constant alpha, with
  // rounding. For example, sa 64 and sca 128 give (8192 + 127) / 255 = 32. At sca 255 the scaling
  // is skipped, so the result is exact.
  const int a = premultiplied ? (sca == 255 ? sa : (sa * sca + 127) / 255) : 0;
  for (int shift : {0, 8, 16, 24}) {
    const int sc = Channel(s, shift), dc = Channel(d, shift);
    int value;
    if (premultiplied) {
      const int scaled = sca == 255 ? sc : (sc * sca + 127) / 255;
      // Each premultiplied channel, alpha included, is the scaled source plus the destination
      // weighted by 255 - a. The sum is clamped at 255 for a source whose colour exceeds its
      // alpha.
      value = std::min(255, scaled + (dc * (255 - a) + 127) / 255);
    } else {
      // Without AC_SRC_ALPHA the per-pixel alpha is ignored. The constant alpha then interpolates
      // every channel, including the alpha byte.
      value = (sc * sca + dc * (255 - sca) + 127) / 255;
    }
    out |= std::uint32_t(value) << shift;
  }
  return out;
}

TEST(AlphaBlend, MatchesTheCheckValues) {
  struct Case {
    const char* name;
    BYTE format;
    std::uint32_t expected;
  };
  // These follow ReferenceBlend at sca 128. Premultiplied: blue is 4 + (128 * 223 + 127) / 255 = 4
  // + 112 = 0x74, and alpha is 32 + 112 = 0x90. Constant alpha only: blue is (8 * 128 + 128 * 127
  // + 127) / 255 = 68 = 0x44.
  const Case cases[] = {{"premultiplied source", AC_SRC_ALPHA, 0x90807874},
                        {"constant alpha only", 0, 0x60504844}};
  const auto check = [&](const Case& c) {
    Surface source(1, 1, 0x40201008);
    Surface target(1, 1, 0x80808080);
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = 128;
    blend.AlphaFormat = c.format;
    ASSERT_TRUE(AlphaBlend(target.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 1, 1, blend)) << c.name;
    EXPECT_EQ(target.at(0, 0), c.expected) << c.name << ": " << std::hex << target.at(0, 0);
  };
  for (const Case& c : cases) check(c);
}

TEST(AlphaBlend, RoundsLikeGdiAcrossASweep) {
  // Premultiplied sources (colour <= alpha) against varied destinations.
  std::vector<std::uint32_t> sources, targets;
  // Seven alphas times three colour levels times four destinations give 84 pixels. All of them are
  // blended in one call on a single row.
  for (int sa : {0, 1, 64, 128, 200, 254, 255})
    for (int part : {0, 1, 2})
      for (std::uint32_t d : {0x00000000u, 0x37A0FF10u, 0x80808080u, 0xFFFFFFFFu}) {
        // part 0, 1 or 2 sets the colour to none, half or all of the alpha. The channels c, 3c/4
        // and c/3 never exceed sa, so each source is validly premultiplied.
        const std::uint32_t c = std::uint32_t(sa * part / 2);
        sources.push_back((std::uint32_t(sa) << 24) | (c << 16) | ((c * 3 / 4) << 8) | (c / 3));
        targets.push_back(d);
      }
  const int n = int(sources.size());
  // The same pixels are also run without AC_SRC_ALPHA, where their alpha bytes play no part.
  for (bool premultiplied : {true, false}) {
    const auto check = [&](int sca) {
      SCOPED_TRACE(::testing::Message() << "sca " << sca);
      Surface source(n, 1), target(n, 1);
      for (int i = 0; i < n; ++i) {
        source.at(i, 0) = sources[i];
        target.at(i, 0) = targets[i];
      }
      BLENDFUNCTION blend;
      blend.SourceConstantAlpha = BYTE(sca);
      blend.AlphaFormat = premultiplied ? AC_SRC_ALPHA : 0;
      ASSERT_TRUE(AlphaBlend(target.dc(), 0, 0, n, 1, source.dc(), 0, 0, n, 1, blend));
      for (int i = 0; i < n; ++i) {
        const std::uint32_t expected = ReferenceBlend(sources[i], targets[i], sca, premultiplied);
        EXPECT_EQ(target.at(i, 0), expected)
            << std::hex << "s " << sources[i] << " d " << targets[i] << std::dec << " sca " << sca
            << (premultiplied ? " AC_SRC_ALPHA" : "");
      }
    };
    // The constant alphas include 0 and 255, which is ReferenceBlend's exact shortcut, plus values
    // on either side of the halfway point.
    for (int sca : {0, 1, 127, 128, 254, 255}) check(sca);
  }
}

TEST(AlphaBlend, StretchesNearestAndHonoursTheClip) {
  Surface source(2, 1);
  source.at(0, 0) = 0xFF0000FF;
  source.at(1, 0) = 0xFF00FF00;
  const auto check = [&](BYTE format) {
    SCOPED_TRACE(::testing::Message() << "format " << int(format));
    Surface target(4, 2, 0xFF000000);
    SetStretchBltMode(target.dc(), HALFTONE);  // ignored by AlphaBlend
    // The clip admits only the first three pixels of the top row.
    HRGN clip = CreateRectRgn(0, 0, 3, 1);
    SelectClipRgn(target.dc(), clip);
    BLENDFUNCTION blend;
    blend.AlphaFormat = format;
    ASSERT_TRUE(AlphaBlend(target.dc(), 0, 0, 4, 2, source.dc(), 0, 0, 2, 1, blend));
    // Nearest-neighbour doubling maps x to x / 2, so columns 0 and 1 take blue and column 2 takes
    // green. Column 3 and the whole bottom row are outside the clip and keep the black fill.
    const std::uint32_t expected[2][4] = {{0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFF000000},
                                          {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(target.at(x, y), expected[y][x]) << int(format) << " at " << x << "," << y;
    DeleteObject(clip);
  };
  for (BYTE format : {AC_SRC_ALPHA, BYTE(0)}) check(format);
}

TEST(AlphaBlend, RefusesWhatGdiRefuses) {
  Surface source(4, 4, 0xFF102030);
  Surface target(8, 8, 0x44444444);
  BLENDFUNCTION good;
  good.AlphaFormat = AC_SRC_ALPHA;
  // Each bad blend is a copy of good with one field changed, so every refusal can be traced to
  // that field.
  BLENDFUNCTION badOp = good, badFlags = good, badFormat = good;
  badOp.BlendOp = 1;
  badFlags.BlendFlags = 1;
  badFormat.AlphaFormat = 2;
  struct Case {
    const char* name;
    HDC dst;
    int x, y, w, h;
    HDC src;
    int sx, sy, sw, sh;
    BLENDFUNCTION blend;
  };
  // Unlike StretchBlt, AlphaBlend refuses a source rectangle that reaches past the source bitmap
  // by even one pixel. It also refuses overlapping rectangles on one bitmap.
  const Case cases[] = {
      {"source off the left", target.dc(), 0, 0, 4, 4, source.dc(), -1, 0, 4, 4, good},
      {"source past the bottom", target.dc(), 0, 0, 4, 4, source.dc(), 0, 1, 4, 4, good},
      {"source huge", target.dc(), 0, 0, 4, 4, source.dc(), 0, 0, INT_MAX, 4, good},
      {"negative width", target.dc(), 4, 0, -4, 4, source.dc(), 0, 0, 4, 4, good},
      {"negative source height", target.dc(), 0, 0, 4, 4, source.dc(), 0, 4, 4, -4, good},
      {"blend op", target.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 4, 4, badOp},
      {"blend flags", target.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 4, 4, badFlags},
      {"alpha format", target.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 4, 4, badFormat},
      {"overlap on one bitmap", target.dc(), 1, 1, 4, 4, target.dc(), 0, 0, 4, 4, good},
      {"null source", target.dc(), 0, 0, 4, 4, nullptr, 0, 0, 4, 4, good},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(AlphaBlend(c.dst, c.x, c.y, c.w, c.h, c.src, c.sx, c.sy, c.sw, c.sh, c.blend)) << c.name;
    // Pixel (1, 1) lies inside every destination rectangle tried above, so any write by a refused
    // call would change it.
    EXPECT_EQ(target.at(1, 1), 0x44444444u) << c.name;
  }
  // Disjoint rectangles of one bitmap are fine; so is a destination partly off it.
  EXPECT_TRUE(AlphaBlend(target.dc(), 4, 4, 4, 4, target.dc(), 0, 0, 4, 4, good));
  // The destination spans x 6 to 9 and y -2 to 1 on an 8x8 target, so only columns 6 and 7 of rows
  // 0 and 1 are written. (7, 1) takes source (1, 3), while (5, 1) lies left of the rectangle.
  EXPECT_TRUE(AlphaBlend(target.dc(), 6, -2, 4, 4, source.dc(), 0, 0, 4, 4, good));
  EXPECT_EQ(target.at(7, 1), 0xFF102030u);
  EXPECT_EQ(target.at(5, 1), 0x44444444u);
}

}  // namespace
}  // namespace marrowby::platform

namespace marrowby::platform {
namespace {

// Random rectangles, many off the bitmaps or extreme: no call may touch
// memory outside the bitmaps (the asan preset watches) or a pixel outside
// the destination rectangle and the clip.
TEST(Blits, RandomRectanglesStayInsideTheDestinationAndClip) {
  // A fixed seed replays the same 3000 calls on every run, so the round number in a failure
  // message reproduces it.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    // This is a linear congruential step with 32-bit unsigned wraparound. Shifting right by eight
    // drops its least random low bits.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const int extremes[] = {INT_MIN, INT_MIN / 2, -70000, 70000, INT_MAX / 2, INT_MAX};
  const auto coordinate = [&] {
    const std::uint32_t pick = next() % 16;
    // Two picks in sixteen take an extreme value. The rest fall in -10..19, around the 9x6 target
    // and the 7x5 source.
    return pick < 2 ? extremes[next() % 6] : int(next() % 30) - 10;
  };
  const auto extent = [&] {
    const std::uint32_t pick = next() % 16;
    // Extents lean small, in -2..21, so zero and negative sizes come up often.
    return pick < 2 ? extremes[next() % 6] : int(next() % 24) - 2;
  };
  Surface source(7, 5);
  source.Pattern();
  Surface target(9, 6);
  // The clip leaves a one-pixel border on every side of the 9x6 target, so writes that ignore the
  // clip are caught.
  const RECT clip{1, 1, 8, 5};
  HRGN region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
  ASSERT_EQ(SelectClipRgn(target.dc(), region), SIMPLEREGION);
  // The region handle is deleted right away, yet every later round checks against the clip. The
  // test therefore relies on the DC keeping the clip itself.
  DeleteObject(region);
  for (int round = 0; round < 3000; ++round) {
    target.Fill(0xDEADBEEF);
    const int x = coordinate(), y = coordinate(), w = extent(), h = extent();
    const int sx = coordinate(), sy = coordinate(), sw = extent(), sh = extent();
    const int kind = int(next() % 4);
    // One round in eight reads from the target itself, which exercises same-DC overlap for each
    // kind of call.
    HDC src = next() % 8 == 0 ? target.dc() : source.dc();
    // The stretch mode and blend are drawn in every round, even when the call ignores them, so the
    // random sequence advances the same way whatever kind is chosen.
    SetStretchBltMode(target.dc(), next() % 2 ? HALFTONE : COLORONCOLOR);
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = BYTE(next());
    blend.AlphaFormat = next() % 2 ? AC_SRC_ALPHA : 0;
    // StretchBlt takes kinds 1 and 2, so it gets twice the share of either other call. Return
    // values are ignored, because only where pixels land is checked.
    switch (kind) {
      case 0: BitBlt(target.dc(), x, y, w, h, src, sx, sy, SRCCOPY); break;
      case 1:
      case 2: StretchBlt(target.dc(), x, y, w, h, src, sx, sy, sw, sh, SRCCOPY); break;
      default: AlphaBlend(target.dc(), x, y, w, h, src, sx, sy, sw, sh, blend); break;
    }
    for (int py = 0; py < 6; ++py) {
      for (int px = 0; px < 9; ++px) {
        // Only pixels inside both the destination rectangle and the clip may change. Bounds are
        // compared in long long so that x + w cannot overflow for extreme values.
        const bool inRect = w > 0 && h > 0 && px >= static_cast<long long>(x) &&
                            px < static_cast<long long>(x) + w && py >= static_cast<long long>(y) &&
                            py < static_cast<long long>(y) + h;
        const bool inClip = px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
        if (!(inRect && inClip)) {
          ASSERT_EQ(target.at(px, py), 0xDEADBEEFu)
              << "round " << round << " kind " << kind << " at " << px << "," << py << " dst " << x << ","
              << y << " " << w << "x" << h << " src " << sx << "," << sy << " " << sw << "x" << sh;
        }
      }
    }
  }
}

}  // namespace
}  // namespace marrowby::platform
