// Regions and clip combination, observed through what a blit may touch.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "platform/gdi/blit.h"
#include "platform/gdi/device_context_object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/region_object.h"
#include "tests/platform_gdi/gdi_fixture.h"

namespace marrowby::platform {
namespace {

using test::Surface;

// Half-open like a RECT: Has accepts left and top but not right and bottom, so {0, 0, 6, 6} covers
// pixels 0 to 5 on each axis.
struct Box {
  int left, top, right, bottom;
  bool Has(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Paints the whole 10x10 surface through its clip and reports which pixels
// took the paint.
void ExpectDrawable(Surface& target, const std::function<bool(int, int)>& inside, const char* name) {
  // The target is filled with 0 first, so any pixel that the white blit reaches becomes non-zero
  // and any pixel it cannot reach stays 0.
  Surface white(10, 10, 0xFFFFFFFF);
  target.Fill(0);
  ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 10, 10, white.dc(), 0, 0, SRCCOPY)) << name;
  // Starts inverted, with left 10 greater than right 0, so the first inside pixel sets every edge
  // through min and max.
  RECT expectedBox{10, 10, 0, 0};
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(target.at(x, y) != 0, inside(x, y)) << name << " at " << x << "," << y;
      if (inside(x, y)) {
        expectedBox.left = std::min<LONG>(expectedBox.left, x);
        expectedBox.top = std::min<LONG>(expectedBox.top, y);
        // Right and bottom take x + 1 and y + 1 because those edges are exclusive: a lone inside
        // pixel at (3, 4) gives {3, 4, 4, 5}.
        expectedBox.right = std::max<LONG>(expectedBox.right, x + 1);
        expectedBox.bottom = std::max<LONG>(expectedBox.bottom, y + 1);
      }
    }
  }
  // When no pixel was inside, the box is still inverted, and an empty clip is expected to report
  // an all-zero box.
  if (expectedBox.left > expectedBox.right) expectedBox = RECT{};
  RECT box;
  EXPECT_NE(GetClipBox(target.dc(), &box), RGN_ERROR) << name;
  EXPECT_EQ(box.left, expectedBox.left) << name;
  EXPECT_EQ(box.top, expectedBox.top) << name;
  EXPECT_EQ(box.right, expectedBox.right) << name;
  EXPECT_EQ(box.bottom, expectedBox.bottom) << name;
  const auto* context = gdi::Lookup<gdi::DeviceContextObject>(target.dc());
  // When the DC holds a clip region, its internal consistency is checked as well as its visible
  // effect.
  if (context->clip) {
    EXPECT_TRUE(context->clip->SelfCheck()) << name;
  }
}

TEST(Clip, CombinesWithTheCurrentClipOrTheWholeSurface) {
  const Box first{0, 0, 6, 6};
  const Box second{3, 3, 9, 9};
  const Box offSurface{20, 20, 30, 30};
  struct Case {
    const char* name;
    bool startClipped;  // with first selected, else no clip
    int mode;
    Box operand;
    int kind;
    std::function<bool(int, int)> inside;
  };
  // Without a starting clip the operand is combined with the whole 10x10 surface, so OR covers
  // everything and XOR and DIFF leave the surface minus second; with first selected, AND of
  // {0,0,6,6} and {3,3,9,9} gives the single square {3,3,6,6}, and a COPY wider than the surface
  // keeps only rows 2 and 3.
  const Case cases[] = {
      {"none AND", false, RGN_AND, second, SIMPLEREGION, [&](int x, int y) { return second.Has(x, y); }},
      {"none OR", false, RGN_OR, second, SIMPLEREGION, [](int, int) { return true; }},
      {"none XOR", false, RGN_XOR, second, COMPLEXREGION, [&](int x, int y) { return !second.Has(x, y); }},
      {"none DIFF", false, RGN_DIFF, second, COMPLEXREGION, [&](int x, int y) { return !second.Has(x, y); }},
      {"none AND off surface", false, RGN_AND, offSurface, NULLREGION, [](int, int) { return false; }},
      {"none COPY off surface", false, RGN_COPY, offSurface, NULLREGION, [](int, int) { return false; }},
      {"AND", true, RGN_AND, second, SIMPLEREGION,
       [&](int x, int y) { return first.Has(x, y) && second.Has(x, y); }},
      {"OR", true, RGN_OR, second, COMPLEXREGION, [&](int x, int y) { return first.Has(x, y) || second.Has(x, y); }},
      {"XOR", true, RGN_XOR, second, COMPLEXREGION,
       [&](int x, int y) { return first.Has(x, y) != second.Has(x, y); }},
      {"DIFF", true, RGN_DIFF, second, COMPLEXREGION,
       [&](int x, int y) { return first.Has(x, y) && !second.Has(x, y); }},
      {"COPY", true, RGN_COPY, second, SIMPLEREGION, [&](int x, int y) { return second.Has(x, y); }},
      {"COPY larger than the surface", true, RGN_COPY, Box{-5, 2, 50, 4}, SIMPLEREGION,
       [](int, int y) { return y >= 2 && y < 4; }},
      {"COPY empty", true, RGN_COPY, Box{4, 4, 4, 9}, NULLREGION, [](int, int) { return false; }},
      {"DIFF of itself", true, RGN_DIFF, first, NULLREGION, [](int, int) { return false; }},
  };
  const auto check = [&](const Case& c) {
    Surface target(10, 10);
    if (c.startClipped) {
      HRGN start = CreateRectRgn(first.left, first.top, first.right, first.bottom);
      // The single rectangle first reports SIMPLEREGION; deleting its handle right after must not
      // disturb the clip.
      ASSERT_EQ(SelectClipRgn(target.dc(), start), SIMPLEREGION) << c.name;
      DeleteObject(start);
    }
    HRGN operand = CreateRectRgn(c.operand.left, c.operand.top, c.operand.right, c.operand.bottom);
    // The kind describes the resulting clip, not the operand: first OR second is COMPLEXREGION
    // although both are single rectangles.
    EXPECT_EQ(ExtSelectClipRgn(target.dc(), operand, c.mode), c.kind) << c.name;
    DeleteObject(operand);  // the DC keeps its own copy
    ExpectDrawable(target, c.inside, c.name);
  };
  for (const Case& c : cases) check(c);
}

TEST(Clip, NullRegionRemovesClippingOnlyWithCopy) {
  Surface target(10, 10);
  HRGN region = CreateRectRgn(2, 2, 4, 4);
  ASSERT_EQ(SelectClipRgn(target.dc(), region), SIMPLEREGION);
  const auto inRegion = [](int x, int y) { return x >= 2 && x < 4 && y >= 2 && y < 4; };
  for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
    // A null region is accepted only by RGN_COPY; every other mode returns RGN_ERROR and must
    // leave the 2..3 square clip in place.
    EXPECT_EQ(ExtSelectClipRgn(target.dc(), nullptr, mode), RGN_ERROR) << mode;
  }
  ExpectDrawable(target, inRegion, "after refused null operations");

  // Bad operands leave the clip as it was, too.
  HRGN freed = CreateRectRgn(0, 0, 10, 10);
  DeleteObject(freed);
  HBITMAP notARegion = test::MakeDib(1, 1);
  // A deleted handle, a bitmap passed as a region, modes 0 and 6 outside RGN_AND to RGN_COPY, and
  // a null DC are each refused.
  EXPECT_EQ(ExtSelectClipRgn(target.dc(), freed, RGN_OR), RGN_ERROR);
  EXPECT_EQ(ExtSelectClipRgn(target.dc(), reinterpret_cast<HRGN>(notARegion), RGN_COPY), RGN_ERROR);
  EXPECT_EQ(ExtSelectClipRgn(target.dc(), region, 0), RGN_ERROR);
  EXPECT_EQ(ExtSelectClipRgn(target.dc(), region, 6), RGN_ERROR);
  EXPECT_EQ(ExtSelectClipRgn(nullptr, region, RGN_COPY), RGN_ERROR);
  ExpectDrawable(target, inRegion, "after refused operands");

  // COPY with null removes the clip, and the kind then describes the whole surface, a single
  // rectangle.
  EXPECT_EQ(ExtSelectClipRgn(target.dc(), nullptr, RGN_COPY), SIMPLEREGION);
  ExpectDrawable(target, [](int, int) { return true; }, "clip removed");
  DeleteObject(region);
  DeleteObject(notARegion);
}

TEST(Clip, StaysInDeviceCoordinatesWhenTheBitmapChanges) {
  // A DC without a clip region reports the extent of its selected bitmap as its clip box.
  HDC dc = CreateCompatibleDC(nullptr);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 1) << "the stock 1x1 bitmap";
  HRGN region = CreateRectRgn(2, 3, 8, 20);
  EXPECT_EQ(SelectClipRgn(dc, region), NULLREGION) << "nothing of it on a 1x1 surface";
  HBITMAP bitmap = test::MakeDib(6, 6);
  HGDIOBJ stock = SelectObject(dc, bitmap);
  // The clip stays as the device-coordinate region {2,3,8,20} and is measured against each
  // selected bitmap: on 6x6 it becomes {2,3,6,6} and is no longer empty.
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.top, 3);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(box.bottom, 6);
  // A null output pointer is an error, not a query of the kind.
  EXPECT_EQ(GetClipBox(dc, nullptr), RGN_ERROR);
  SelectObject(dc, stock);
  DeleteDC(dc);
  // After DeleteDC the handle no longer resolves, so the call fails.
  EXPECT_EQ(GetClipBox(dc, &box), RGN_ERROR);
  DeleteObject(bitmap);
  DeleteObject(region);
}

TEST(Region, RectanglesAreOrderedAndEmptyOnesHaveAZeroBox) {
  struct Case {
    const char* name;
    int left, top, right, bottom;
    int kind;
    RECT box;
  };
  // Inverted corners are put in order; a zero-width or zero-height rectangle reports NULLREGION
  // with an all-zero box; the int extremes are kept exactly.
  const Case cases[] = {
      {"plain", 1, 2, 5, 7, SIMPLEREGION, {1, 2, 5, 7}},
      {"inverted", 5, 7, 1, 2, SIMPLEREGION, {1, 2, 5, 7}},
      {"zero width", 3, 0, 3, 9, NULLREGION, {0, 0, 0, 0}},
      {"zero height", -4, 6, 9, 6, NULLREGION, {0, 0, 0, 0}},
      {"extreme", INT_MIN, INT_MIN, INT_MAX, INT_MAX, SIMPLEREGION, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
  };
  const auto check = [&](const Case& c) {
    HRGN region = CreateRectRgn(c.left, c.top, c.right, c.bottom);
    ASSERT_NE(region, nullptr) << c.name;
    // Filled with -1 so that a call which leaves the box untouched cannot pass the all-zero cases.
    RECT box{-1, -1, -1, -1};
    EXPECT_EQ(GetRgnBox(region, &box), c.kind) << c.name;
    EXPECT_EQ(box.left, c.box.left) << c.name;
    EXPECT_EQ(box.top, c.box.top) << c.name;
    EXPECT_EQ(box.right, c.box.right) << c.name;
    EXPECT_EQ(box.bottom, c.box.bottom) << c.name;
    EXPECT_TRUE(gdi::Lookup<gdi::RegionObject>(region)->region.SelfCheck()) << c.name;
    // Null output is refused here too, as it is by GetClipBox.
    EXPECT_EQ(GetRgnBox(region, nullptr), RGN_ERROR) << c.name;
    EXPECT_TRUE(DeleteObject(region)) << c.name;
    // A freed region handle no longer resolves, so the box query fails.
    EXPECT_EQ(GetRgnBox(region, &box), RGN_ERROR) << c.name << " freed";
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace marrowby::platform
