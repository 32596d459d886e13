/*
 * Tests private font registration and face lookup. AddFontMemResourceEx copies the bytes, while
 * AddFontResourceInPlace reads the caller's buffer where it lies. Each registration adds one to
 * PrivateFontRegistrationCount until RemoveFontMemResourceEx takes it away, and damaged data
 * registers nothing. FindFace matches a family or full name without regard to case, puts private
 * faces ahead of installed ones, and chooses a style within a family. Realize on a font object
 * finds a different face as registrations come and go. Fallback faces keep the weight of the face
 * they stand in for, and CreateFontW cuts an overlong face name.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/font_registry.h"
#include "text_fixture.h"

namespace marrowby::platform {
namespace {

using gdi::FaceStyle;
using gdi::FindFace;

TEST(AddFontMemResourceEx, RegistersCopyOfTheBytesUntilRemoved) {
  auto bytes = test::ReadSourceFile("resources/fonts/Ruda-Bold.ttf");
  ASSERT_FALSE(bytes.empty());
  const std::size_t before = PrivateFontRegistrationCount();
  DWORD faces = 0;
  HANDLE registration = AddFontMemResourceEx(bytes.data(), DWORD(bytes.size()), nullptr, &faces);
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(faces, 1u);
  EXPECT_EQ(PrivateFontRegistrationCount(), before + 1);

  // The caller may reuse its buffer at once.
  std::fill(bytes.begin(), bytes.end(), 0);
  auto face = FindFace(u"Ruda", {});
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->IsPrivate());
  test::Canvas canvas(8, 8, 0);
  test::CardFont font(u"Ruda", 80);
  test::Selection selected(canvas, font.get());
  TEXTMETRICW metrics;
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &metrics));
  // A cell of 80 shows that the registered face is the one actually used for drawing.
  EXPECT_EQ(metrics.tmHeight, 80);

  EXPECT_TRUE(RemoveFontMemResourceEx(registration));
  // A handle can be removed only once: the second call fails.
  EXPECT_FALSE(RemoveFontMemResourceEx(registration));
  EXPECT_EQ(PrivateFontRegistrationCount(), before);
  // The lookup still returns a face, now the installed one, so the result can be dereferenced.
  EXPECT_FALSE(FindFace(u"Ruda", {})->IsPrivate());
}

TEST(AddFontMemResourceEx, RefusesDamagedDataAndKeepsNothing) {
  const auto ruda = test::ReadSourceFile("resources/fonts/Ruda-Bold.ttf");
  ASSERT_GT(ruda.size(), 4096u);
  std::vector<std::uint8_t> headerOnly(ruda.begin(), ruda.begin() + 12);
  std::vector<std::uint8_t> truncated(ruda.begin(), ruda.begin() + 300);
  std::vector<std::uint8_t> noise(4096);
  // Noise is a fixed, repeatable pattern, i * 131 + 7 truncated to a byte.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 131 + 7);
  std::vector<std::uint8_t> wrongTag = ruda;
  wrongTag[0] = 'X';
  struct Case {
    const char* name;
    const void* data;
    DWORD size;
  };
  const Case cases[] = {
      {"null data", nullptr, 100},
      {"zero size", ruda.data(), 0},
      {"header only", headerOnly.data(), DWORD(headerOnly.size())},
      {"truncated table directory", truncated.data(), DWORD(truncated.size())},
      {"noise", noise.data(), DWORD(noise.size())},
      {"unknown sfnt tag", wrongTag.data(), DWORD(wrongTag.size())},
  };
  const std::size_t before = PrivateFontRegistrationCount();
  for (const Case& c : cases) {
    // Set to a non-zero value so the check below shows that a failed call writes 0, not that it
    // left the value alone.
    DWORD faces = 99;
    EXPECT_EQ(AddFontMemResourceEx(c.data, c.size, nullptr, &faces), nullptr) << c.name;
    EXPECT_EQ(faces, 0u) << c.name;
  }
  EXPECT_EQ(PrivateFontRegistrationCount(), before);
  EXPECT_FALSE(RemoveFontMemResourceEx(nullptr));
}

// The program's own embedded faces are read where they lie, not copied; a
// damaged file is refused as AddFontMemResourceEx refuses it.
TEST(AddFontResourceInPlace, ReadsTheBytesWhereTheyAreUntilRemoved) {
  const auto bytes = test::ReadSourceFile("resources/fonts/Ruda-Bold.ttf");
  ASSERT_FALSE(bytes.empty());
  const std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 300);
  const std::size_t before = PrivateFontRegistrationCount();
  DWORD faces = 99;
  // The in-place registration refuses null, empty and truncated input, as the copying one does.
  EXPECT_EQ(AddFontResourceInPlace(nullptr, 100, &faces), nullptr);
  EXPECT_EQ(AddFontResourceInPlace(bytes.data(), 0, &faces), nullptr);
  EXPECT_EQ(AddFontResourceInPlace(truncated.data(), DWORD(truncated.size()), &faces), nullptr);
  EXPECT_EQ(faces, 0u);
  EXPECT_EQ(PrivateFontRegistrationCount(), before);

  HANDLE registration = AddFontResourceInPlace(bytes.data(), DWORD(bytes.size()), &faces);
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(faces, 1u);
  {
    auto face = FindFace(u"Ruda", {});
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->IsPrivate());
    // The FreeType stream's base is the caller's buffer, so that buffer must outlive the
    // registration. Here it lives until the end of the test.
    EXPECT_EQ(face->face()->stream->base, bytes.data());
  }
  EXPECT_TRUE(RemoveFontMemResourceEx(registration));
  EXPECT_EQ(PrivateFontRegistrationCount(), before);
}

TEST(FaceMatching, FamilyNameThenFullNamePrivateFirst) {
  test::CardFonts fonts;
  ASSERT_TRUE(fonts.ok());
  struct Case {
    std::u16string name;
    bool privateFace;  // reaches one of the card faces
    const char16_t* family;
  };
  const Case cases[] = {
      {u"Ruda", true, u"Ruda"},
      {u"RUDA", true, u"Ruda"},
      {u"Ruda Bold", true, u"Ruda"},  // full name, ID 4
      {u"Overpass ExtraBold", true, u"Overpass ExtraBold"},
      {u"overpass extrabold", true, u"Overpass ExtraBold"},
      // The typographic family (ID 16) is not a name GDI matches.
      {u"Overpass", false, nullptr},
      {u"RudaBold", false, nullptr},
      {u"No Such Face Anywhere", false, nullptr},
      {u"", false, nullptr},
  };
  const auto check = [&](const Case& c) {
    auto face = FindFace(c.name, {});
    // Even unknown and empty names get a face, a non-private one, so the lookup result is always
    // asserted non-null.
    ASSERT_NE(face, nullptr) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(face->IsPrivate(), c.privateFace) << std::string(c.name.begin(), c.name.end());
    if (c.family) {
      EXPECT_TRUE(face->HasFamilyName(c.family));
    }
  };
  for (const Case& c : cases) check(c);
}

TEST(FaceMatching, PrivateFaceWinsOverInstalledOfSameName) {
  auto installed = FindFace(u"DejaVu Sans", {});
  ASSERT_NE(installed, nullptr);
  ASSERT_FALSE(installed->IsPrivate()) << "needs fonts-dejavu-core";
  // Read the installed file and register it again privately.
  std::ifstream in(installed->path(), std::ios::binary);
  // Reads the whole installed file. A null pointer for the face count is accepted.
  std::vector<std::uint8_t> copy{std::istreambuf_iterator<char>(in), {}};
  HANDLE registration = AddFontMemResourceEx(copy.data(), DWORD(copy.size()), nullptr, nullptr);
  ASSERT_NE(registration, nullptr);
  EXPECT_TRUE(FindFace(u"DejaVu Sans", {})->IsPrivate());
  // Once the private copy is removed, the same name resolves to the installed face again.
  RemoveFontMemResourceEx(registration);
  EXPECT_FALSE(FindFace(u"DejaVu Sans", {})->IsPrivate());
}

TEST(FaceMatching, StyleFlagsChooseWithinInstalledFamily) {
  // DejaVu Sans ships regular, bold, oblique and bold oblique; its light
  // face calls itself "DejaVu Sans Light" in name ID 1 and must not answer.
  struct Case {
    FaceStyle style;
    bool bold;
    bool italic;
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(::testing::Message() << "bold " << c.bold << ", italic " << c.italic);
    auto face = FindFace(u"DejaVu Sans", c.style);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->bold, c.bold) << face->path();
    EXPECT_EQ(face->italic, c.italic) << face->path();
    // Checking the file path also rules out light and condensed faces that share the family.
    EXPECT_EQ(face->path().find("Light"), std::string::npos) << face->path();
    EXPECT_EQ(face->path().find("Condensed"), std::string::npos) << face->path();
  };
  for (const Case& c : {Case{{false, false}, false, false}, Case{{true, false}, true, false},
                        Case{{false, true}, false, true}, Case{{true, true}, true, true}}) {
    check(c);
  }
}

TEST(FaceMatching, FontMadeBeforeRegistrationFindsTheFaceAfterwards) {
  test::Canvas canvas(8, 8, 0);
  // Created before CardFonts registers the card faces, so the first realisation finds an installed
  // face.
  test::CardFont font(u"Overpass ExtraBold", 58);
  auto* object = gdi::Lookup<gdi::FontObject>(font.get());
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->Realize()->source().IsPrivate());
  {
    test::CardFonts fonts;
    // Realize is asked on each call, and it picks up a registration made after the font was
    // created, and later its removal.
    EXPECT_TRUE(object->Realize()->source().IsPrivate());
  }
  EXPECT_FALSE(object->Realize()->source().IsPrivate());
}

bool Installed(const char* pattern) {
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  // Lists only FC_FILE. Any match at all means the pattern is installed, and the set, object set
  // and pattern are all freed.
  FcFontSet* found = FcFontList(nullptr, wanted, objects);
  const bool any = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(wanted);
  return any;
}

// A Chinese name in Ruda Bold falls back to a bold CJK face: the weight is
// the face's as drawn (700), not the request's 400. Noto Sans CJK comes in
// Regular and Bold; a weight between or beyond takes the nearest.
TEST(FallbackFaces, CarryTheWeightOfTheFaceTheyStandIn) {
  if (!Installed("Noto Sans CJK SC:weight=bold") || !Installed("Noto Sans CJK SC:weight=regular"))
    GTEST_SKIP() << "needs Noto Sans CJK SC Regular and Bold (fonts-noto-cjk)";
  test::CardFonts fonts;
  struct Case {
    const char16_t* face;
    int weight;  // asked of CreateFontW
    int fallbackWeight;
  };
  const Case cases[] = {
      {u"Ruda", FW_NORMAL, 700},                // Bold face, weight class 700
      {u"Overpass ExtraBold", FW_NORMAL, 700},  // 800: Bold is the nearest
      {u"DejaVu Sans", FW_NORMAL, 400},
      {u"DejaVu Sans", FW_BOLD, 700},
  };
  const auto check = [&](const Case& c) {
    test::CardFont font(c.face, 40, 0, c.weight);
    auto* object = gdi::Lookup<gdi::FontObject>(font.get());
    ASSERT_NE(object, nullptr);
    gdi::RealizedFont* fallback = object->Realize()->FallbackFor(U'\u5C0F');
    ASSERT_NE(fallback, nullptr);
    // Ruda and Overpass ExtraBold are asked at FW_NORMAL yet get a bold fallback: the weight comes
    // from the face drawn. Overpass's 800 goes to 700, the nearest available.
    EXPECT_EQ(fallback->source().weightClass, c.fallbackWeight)
        << std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)) << " "
        << c.weight << ": " << fallback->source().path();
    // The fallback's metrics weight equals its face's class, so a face already bold is not
    // emboldened again.
    EXPECT_EQ(fallback->metrics().weight, c.fallbackWeight) << "not emboldened again";
  };
  for (const Case& c : cases) check(c);
  // Weights no CJK face has.
  for (const auto& [asked, got] : {std::pair{100, 400}, std::pair{900, 700}}) {
    // Weights the CJK faces lack go to the nearest one available: 100 becomes 400, and 900 becomes
    // 700.
    const auto face = gdi::FindFallbackFace(U'\u5C0F', {asked, false});
    EXPECT_NE(face, nullptr) << asked;
    if (face) {
      EXPECT_EQ(face->weightClass, got) << asked;
    }
  }
}

TEST(CreateFontW, FaceNameLongerThanLogfontHoldsIsCut) {
  test::CardFonts fonts;
  // 31 characters survive, as in LOGFONT's 32-unit field.
  test::CardFont font(u"Overpass ExtraBoldXXXXXXXXXXXXXXXXXXXXXXXX", 20);
  LOGFONTW logfont;
  // A null buffer asks for the size. A buffer one byte short gets 0 and is left unfilled.
  EXPECT_EQ(GetObjectW(font.get(), 0, nullptr), int(sizeof logfont));
  EXPECT_EQ(GetObjectW(font.get(), sizeof logfont - 1, &logfont), 0);
  ASSERT_EQ(GetObjectW(font.get(), sizeof logfont, &logfont), int(sizeof logfont));
  // 31 characters are kept, with the last unit left for the terminator.
  EXPECT_EQ(std::u16string(logfont.lfFaceName), u"Overpass ExtraBoldXXXXXXXXXXXXX");
}

}  // namespace
}  // namespace marrowby::platform
