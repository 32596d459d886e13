// Loading pictures from a module's resources: the type name finds the
// resource (case aside); the leading bytes alone choose the decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "platform/base/utf.h"
#include "platform/resources/resources.h"
#include "tests/support/scratch_folder.h"

namespace marrowby {
namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::HMODULE;

std::unique_ptr<IImage> NewImage() { return std::unique_ptr<IImage>(CreateImage()); }

// Clear zeroes every byte, alpha included, so the JPEG is a uniform picture whose only property
// the tests use is its 12 x 7 size; the buffer is 64 KiB (1 << 16).
Bytes JpegOf(int width, int height) {
  auto image = NewImage();
  image->Create(width, height, 32, nullptr);
  image->Clear();
  Bytes out(1 << 16);
  std::uint32_t size = static_cast<std::uint32_t>(out.size());
  if (!image->SaveJpegToMemory(out.data(), &size, 90)) return {};
  out.resize(size);
  return out;
}

// 1 x 1 opaque RGB PNG, red 1, green 2, blue 3.
const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                    0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                    0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0x64, 0x62, 0x06,
                    0x00, 0x00, 0x0E, 0x00, 0x07, 0xE9, 0x92, 0x37, 0xD4, 0x00, 0x00, 0x00,
                    0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Builds a module file in a scratch folder, writes four resources into it and loads it, so each
// test gets a fresh module handle.
class ImageResources : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_.File("program");
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n";
    const std::u16string wide = platform::Utf8ToUtf16(path);
    const Bytes jpeg = JpegOf(12, 7);
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    platform::HANDLE update = platform::BeginUpdateResourceW(wide.c_str(), 0);
    ASSERT_NE(update, nullptr);
    // UpdateResourceW reports success as nonzero; each resource is named by an integer id through
    // MAKEINTRESOURCEW.
    const auto put = [&](const char16_t* type, int id, const Bytes& bytes) {
      return platform::UpdateResourceW(update, type, platform::MAKEINTRESOURCEW(id),
                                       platform::LANG_NEUTRAL, bytes.data(),
                                       static_cast<platform::DWORD>(bytes.size())) != 0;
    };
    // As the card's templates: JPEG data under the type "PNG".
    ASSERT_TRUE(put(u"PNG", 144, jpeg));
    // Under the same type: a real PNG at 145, and at 146 bytes that start like a GIF, which no
    // decoder here accepts.
    ASSERT_TRUE(put(u"PNG", 145, kPng));
    ASSERT_TRUE(put(u"PNG", 146, gif));
    // The same JPEG under a second type name, used to show that the fixed loaders search only one
    // type.
    ASSERT_TRUE(put(u"PICTURES", 147, jpeg));
    // The module is loaded only after the update has ended, so the resources written above are
    // part of the file that LoadLibraryW opens.
    ASSERT_NE(platform::EndUpdateResourceW(update, 0), 0);
    module_ = platform::LoadLibraryW(wide.c_str());
    ASSERT_NE(module_, nullptr);
  }
  // A failed ASSERT in SetUp can leave module_ null, so it is freed only when the load succeeded.
  void TearDown() override {
    if (module_) platform::FreeLibrary(module_);
  }

  // dir_ is declared before module_, so the folder and the module file still exist when TearDown
  // frees the module.
  test::ScratchFolder dir_;
  HMODULE module_ = nullptr;
};

TEST_F(ImageResources, TheSignatureChoosesTheDecoderWhateverTheType) {
  auto image = NewImage();
  // JPEG data stored under the type "PNG" still decodes as a 12 x 7 JPEG, because the leading
  // bytes choose the decoder.
  ASSERT_TRUE(image->LoadFromResource(module_, 144, u"PNG"));
  EXPECT_EQ(image->GetWidth(), 12);
  EXPECT_EQ(image->GetHeight(), 7);

  // The lower-case type name finds the resource stored as "PNG".
  ASSERT_TRUE(image->LoadFromResource(module_, 145, u"png"));
  platform::COLORREF colour = 0;
  ASSERT_TRUE(image->GetPixel(0, 0, &colour));
  // The 1 x 1 PNG's pixel comes back as red 1, green 2, blue 3.
  EXPECT_EQ(colour, platform::RGB(1, 2, 3));

  ASSERT_TRUE(image->LoadFromResource(module_, 147, u"pictures"));
  EXPECT_EQ(image->GetWidth(), 12);
}

TEST_F(ImageResources, FixedTypeLoadersLookUnderPng) {
  auto image = NewImage();
  // The JPEG loader looks under "PNG", so id 144 is found.
  ASSERT_TRUE(image->LoadJpegFromResource(module_, 144));
  EXPECT_EQ(image->GetWidth(), 12);
  ASSERT_TRUE(image->LoadPngFromResource(module_, 145));
  EXPECT_EQ(image->GetWidth(), 1);

  // Found, but handed to the other decoder: the image ends up empty.
  EXPECT_FALSE(image->LoadPngFromResource(module_, 144));
  // Unlike a resource that is missing or unrecognised, a decode failure leaves the image empty.
  EXPECT_EQ(image->GetBitmap(), nullptr);
  ASSERT_TRUE(image->LoadJpegFromResource(module_, 144));
  // The PNG bytes at 145 given to the JPEG decoder empty the image in the same way.
  EXPECT_FALSE(image->LoadJpegFromResource(module_, 145));
  EXPECT_EQ(image->GetWidth(), 0);
}

TEST_F(ImageResources, WhatIsNotFoundOrNotAPictureChangesNothing) {
  auto image = NewImage();
  ASSERT_TRUE(image->LoadFromResource(module_, 145, u"PNG"));
  // Found but unrecognised, so the 1 x 1 picture is kept; the next lines show that a missing id, a
  // wrong type, a null type or a null module keep it as well.
  EXPECT_FALSE(image->LoadFromResource(module_, 146, u"PNG"));  // a GIF
  EXPECT_FALSE(image->LoadFromResource(module_, 999, u"PNG"));
  EXPECT_FALSE(image->LoadFromResource(module_, 144, u"JPEG"));
  EXPECT_FALSE(image->LoadFromResource(module_, 144, nullptr));
  EXPECT_FALSE(image->LoadFromResource(nullptr, 144, u"PNG"));
  // Id 147 is stored only under "PICTURES", and the fixed loader searches "PNG" alone.
  EXPECT_FALSE(image->LoadJpegFromResource(module_, 147));  // not under "png"
  EXPECT_FALSE(image->LoadPngFromResource(module_, 999));
  // Width 1 shows that the 1 x 1 PNG survived every refusal.
  EXPECT_EQ(image->GetWidth(), 1);
}

}  // namespace
}  // namespace marrowby
