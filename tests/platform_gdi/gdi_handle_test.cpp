/*
 * Checks that UniqueRegion deletes each region it owns exactly once, whether its owner is
 * move-assigned, move-constructed, reset or goes out of scope, by watching the live GDI object
 * count.
 */
#include "platform/gdi/gdi_handle.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/gdi/region.h"

namespace marrowby::platform {
namespace {

TEST(GdiHandleTest, EachObjectIsDeletedOnceWhateverItsOwnerGoesThrough) {
  const std::size_t before = GdiLiveObjectCount();
  {
    UniqueRegion a(CreateRectRgn(0, 0, 1, 1));
    UniqueRegion b(CreateRectRgn(0, 0, 2, 2));
    ASSERT_EQ(GdiLiveObjectCount(), before + 2);
    const HRGN first = a.get();
    b = std::move(a);  // b's own region goes now, a's moves over
    EXPECT_EQ(GdiLiveObjectCount(), before + 1);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), first);
    UniqueRegion c(std::move(b));
    EXPECT_EQ(c.get(), first);
    // reset deletes the region it held and takes the new one, so the count stays at before + 1.
    c.reset(CreateRectRgn(0, 0, 3, 3));
    EXPECT_EQ(GdiLiveObjectCount(), before + 1);
  }
  // Leaving the scope deletes c's region. The moved-from a and b hold nothing, so the count
  // returns to its start.
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

}  // namespace
}  // namespace marrowby::platform
