/*
 * Exercises PicturesMatch and MatchesGolden on a 20 by 10 picture built in memory: tolerance
 * bounds, the failure message and its output files, crops, writing a missing golden, and
 * premultiplied comparison. Each test edits a fresh Fixture with Set or Add and compares it with
 * an untouched Fixture, or with a golden written into the suite's scratch folder. The suite points
 * MARROWBY_TEST_OUTPUT at that folder before its tests run and unsets it afterwards, so mismatch
 * files land where the tests can look for them. MARROWBY_UPDATE_GOLDEN is set only around the
 * single call that should write a golden.
 */
#include "tests/support/picture_compare.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace marrowby::test {
namespace {

// A small picture of our own: a dark ground with a light bar, like a row of text.
struct Fixture {
  static constexpr int kWidth = 20;
  static constexpr int kHeight = 10;
  // Four bytes per pixel and no padding, matching the stride of kWidth * 4 = 80 bytes that view()
  // reports.
  std::vector<std::uint8_t> bgra = std::vector<std::uint8_t>(kWidth * kHeight * 4);

  Fixture() {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) Set(x, y, 0xFF202020);
    // The bar covers x 4..11 and y 3..5, which is 8 by 3 = 24 of the 200 pixels.
    for (int y = 3; y < 6; ++y)
      for (int x = 4; x < 12; ++x) Set(x, y, 0xFFF0F0F0);
  }
  // The ARGB word is stored low byte first, so 0xFF202020 becomes the bytes 20 20 20 FF: blue at
  // index 0 and alpha at index 3, as PictureView expects.
  void Set(int x, int y, std::uint32_t argb) {
    std::uint8_t* p = &bgra[(std::size_t(y) * kWidth + x) * 4];
    for (int c = 0; c < 4; ++c) p[c] = std::uint8_t(argb >> (8 * c));
  }
  // The byte wraps modulo 256 instead of clamping, so a delta of -5 on alpha 0xFF gives 0xFA, a
  // difference of exactly 5.
  void Add(int x, int y, int channel, int delta) {
    std::uint8_t& v = bgra[(std::size_t(y) * kWidth + x) * 4 + channel];
    v = std::uint8_t(v + delta);
  }
  PictureView view() const { return {bgra.data(), kWidth, kHeight, kWidth * 4}; }
};

// The output folder is a scratch folder for the whole suite.
class PictureCompare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<test::ScratchFolder>("pics");
    ::setenv("MARROWBY_TEST_OUTPUT", folder_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    ::unsetenv("MARROWBY_TEST_OUTPUT");
    // The folder and every picture the suite wrote into it are removed here.
    folder_.reset();
  }
  static std::unique_ptr<test::ScratchFolder> folder_;
};
std::unique_ptr<test::ScratchFolder> PictureCompare::folder_;

// One row of the bounds table, applied to a copy of the fixture and compared with the untouched
// one.
struct Case {
  const char* name;
  Tolerance tolerance;
  // Channel changes: (x, y, channel, delta).
  std::vector<std::array<int, 4>> changes;
  bool matches;
};

TEST_F(PictureCompare, WorstDifferenceAndShareAreBoundsInclusive) {
  const Fixture expected;
  // 200 pixels: one pixel is 0.5%.
  const Case cases[] = {
      {"identical, no tolerance", {}, {}, true},
      {"one channel off by one, none allowed", {}, {{0, 0, 1, 1}}, false},
      {"alpha counts like colour", {.worst = 4}, {{0, 0, 3, -5}}, false},
      {"worst equal to the limit", {.worst = 5, .share = 0.005}, {{2, 2, 2, 5}}, true},
      {"worst one past the limit", {.worst = 5, .share = 1.0}, {{2, 2, 2, 6}}, false},
      {"within noise, any share", {.worst = 3, .noise = 3}, {{0, 0, 0, 3}, {1, 0, 0, 3}}, true},
      {"two pixels over noise, 1% allowed",
       {.worst = 50, .share = 0.01, .noise = 2},
       {{0, 0, 0, 40}, {1, 1, 1, 40}},
       true},
      {"three pixels over noise, 1% allowed",
       {.worst = 50, .share = 0.01, .noise = 2},
       {{0, 0, 0, 40}, {1, 1, 1, 40}, {2, 2, 2, 40}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture actual;
    for (const auto& [x, y, channel, delta] : c.changes) actual.Add(x, y, channel, delta);
    EXPECT_EQ(bool(PicturesMatch(actual.view(), expected.view(), "bounds", c.tolerance)),
              c.matches);
  }
}

// Moving the bar right by one pixel darkens column 4 and lights column 12 on rows 3..5, so 6
// pixels differ. Each differs by 0xF0 - 0x20 = 208 in every colour channel, and the first is at
// (4, 3). The share is 6 of 200, which is 3%.
TEST_F(PictureCompare, ARowMovedByAPixelFailsWithTheFiguresAndFiles) {
  const Fixture expected;
  Fixture shifted;
  for (int y = 3; y < 6; ++y) {
    shifted.Set(4, y, 0xFF202020);
    shifted.Set(12, y, 0xFFF0F0F0);
  }
  const ::testing::AssertionResult result =
      PicturesMatch(shifted.view(), expected.view(), "moved/row",
                    {.worst = 96, .share = 0.005, .noise = 8});
  // This is an ASSERT, because the checks below read the message of a failed result.
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("moved/row: worst difference 208 at (4, 3) (allowed 96)"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("6 of 200 pixels differ by more than 8, 3% (allowed 0.5%)"),
            std::string::npos)
      << message;
  const auto actualPath = folder_->path() / "moved/row.actual.png";
  const auto diffPath = folder_->path() / "moved/row.diff.png";
  EXPECT_NE(message.find(actualPath.string()), std::string::npos) << message;
  EXPECT_NE(message.find(diffPath.string()), std::string::npos) << message;
  // The actual picture written is the picture itself.
  EXPECT_TRUE(MatchesGolden(shifted.view(), actualPath.string(), {}));
  EXPECT_TRUE(std::filesystem::exists(diffPath));
}

// A crop of 20 by 9 against the whole 20 by 10 picture fails even with the widest tolerance,
// because the sizes differ.
TEST_F(PictureCompare, SizesAndCropsMustAgree) {
  const Fixture fixture;
  const PictureView whole = fixture.view();
  EXPECT_FALSE(PicturesMatch(whole.Crop({0, 0, 20, 9}), whole, "size", {.worst = 255, .share = 1}));
  // A crop is the part it names, wherever it lies.
  Fixture bar;
  EXPECT_TRUE(PicturesMatch(whole.Crop({4, 3, 12, 6}), bar.view().Crop({4, 3, 12, 6}), "crop", {}));
  // Shifting the crop one pixel left brings in dark column 3 and drops light column 11, so with
  // zero tolerance it no longer matches.
  EXPECT_FALSE(PicturesMatch(whole.Crop({3, 3, 11, 6}), bar.view().Crop({4, 3, 12, 6}), "crop", {}));
  // Outside the picture or empty: nothing to compare, never a match.
  for (const platform::RECT& outside :
       {platform::RECT{15, 0, 21, 5}, platform::RECT{-1, 0, 5, 5}, platform::RECT{5, 5, 5, 9}}) {
    // The first rectangle runs past the right edge at 20, the second starts at -1, and the third
    // has zero width.
    const PictureView crop = whole.Crop(outside);
    EXPECT_EQ(crop.width, 0);
    EXPECT_FALSE(PicturesMatch(crop, crop, "outside", {.worst = 255, .share = 1}));
  }
}

TEST_F(PictureCompare, AMissingGoldenFailsUntilUpdatingWritesIt) {
  const Fixture fixture;
  const std::string golden = (folder_->path() / "new-golden.png").string();
  const ::testing::AssertionResult missing = MatchesGolden(fixture.view(), golden, {});
  ASSERT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("MARROWBY_UPDATE_GOLDEN=1"), std::string::npos);

  ::setenv("MARROWBY_UPDATE_GOLDEN", "1", 1);
  Fixture changed;
  // Blue goes up by one, so the golden written from `changed` can be told apart from `fixture`
  // with zero tolerance.
  changed.Add(0, 0, 0, 1);
  const bool wrote = MatchesGolden(changed.view(), golden, {});
  ::unsetenv("MARROWBY_UPDATE_GOLDEN");
  ASSERT_TRUE(wrote);
  EXPECT_TRUE(MatchesGolden(changed.view(), golden, {}));
  // `fixture` is one blue step away from the golden that was just written, so this fails, showing
  // the golden now holds `changed`.
  EXPECT_FALSE(MatchesGolden(fixture.view(), golden, {}));
}

// Goldens are compared premultiplied: colour under zero alpha is not seen.
TEST_F(PictureCompare, GoldensCompareWhatWouldShow) {
  Fixture clear;
  for (int y = 0; y < Fixture::kHeight; ++y)
    for (int x = 0; x < Fixture::kWidth; ++x) clear.Set(x, y, 0x00000000);
  const std::string golden = (folder_->path() / "clear.png").string();
  ::setenv("MARROWBY_UPDATE_GOLDEN", "1", 1);
  const bool wrote = MatchesGolden(clear.view(), golden, {});
  ::unsetenv("MARROWBY_UPDATE_GOLDEN");
  ASSERT_TRUE(wrote);
  // The copy keeps `clear`, from which the golden was written, untouched.
  Fixture hidden = clear;
  // White at zero alpha premultiplies to all zeros, the same as the golden.
  hidden.Set(3, 3, 0x00FFFFFF);
  EXPECT_TRUE(MatchesGolden(hidden.view(), golden, {}));
  // With alpha 1 the pixel has nonzero alpha and premultiplied colour, so it differs from the
  // all-zero golden under zero tolerance.
  hidden.Set(3, 3, 0x01FFFFFF);
  EXPECT_FALSE(MatchesGolden(hidden.view(), golden, {}));
}

}  // namespace
}  // namespace marrowby::test
