// Clip rectangles: combination modes, one level of restore, reset. What a
// clip lets through is seen by copying an opaque white bitmap over a black
// 10 x 10 surface.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/gdi/gdi_types.h"
#include "surface.h"

namespace marrowby {
namespace {

using platform::RECT;
using test::FilledImage;
using test::Surface;

// Both colours are opaque, so Painted can look for an exact kWhite word; a copy that blended or
// changed the alpha byte would count as not painted.
constexpr std::uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// Half-open test, as the expected clips treat RECT: left and top are inside, right and bottom are
// not, so {0, 0, 6, 6} covers x and y from 0 to 5.
bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class Clip : public ::testing::Test {
 protected:
  // Paints white through the current clip and returns which pixels took it;
  // the surface is black again afterwards.
  std::function<bool(int, int)> Painted() {
    // An opaque copy over the whole surface, so only the clip decides which pixels turn white.
    surface_.render->DrawBitmap({0, 0, 10, 10}, white_->GetBitmap(), false, 255);
    // The snapshot is held by a shared pointer so the returned lambda still owns it after this
    // call returns and the surface has been blackened again.
    auto painted = std::make_shared<test::Words>(surface_.Pixels());
    for (int y = 0; y < 10; ++y) {
      // Blackening the surface afterwards lets ExpectPainted be called several times in one test
      // without earlier white showing through.
      for (int x = 0; x < 10; ++x) surface_.At(x, y) = kBlack;
    }
    return [painted](int x, int y) { return (*painted)[y * 10 + x] == kWhite; };
  }

  void ExpectPainted(const std::function<bool(int, int)>& expected, const char* what) {
    const auto painted = Painted();
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(painted(x, y), expected(x, y)) << what << " at " << x << "," << y;
      }
    }
  }

  Surface surface_{10, 10, kBlack};
  std::unique_ptr<IImage> white_ = FilledImage(10, 10, kWhite);
};

TEST_F(Clip, EachModeCombinesWithThePreviousRectangle) {
  // a and b share only the square x, y from 4 to 5, while far lies wholly outside a, so AND with
  // far leaves nothing.
  const RECT a{0, 0, 6, 6}, b{4, 4, 10, 10}, far{8, 0, 10, 2};
  struct Case {
    const char* name;
    RECT second;
    int mode;
    // The value SetClipRect must return: true when the combined clip still holds at least one
    // pixel.
    bool notEmpty;
    std::function<bool(int, int)> expected;
  };
  // Worked case: a AND b lets through the 2 x 2 square at (4..5, 4..5); a DIFF b is a less that
  // square, 36 - 4 = 32 pixels; a DIFF a is empty and must report false.
  const Case cases[] = {
      {"AND", b, platform::RGN_AND, true,
       [&](int x, int y) { return Inside(a, x, y) && Inside(b, x, y); }},
      {"OR", b, platform::RGN_OR, true,
       [&](int x, int y) { return Inside(a, x, y) || Inside(b, x, y); }},
      {"XOR", b, platform::RGN_XOR, true,
       [&](int x, int y) { return Inside(a, x, y) != Inside(b, x, y); }},
      {"DIFF", b, platform::RGN_DIFF, true,
       [&](int x, int y) { return Inside(a, x, y) && !Inside(b, x, y); }},
      {"COPY", b, platform::RGN_COPY, true, [&](int x, int y) { return Inside(b, x, y); }},
      {"AND of disjoint", far, platform::RGN_AND, false, [](int, int) { return false; }},
      {"DIFF of itself", a, platform::RGN_DIFF, false, [](int, int) { return false; }},
  };
  const auto check = [&](const Case& c) {
    // Resetting first keeps one case's clip from leaking into the next, because cases run in
    // sequence on the same fixture.
    surface_.render->ResetClip();
    ASSERT_TRUE(surface_.render->SetClipRect(a, platform::RGN_COPY));
    EXPECT_EQ(surface_.render->SetClipRect(c.second, c.mode), c.notEmpty) << c.name;
    ExpectPainted(c.expected, c.name);
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Clip, RestoreGoesBackOneRectangleOnly) {
  const RECT a{1, 1, 5, 5}, b{3, 3, 9, 9};
  // After COPY a and OR b the clip is a ∪ b; the expectations below show each restore stepping
  // back only once.
  ASSERT_TRUE(surface_.render->SetClipRect(a, platform::RGN_COPY));
  ASSERT_TRUE(surface_.render->SetClipRect(b, platform::RGN_OR));
  surface_.render->RestoreClip();
  ExpectPainted([&](int x, int y) { return Inside(a, x, y); }, "first restore");
  surface_.render->RestoreClip();
  // A second restore leaves no clip at all, and a third, with nothing saved, still changes
  // nothing.
  ExpectPainted([](int, int) { return true; }, "second restore");
  surface_.render->RestoreClip();
  ExpectPainted([](int, int) { return true; }, "nothing left to restore");
}

TEST_F(Clip, AnEmptyRectangleReportsFalseAndRestoreBringsBackThePrevious) {
  const RECT a{2, 2, 7, 7};
  ASSERT_TRUE(surface_.render->SetClipRect(a, platform::RGN_COPY));
  // A zero-width rectangle gives an empty clip, so the call reports false and the next paint
  // changes no pixel.
  EXPECT_FALSE(surface_.render->SetClipRect({5, 5, 5, 5}, platform::RGN_COPY));
  ExpectPainted([](int, int) { return false; }, "empty clip");
  surface_.render->RestoreClip();
  ExpectPainted([&](int x, int y) { return Inside(a, x, y); }, "restored");

  // Inverted corners are put in order; off-surface rectangles clip all.
  EXPECT_TRUE(surface_.render->SetClipRect({7, 7, 2, 2}, platform::RGN_COPY));
  ExpectPainted([&](int x, int y) { return Inside(a, x, y); }, "inverted");
  // The return value is not checked here; only the painting is, and no pixel of the 10 x 10
  // surface lies under {20, 20, 30, 30}.
  surface_.render->SetClipRect({20, 20, 30, 30}, platform::RGN_COPY);
  ExpectPainted([](int, int) { return false; }, "off the surface");
}

TEST_F(Clip, ResetRemovesAllClipping) {
  surface_.render->SetClipRect({0, 0, 2, 2}, platform::RGN_COPY);
  surface_.render->SetClipRect({1, 1, 3, 3}, platform::RGN_AND);
  surface_.render->ResetClip();
  ExpectPainted([](int, int) { return true; }, "after reset");
  // RestoreClip right after ResetClip must not bring back either rectangle.
  surface_.render->RestoreClip();  // both regions went with the reset
  ExpectPainted([](int, int) { return true; }, "restore after reset");
}

TEST_F(Clip, ClipOutlivesRebinding) {
  surface_.render->SetClipRect({0, 0, 3, 10}, platform::RGN_COPY);
  // Unbinding and binding the same image again must keep the clip set before.
  surface_.render->BindImage(nullptr);
  surface_.render->BindImage(surface_.image.get());
  ExpectPainted([](int x, int) { return x < 3; }, "rebound");
}

}  // namespace
}  // namespace marrowby
