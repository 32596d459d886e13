/*
 * Compares BGRA pictures with each other or with a golden PNG kept under the source tree, passing
 * when both the worst channel difference and the share of pixels differing by more than a noise
 * level stay within a Tolerance. On a failed comparison it writes the picture as drawn and a diff
 * picture to an output folder and names both files in the failure message. Goldens are decoded
 * premultiplied, so MatchesGolden premultiplies the drawn picture before comparing, yet writes the
 * picture unchanged. When MARROWBY_UPDATE_GOLDEN is set to anything but empty or "0",
 * MatchesGolden writes the golden from the run and compares nothing.
 */
#include "tests/support/picture_compare.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/base/malloc_block.h"
#include "platform/base/atomic_file.h"
#include "imaging/png_decoder.h"
#include "platform/base/pixel_rounding.h"
#include "platform/base/rect.h"

namespace marrowby::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture of our own, rows packed.
struct Picture {
  int width = 0;
  int height = 0;
  Bytes bgra;
  // The stride is width * 4, since the rows of a Picture are packed with no gap between them.
  PictureView view() const { return {bgra.data(), width, height, std::size_t(width) * 4}; }
};

std::filesystem::path OutputFolder() {
  // A non-empty environment setting wins over the build folder.
  if (const char* folder = std::getenv("MARROWBY_TEST_OUTPUT"); folder && *folder) return folder;
  return std::filesystem::path(MARROWBY_BINARY_DIR) / "test-output";
}

bool UpdatingGoldens() {
  const char* update = std::getenv("MARROWBY_UPDATE_GOLDEN");
  // Unset, empty and "0" all mean compare; any other value means write the goldens.
  return update && *update && std::strcmp(update, "0") != 0;
}

// An unpremultiplied PNG of the view, through the system's file writer.
bool WritePng(const std::filesystem::path& path, PictureView picture, std::string* why) {
  std::error_code error;
  // A failure here is ignored; it shows up later as a failed write with its reason.
  std::filesystem::create_directories(path.parent_path(), error);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  const auto stride = png_int_32(picture.stride);  // in bytes: one byte a channel
  // Called first with no buffer, libpng only reports the size needed; the second call fills a
  // buffer of that size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.bgra, stride, nullptr)) {
    *why = image.message;
    return false;
  }
  Bytes png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.bgra, stride, nullptr)) {
    *why = image.message;
    return false;
  }
  // The PNG goes through the platform's atomic file writer, whose reason is passed back on
  // failure.
  const platform::Result<> written =
      platform::WriteFileAtomically(reinterpret_cast<const char*>(path.u8string().c_str()),
                                    platform::FilePiece{png.data(), size});
  *why = written.reason();
  return written.ok();
}

// The golden decoded by the system's own PNG decoder (premultiplied).
bool ReadGolden(const std::filesystem::path& path, Picture& picture, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot open it";
    return false;
  }
  const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::uint8_t* pixels = nullptr;
  int bitsPerPixel = 0;
  // On success the decoder hands back its own pixel buffer along with the size of the picture.
  if (!DecodePng(file.data(), std::uint32_t(file.size()), &pixels, &picture.width,
                 &picture.height, &bitsPerPixel)) {
    *why = "not a PNG the decoder takes";
    return false;
  }
  // Takes ownership of the decoder's buffer so it is freed when this function returns, after the
  // copy below.
  const platform::MallocBlock owned(pixels, std::size_t(picture.width) * picture.height * 4);
  picture.bgra.assign(pixels, pixels + std::size_t(picture.width) * picture.height * 4);
  return true;
}

Picture Premultiplied(PictureView view) {
  Picture out{view.width, view.height, Bytes(std::size_t(view.width) * view.height * 4)};
  for (int y = 0; y < view.height; ++y) {
    const std::uint8_t* from = view.bgra + std::size_t(y) * view.stride;
    std::uint8_t* to = out.bgra.data() + std::size_t(y) * view.width * 4;
    for (int x = 0; x < view.width; ++x, from += 4, to += 4) {
      // Each colour byte is scaled by that pixel's alpha through PremultiplyFloor; the alpha byte
      // is copied unchanged.
      for (int c = 0; c < 3; ++c) to[c] = platform::PremultiplyFloor(from[c], from[3]);
      to[3] = from[3];
    }
  }
  return out;
}

std::string Percent(double share) {
  std::ostringstream text;
  // A share of 0.0125 is printed as 1.25%.
  text << share * 100 << "%";
  return text.str();
}

// Compares `actual` with `expected`; on a mismatch writes `drawn` (the
// picture as the test made it) and the diff.
::testing::AssertionResult Compare(PictureView actual, PictureView expected, PictureView drawn,
                                   const std::string& name, Tolerance tolerance) {
  // An empty actual picture fails before sizes are compared, so the loops below never walk a null
  // buffer.
  if (actual.width <= 0 || actual.height <= 0 || actual.bgra == nullptr)
    return ::testing::AssertionFailure() << name << ": the picture is empty";
  if (actual.width != expected.width || actual.height != expected.height)
    return ::testing::AssertionFailure()
           << name << ": expected " << expected.width << "x" << expected.height
           << ", picture is " << actual.width << "x" << actual.height;

  // The diff shows the expected picture dimmed to grey, every pixel that
  // differs in red, brighter the further it is off.
  Picture diff{actual.width, actual.height, Bytes(std::size_t(actual.width) * actual.height * 4)};
  std::size_t differing = 0;
  int worst = 0;
  int worstX = 0;
  int worstY = 0;
  for (int y = 0; y < actual.height; ++y) {
    const std::uint8_t* a = actual.bgra + std::size_t(y) * actual.stride;
    const std::uint8_t* e = expected.bgra + std::size_t(y) * expected.stride;
    std::uint8_t* d = diff.bgra.data() + std::size_t(y) * actual.width * 4;
    for (int x = 0; x < actual.width; ++x, a += 4, e += 4, d += 4) {
      int pixelWorst = 0;
      // The pixel's difference is the largest of its four byte differences, alpha included.
      for (int c = 0; c < 4; ++c) pixelWorst = std::max(pixelWorst, std::abs(a[c] - e[c]));
      if (pixelWorst > worst) {
        worst = pixelWorst;
        worstX = x;
        worstY = y;
      }
      // The dim grey is (B + 2G + R) / 16, at most 1020 / 16 = 63, so red marks stand out against
      // it.
      const auto grey = std::uint8_t((e[0] + 2 * e[1] + e[2]) / 16);
      if (pixelWorst > tolerance.noise) {
        ++differing;
        d[0] = d[1] = grey;
        // Red is 128 plus the difference, capped at 255: a difference of 40 gives 168.
        d[2] = std::uint8_t(std::min(255, 128 + pixelWorst));
      } else {
        d[0] = d[1] = d[2] = grey;
      }
      d[3] = 255;
    }
  }
  const double share = double(differing) / (double(actual.width) * actual.height);
  // Pixels within noise still raise worst; noise only decides what counts toward the share.
  if (worst <= tolerance.worst && share <= tolerance.share) return ::testing::AssertionSuccess();

  // The name may hold folders, as one taken from a golden path does; WritePng creates them under
  // the output folder.
  const auto base = OutputFolder() / name;
  const auto actualPath = base.string() + ".actual.png";
  const auto diffPath = base.string() + ".diff.png";
  std::string why;
  auto result = ::testing::AssertionFailure();
  result << name << ": worst difference " << worst << " at (" << worstX << ", " << worstY
         << ") (allowed " << tolerance.worst << "); " << differing << " of "
         << std::size_t(actual.width) * actual.height << " pixels differ by more than "
         << tolerance.noise << ", " << Percent(share) << " (allowed "
         << Percent(tolerance.share) << ")";
  // The diff is written only if the actual picture was; why then holds the reason of the write
  // that failed.
  if (WritePng(actualPath, drawn, &why) && WritePng(diffPath, diff.view(), &why))
    result << "; actual: " << actualPath << ", diff: " << diffPath;
  else
    result << "; cannot write the actual and diff pictures: " << why;
  return result;
}

}  // namespace

PictureView PictureView::Crop(const platform::RECT& rect) const {
  const platform::RECT whole{0, 0, width, height};
  // A rectangle that is empty or reaches outside the picture gives an empty view.
  if (platform::IsEmpty(rect) || !(platform::Intersection(rect, whole) == rect)) return {};
  // The crop shares the parent's pixels and stride: {2, 1, 5, 4} on a view starts one stride plus
  // 8 bytes in and is 3 x 3.
  return {bgra + std::size_t(rect.top) * stride + std::size_t(rect.left) * 4,
          int(platform::Width(rect)), int(platform::Height(rect)), stride};
}

::testing::AssertionResult PicturesMatch(PictureView actual, PictureView expected,
                                         const std::string& name, Tolerance tolerance) {
  // The picture as drawn is the one compared, so it is also what gets written on a mismatch.
  return Compare(actual, expected, actual, name, tolerance);
}

::testing::AssertionResult MatchesGolden(PictureView actual, const std::string& golden,
                                         Tolerance tolerance) {
  const auto path = std::filesystem::path(MARROWBY_SOURCE_DIR) / golden;
  // The name is the golden's relative path without its extension, so a/b.png gives output files
  // a/b.actual.png and a/b.diff.png.
  const std::string name = std::filesystem::path(golden).replace_extension().string();
  std::string why;
  if (actual.width <= 0 || actual.height <= 0 || actual.bgra == nullptr)
    return ::testing::AssertionFailure() << golden << ": the picture is empty";
  if (UpdatingGoldens()) {
    // In update mode the golden is written from this run and the check passes without comparing
    // anything.
    if (!WritePng(path, actual, &why))
      return ::testing::AssertionFailure() << "cannot write " << path << ": " << why;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  Picture expected;
  if (!ReadGolden(path, expected, &why)) {
    const auto actualPath = (OutputFolder() / name).string() + ".actual.png";
    auto result = ::testing::AssertionFailure()
                  << "golden " << path << ": " << why
                  << "; MARROWBY_UPDATE_GOLDEN=1 writes it from this run";
    std::string writeWhy;
    // If this write fails, its reason is dropped and the message only lacks the actual picture's
    // path.
    if (WritePng(actualPath, actual, &writeWhy))
      result << "; actual: " << actualPath;
    return result;
  }
  // Compared premultiplied, like the decoded golden; the files written on a
  // mismatch show the picture as drawn.
  return Compare(Premultiplied(actual).view(), expected.view(), actual, name, tolerance);
}

}  // namespace marrowby::test
