/*
 * Checks the coded card: the card built from the template JPEG's own segments at quality 100,
 * against the card encoded from pixels. Text-free segments must be the template's bytes exactly,
 * and a warm CardEngine must match the reference coded card byte for byte across templates, modes
 * and awkward names. Other tests cover Pillow reading the card, writing it as many spans to a file
 * and a descriptor, and damaged templates falling back to the pixel path. The last tests check
 * that the stored segment layout agrees with a scan, and that a damaged or missing layout gives
 * the same card.
 */
#include "card/card_coded_composer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card/card_layout.h"
#include "card_paths.h"
#include "card/card_template.h"
#include "cli/checked_output.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_segment_layout.h"
#include "imaging/jpeg_segments.h"
#include "reference_coded_card.h"
#include "template_module.h"
#include "tests/support/edited_copies.h"
#include "tests/support/scratch_folder.h"

namespace marrowby {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives one fixed plan per mode and template, with either Latin or CJK names. The tests below vary
// only the fields they override.
CardPlan Plan(CardMode mode, int templateId, bool cjk) {
  CardPlan plan;
  plan.mode = mode;
  plan.templateId = templateId;
  plan.playerNames = cjk ? std::array<std::u16string, 4>{u"星河守望者", u"雪落无声", u"孤狼", u"夜行者"}
                         : std::array<std::u16string, 4>{u"Kestrel_77", u"Bravo", u"Q_tang", u"Mika"};
  // "5gyp" is condensed to fit its row, and its descenders hang across the
  // segment row below the rectangle (the kill count's ends at 346 or 348,
  // the segments at 352).
  plan.killText = cjk ? u"12" : u"5gyp";
  // Fixed scores, so every card of a template and mode differs only in names and kill text.
  plan.killScore = 58;
  plan.rankScore = 143;
  plan.healthScore = 80;
  plan.rewardTotal = 281;
  return plan;
}

// Decodes the joined stream and returns width × height × 4 bytes, then releases the decoder's
// buffer with std::free. A failed decode leaves pixels null and gives an empty vector, which fails
// the size check in the caller.
Bytes Decoded(const CardJpeg& card) {
  const Bytes jpeg = card.Joined();
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, bpp = 0;
  EXPECT_TRUE(DecodeJpeg(jpeg.data(), static_cast<std::uint32_t>(jpeg.size()), &pixels, &width,
                         &height, &bpp));
  EXPECT_EQ(width, kCardWidth);
  EXPECT_EQ(height, kCardHeight);
  Bytes out(pixels, pixels + (pixels != nullptr ? std::size_t(width) * height * 4 : 0));
  std::free(pixels);
  return out;
}

// Reads the whole file as binary. A missing file yields an empty vector, which then fails the
// comparison.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A parse failure is recorded, but the partly filled scan is still returned. The ASSERTs on
// segment counts that follow catch it.
JpegSegmentedScan Parsed(const std::uint8_t* data, std::size_t size) {
  JpegSegmentedScan scan;
  EXPECT_TRUE(ParseJpegSegments(data, size, scan));
  return scan;
}

// Whether any text the card draws reaches the segment: a row's text may
// reach from its rectangle's top down to its cell's bottom, `height` lower.
bool TextReaches(const CardPlan& plan, const JpegSegmentedScan& scan, int column, int row) {
  // Only the rows the plan's mode draws are checked, so a Solo card ignores the teammate rows.
  for (const CardTextItem* item : CardRowsForMode(plan.mode)) {
    // Extends the rectangle down by the row's height, the same clip the composer draws with, so
    // descenders below the rectangle count as reaching.
    const platform::RECT r{item->rect.left, item->rect.top, item->rect.right,
                           item->rect.top + item->height};
    // An empty text draws nothing, so its row cannot alter a segment.
    if (CardTextFor(plan, item->text).empty()) continue;
    // The test is an interval overlap with strict < on both axes. Text from x 367 to 411 overlaps
    // a segment from 352 to 368 (367 < 368 and 352 < 411), but a rectangle that only touches a
    // segment's edge does not reach it.
    if (r.left < scan.SegmentRight(column) && scan.SegmentLeft(column) < r.right &&
        r.top < scan.SegmentBottom(row) && scan.SegmentTop(row) < r.bottom) {
      return true;
    }
  }
  return false;
}

struct CodedCase {
  CardMode mode;
  int templateId;
  bool cjk;
};

// For example, {Solo, 145, true} is named template145_cjk. The same name is used for the
// parameterised test names and for PrintTo.
std::string CaseName(const CodedCase& c) {
  return "template" + std::to_string(c.templateId) + (c.cjk ? "_cjk" : "_ascii");
}

void PrintTo(const CodedCase& c, std::ostream* out) { *out << CaseName(c); }

class CodedCardOfTemplate : public ::testing::TestWithParam<CodedCase> {};

// Both cards come from the same plan and module at quality 100, so only the encoding route
// differs.
TEST_P(CodedCardOfTemplate, IsThePixelCardWithTheTemplatesUntouchedSegmentsCopied) {
  const CodedCase& c = GetParam();
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  const CardPlan plan = Plan(c.mode, c.templateId, c.cjk);
  CardJpeg coded;
  ASSERT_TRUE(test::CodedCard(plan, module, 100, coded));
  CardJpeg fromPixels;
  ASSERT_TRUE(test::PixelCard(plan, module, 100, fromPixels));

  // A baseline 1920x1080 stream at quality 100 (every quantiser 1).
  const Bytes codedBytes = coded.Joined();
  const JpegSegmentedScan card = Parsed(codedBytes.data(), codedBytes.size());
  EXPECT_EQ(card.width, kCardWidth);
  EXPECT_EQ(card.height, kCardHeight);
  // Every quantiser of every component must be 1, the tables that quality 100 is stated to give.
  for (const JpegComponentCoding& component : card.components) {
    EXPECT_TRUE(std::all_of(component.quantTable.begin(), component.quantTable.end(),
                            [](std::uint16_t q) { return q == 1; }));
  }
  // Decodes into a buffer of four bytes per pixel with DecodeJpegPiece. It fails on corrupt or
  // truncated entropy data that a lenient decode might let pass.
  Bytes strict(std::size_t(kCardWidth) * kCardHeight * 4);
  EXPECT_TRUE(DecodeJpegPiece(codedBytes.data(), static_cast<std::uint32_t>(codedBytes.size()),
                              kCardWidth, kCardHeight, strict.data()))
      << "corrupt or missing coded data";

  // The picture: as from pixels, within what one more encoding at
  // quality 100 changes.
  const Bytes a = Decoded(coded);
  const Bytes b = Decoded(fromPixels);
  ASSERT_EQ(a.size(), b.size());
  int worst = 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The fourth byte of each pixel is skipped, so only three channels per pixel are compared.
    if (i % 4 == 3) continue;
    const int d = std::abs(int(a[i]) - int(b[i]));
    worst = std::max(worst, d);
    sum += d;
  }
  // The mean is taken over three of every four bytes: 1920 × 1080 × 4 bytes give 6,220,800
  // compared values.
  const double mean = sum / (double(a.size()) * 3 / 4);
  EXPECT_LE(worst, 4);
  EXPECT_LE(mean, 0.5);
  // Printed for information only; the two EXPECTs above decide the result.
  std::printf("  template %d %s: per-channel difference from the pixel path max %d, mean %.4f\n",
              c.templateId, c.cjk ? "CJK" : "ASCII", worst, mean);

  // Every segment no text reaches is the template's, byte for byte.
  std::uint32_t size = 0;
  // The template's bytes are read straight from the module, so the card's segments are compared
  // with the exact source stream.
  const std::uint8_t* bytes = FindJpegTemplate(module, c.templateId, &size);
  ASSERT_NE(bytes, nullptr);
  const JpegSegmentedScan source = Parsed(bytes, size);
  // Equal counts make segment k of the card line up with segment k of the template.
  ASSERT_EQ(card.SegmentCount(), source.SegmentCount());
  int reached = 0;
  for (int row = 0; row < source.segmentRows; ++row) {
    for (int column = 0; column < source.segmentColumns; ++column) {
      // Segments some text reaches are re-made, so they are skipped and only counted.
      if (TextReaches(plan, source, column, row)) {
        ++reached;
        continue;
      }
      // Segments are numbered row by row: index = row × columns + column. Each range is an offset
      // and size into its own stream.
      const JpegByteRange s = source.Segment(std::size_t(row) * source.segmentColumns + column);
      const JpegByteRange t = card.Segment(std::size_t(row) * card.segmentColumns + column);
      ASSERT_TRUE(std::equal(bytes + s.offset, bytes + s.offset + s.size,
                             codedBytes.data() + t.offset, codedBytes.data() + t.offset + t.size))
          << "segment " << column << "," << row;
    }
  }
  // At least one segment must be re-made. Otherwise the card would be the bare template and the
  // byte check above would prove nothing.
  EXPECT_GT(reached, 0);
}

// The six cases cover each mode with both Latin and CJK names and use all five templates, from 144
// to 148.
INSTANTIATE_TEST_SUITE_P(
    Cards, CodedCardOfTemplate,
    ::testing::Values(CodedCase{CardMode::Solo, 145, false}, CodedCase{CardMode::Solo, 145, true},
                      CodedCase{CardMode::Duo, 146, false}, CodedCase{CardMode::Duo, 147, true},
                      CodedCase{CardMode::Squad, 144, false}, CodedCase{CardMode::Squad, 148, true}),
    [](const ::testing::TestParamInfo<CodedCase>& info) { return CaseName(info.param); });

// The card from kept coefficients is the card the first coded way made (each
// piece decoded, painted and encoded whole), byte for byte: for every
// template and mode, names that fall back to other faces, names condensed
// to fit, and from one engine kept warm across all of them, so that
// segments kept for one card serve the next.
TEST(CodedCard, IsByteForByteTheCardOfPiecesEncodedWhole) {
  // One set of texts, named for the trace, that replaces the plan's names and kill count.
  struct Names {
    const char* what;
    std::array<std::u16string, 4> names;
    std::u16string kill;
  };
  // Emoji and the Arabic name need faces other than the card's. The long names must be condensed
  // to fit. "none" leaves every text empty, so no text is drawn.
  const std::vector<Names> names = {
      {"ascii", {u"Kestrel_77", u"Bravo", u"Q_tang", u"Mika"}, u"5gyp"},
      {"cjk", {u"星河守望者", u"雪落无声", u"孤狼", u"夜行者"}, u"12"},
      {"emoji", {u"Ace\U0001F525", u"\U0001F600\U0001F600", u"Rook\u2764", u"\U0001F3C6"}, u"7"},
      {"long", {u"Maximilian_Wolfgang_Amadeus_the_Third_of_Nowhere", u"WWWWWWWWWWWWWWWWWWWWWWWW",
                u"\u0639\u0644\u064A_Ali", u"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"},
       u"123456789"},
      {"none", {u"", u"", u"", u""}, u""},
  };
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  // A single engine makes all 75 cards (5 templates × 3 modes × 5 name sets), so segments kept
  // from one card are reused by the next.
  CardEngine warm(module);
  for (int id = 144; id <= 148; ++id) {
    for (CardMode mode : {CardMode::Solo, CardMode::Duo, CardMode::Squad}) {
      for (const Names& n : names) {
        SCOPED_TRACE("template " + std::to_string(id) + " mode " + std::to_string(int(mode)) +
                     " " + n.what);
        CardPlan plan = Plan(mode, id, false);
        plan.playerNames = n.names;
        plan.killText = n.kill;
        CardJpeg reference;
        // The reference is made the first coded way, each piece decoded, painted and encoded
        // whole. Both other routes must equal it.
        ASSERT_TRUE(test::ReferenceCodedCard(plan, module, 100, reference));
        CardJpeg fromWarm;
        ASSERT_TRUE(warm.MakeCodedCard(plan, 100, fromWarm));
        EXPECT_TRUE(fromWarm.Joined() == reference.Joined());
        // Templates 144 and 148 are also made with test::CodedCard, so a card from that entry must
        // match the reference as well.
        if (id == 144 || id == 148) {
          CardJpeg fresh;
          ASSERT_TRUE(test::CodedCard(plan, module, 100, fresh));
          EXPECT_TRUE(fresh.Joined() == reference.Joined());
        }
      }
    }
  }
}

TEST(CodedCard, PillowReadsIt) {
  // A non-zero exit from importing PIL means Pillow is not installed, and the test is skipped
  // rather than failed.
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no python3-pil";
  }
  CardJpeg coded;
  ASSERT_TRUE(test::CodedCard(Plan(CardMode::Squad, 148, true), platform::GetModuleHandleW(nullptr),
                               100, coded));
  const test::ScratchFolder folder("coded-card");
  const std::filesystem::path path = folder.path() / "card.jpg";
  ASSERT_TRUE(WriteCardFile(coded, path.string()));
  // Passes only if Pillow loads the whole file at 1920×1080, in RGB, not progressive, with a red
  // maximum above 200, which rules out an all-dark picture.
  const std::string check =
      "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "im.load(); sys.exit(0 if im.size == (1920, 1080) and im.mode == \"RGB\" and "
      "not im.info.get(\"progressive\") and im.getextrema()[0][1] > 200 else 1)' " +
      path.string();
  // std::system returns 0 only when the script exits 0, which it does only if every condition
  // holds.
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// A card leaves as the spans it is made of, never joined first: the file and
// standard output must still hold exactly the one stream those spans make.
struct SpansCase {
  const char* what;
  CardMode mode;
  int templateId;
  bool cjk;
  int quality;  // 100: coded from the template's segments; else from pixels, in one block
  // True when the card is expected as many spans, false when it is expected as one block.
  bool gathered;
};

void PrintTo(const SpansCase& c, std::ostream* out) { *out << c.what; }

class CardSpans : public ::testing::TestWithParam<SpansCase> {};

TEST_P(CardSpans, TheFileAndStandardOutputHoldTheCardsStream) {
  const SpansCase& c = GetParam();
  const test::ScratchFolder dir;
  CardJpeg card;
  // EngineCard takes the coded route at quality 100 and the pixel route otherwise, as the case
  // comments state.
  ASSERT_TRUE(test::EngineCard(Plan(c.mode, c.templateId, c.cjk), platform::GetModuleHandleW(nullptr),
                           c.quality, card));
  // The coded card is template slices and re-made segments between
  // markers: many spans.
  if (c.gathered) {
    EXPECT_GT(card.pieces().size(), 10u);
  } else {
    EXPECT_EQ(card.pieces().size(), 1u);
  }
  // Joined concatenates the pieces, and its length must equal card.size(), which is counted
  // without joining.
  const Bytes stream = card.Joined();
  ASSERT_EQ(stream.size(), card.size());
  // More than 100000 bytes rules out a stub. The first two and last two bytes must be the JPEG
  // start-of-image and end-of-image markers.
  ASSERT_GT(stream.size(), 100000u);
  EXPECT_EQ(stream[0], 0xFF);
  EXPECT_EQ(stream[1], 0xD8);
  EXPECT_EQ(stream[stream.size() - 2], 0xFF);
  EXPECT_EQ(stream[stream.size() - 1], 0xD9);

  const std::string path = dir.File("card.jpg");
  ASSERT_TRUE(WriteCardFile(card, path));
  EXPECT_EQ(ReadFile(path), stream);

  // The pieces go through CheckedOutput on this file's descriptor. Flush must succeed, and the
  // file must then hold exactly the joined stream.
  std::FILE* out = std::fopen(dir.File("stdout").c_str(), "w+");
  ASSERT_NE(out, nullptr);
  cli::CheckedOutput checked(::fileno(out));
  checked.Write(card.pieces());
  EXPECT_TRUE(checked.Flush());
  EXPECT_EQ(ReadFile(dir.File("stdout")), stream);
  // The stream is closed only after the file is read back, so the descriptor CheckedOutput wrote
  // to stays open throughout.
  std::fclose(out);
}

// Three quality-100 cards come from template segments as many spans. The quality-90 card comes
// from pixels as a single piece.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardSpans,
    ::testing::Values(SpansCase{"solo", CardMode::Solo, 145, false, 100, true},
                      SpansCase{"duo", CardMode::Duo, 146, true, 100, true},
                      SpansCase{"squad", CardMode::Squad, 148, false, 100, true},
                      SpansCase{"squad_from_pixels", CardMode::Squad, 144, true, 90, false}),
    [](const ::testing::TestParamInfo<SpansCase>& info) { return std::string(info.param.what); });

// The card from a module whose template 145 is `jpeg`: not coded, yet made
// from pixels by the usual entry.
void ExpectThePixelPath(const CardPlan& plan, const Bytes& jpeg, int quality) {
  // The module replaces template 145 with the given bytes, so every route reads the altered
  // template.
  const test::TemplateModule module(145, jpeg);
  ASSERT_NE(module.get(), nullptr);
  CardJpeg coded;
  // The coded route must refuse and leave the card empty, so no part-made stream escapes.
  EXPECT_FALSE(test::CodedCard(plan, module.get(), quality, coded));
  EXPECT_TRUE(coded.empty());
  CardJpeg card;
  // The usual entry must still make the card, identical to the pixel-path card.
  ASSERT_TRUE(test::EngineCard(plan, module.get(), quality, card));
  CardJpeg fromPixels;
  ASSERT_TRUE(test::PixelCard(plan, module.get(), quality, fromPixels));
  EXPECT_TRUE(card == fromPixels);
}

// Anything unexpected in the template sends the card down the pixel path,
// which still makes it.
TEST(CodedCard, DamagedTemplatesTakeThePixelPath) {
  std::uint32_t size = 0;
  const std::uint8_t* bytes = FindJpegTemplate(platform::GetModuleHandleW(nullptr), 145, &size);
  ASSERT_NE(bytes, nullptr);
  const Bytes good(bytes, bytes + size);
  const JpegSegmentedScan scan = Parsed(good.data(), good.size());
  // More than 100 segments guarantees that segment 50 exists.
  ASSERT_GT(scan.SegmentCount(), 100u);
  // The byte just after segment 50 starts the marker that follows it. Erasing two bytes there
  // removes that restart marker.
  const std::size_t marker = scan.Segment(50).offset + scan.Segment(50).size;
  // The frame marker's 0xFF lies five bytes before the size fields (marker 2, length 2, precision
  // 1), so sof + 1 is the frame type byte.
  const std::size_t sof = scan.frameSizeOffset - 5;

  struct Case {
    const char* name;
    Bytes jpeg;
    int quality;
  };
  std::vector<Case> cases;
  // An intact template with quality 90 must also take the pixel path, since the coded route is
  // tested only at quality 100.
  cases.push_back({"as it is, but quality 90 asked", good, 90});
  // Cuts the stream 40 bytes into segment 700, leaving that segment and everything after it
  // missing.
  Bytes cut(good.begin(), good.begin() + static_cast<long>(scan.Segment(700).offset + 40));
  cases.push_back({"cut inside a segment", cut, 100});
  Bytes noRestart = good;
  noRestart.erase(noRestart.begin() + static_cast<long>(marker),
                  noRestart.begin() + static_cast<long>(marker) + 2);
  cases.push_back({"a restart marker missing", noRestart, 100});
  Bytes otherTables = good;
  // A 64-entry table of 8-bit values ending just before the frame marker starts at sof − 64.
  ASSERT_EQ(otherTables[sof - 64], 1);  // DC quantiser of the table just before the frame
  // A value of 2 breaks the all-ones quantisers the coded route expects.
  otherTables[sof - 64] = 2;
  cases.push_back({"other quantisers", otherTables, 100});
  Bytes progressive = good;
  // 0xC2 marks a progressive frame in place of the baseline one.
  progressive[sof + 1] = 0xC2;
  cases.push_back({"a progressive frame", progressive, 100});

  CardPlan plan = Plan(CardMode::Solo, 145, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectThePixelPath(plan, c.jpeg, c.quality);
  }
}

// A copy of the template's bytes from the executable, or empty if it is absent, with the absence
// recorded as a failure.
Bytes TemplateBytes(int templateId) {
  std::uint32_t size = 0;
  const std::uint8_t* bytes = FindJpegTemplate(platform::GetModuleHandleW(nullptr), templateId, &size);
  EXPECT_NE(bytes, nullptr);
  return bytes != nullptr ? Bytes(bytes, bytes + size) : Bytes();
}

// The stored segment layout for the template, copied, or empty if missing.
Bytes StoredLayout(int templateId) {
  std::uint32_t size = 0;
  const std::uint8_t* layout =
      FindJpegSegmentLayout(platform::GetModuleHandleW(nullptr), templateId, &size);
  EXPECT_NE(layout, nullptr);
  return layout != nullptr ? Bytes(layout, layout + size) : Bytes();
}

// Copies a face from the executable's FONTS resources; its length comes from SizeofResource.
Bytes FontBytes(int id) {
  using namespace platform;
  const HMODULE self = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(self, MAKEINTRESOURCEW(id), u"FONTS");
  HGLOBAL loaded = resource != nullptr ? LoadResource(self, resource) : nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  EXPECT_NE(bytes, nullptr);
  return bytes != nullptr ? Bytes(bytes, bytes + SizeofResource(self, resource)) : Bytes();
}

// A module with the program's template and faces, and `layout` beside the
// template unless it is empty.
std::vector<test::ModuleResource> CardResources(int templateId, const Bytes& layout) {
  // The template is stored under the PNG type and the two faces under FONTS. A TemplateModule
  // built from this list then has what a card needs.
  std::vector<test::ModuleResource> resources = {
      {u"PNG", templateId, TemplateBytes(templateId)},
      {u"FONTS", kOverpassFontId, FontBytes(kOverpassFontId)},
      {u"FONTS", kRudaFontId, FontBytes(kRudaFontId)}};
  // An empty layout leaves the resource out entirely, so the module has no stored layout and the
  // template must be scanned.
  if (!layout.empty()) resources.push_back({kJpegSegmentLayoutType, templateId, layout});
  return resources;
}

// The packer stores each template's layout, and it is the one a scan finds.
TEST(CodedCard, ThePackCarriesEveryTemplatesSegmentLayout) {
  for (int id = 144; id <= 148; ++id) {
    SCOPED_TRACE(id);
    const Bytes jpeg = TemplateBytes(id);
    const Bytes layout = StoredLayout(id);
    const JpegSegmentedScan scanned = Parsed(jpeg.data(), jpeg.size());
    JpegSegmentedScan stored;
    // Parses the same bytes with the stored layout. Every segment offset and size must equal the
    // scanned ones.
    ASSERT_TRUE(ParseJpegSegmentsWithLayout(jpeg.data(), jpeg.size(), layout.data(), layout.size(),
                                            stored));
    ASSERT_EQ(stored.SegmentCount(), scanned.SegmentCount());
    for (std::size_t k = 0; k < scanned.SegmentCount(); ++k) {
      ASSERT_EQ(stored.Segment(k).offset, scanned.Segment(k).offset) << k;
      ASSERT_EQ(stored.Segment(k).size, scanned.Segment(k).size) << k;
    }
  }
}

// The stored layout only spares the scan: every card is the same byte for
// byte without it.
TEST(CodedCard, IsTheSameWithoutTheStoredLayout) {
  for (int id = 144; id <= 148; ++id) {
    // This module has no layout resource, so its cards come from a scan.
    const test::TemplateModule unlaid(CardResources(id, {}));
    ASSERT_NE(unlaid.get(), nullptr);
    for (CardMode mode : {CardMode::Solo, CardMode::Duo, CardMode::Squad}) {
      SCOPED_TRACE("template " + std::to_string(id) + " mode " + std::to_string(int(mode)));
      // Only Duo uses CJK names here, so the templates are covered with both name sets.
      const CardPlan plan = Plan(mode, id, mode == CardMode::Duo);
      CardJpeg laidOut;
      // The executable's own module carries the stored layout, so this card uses it.
      ASSERT_TRUE(test::CodedCard(plan, platform::GetModuleHandleW(nullptr), 100, laidOut));
      CardJpeg scanned;
      ASSERT_TRUE(test::CodedCard(plan, unlaid.get(), 100, scanned));
      EXPECT_TRUE(laidOut.Joined() == scanned.Joined());
    }
  }
}

// Writes the value little-endian: 0x01020304 becomes bytes 04 03 02 01 at at, at+1, at+2 and at+3.
void Put32(Bytes& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A layout that does not fit its template is passed over: the template is
// scanned and the card is the same.
TEST(CodedCard, ADamagedStoredLayoutFallsBackToTheScan) {
  const int id = 145;
  const Bytes good = StoredLayout(id);
  // The edits below treat the layout as a 32-byte header followed by 4-byte entries. This size
  // ensures more than 100 entries.
  ASSERT_GT(good.size(), 32u + 4 * 100);
  // Entry 50 starts at byte 32 + 4 × 50 = 232.
  const std::size_t end50 = 32 + 4 * 50;

  test::EditedCopies cases(good);
  const auto edited = [&](const char* name, auto edit) { cases.Add(name, edit); };
  // Drops the last entry and rewrites the count at byte 28 to match, so the layout is consistent
  // but one segment short.
  edited("a segment too few", [](Bytes& b) {
    b.resize(b.size() - 4);
    Put32(b, 28, std::uint32_t((b.size() - 32) / 4));
  });
  // Puts entry 50's end far past the end of any template.
  edited("an end past the template", [&](Bytes& b) { Put32(b, end50, 0x7FFFFFF0u); });
  edited("an end beside its marker", [&](Bytes& b) {
    // Moves entry 50's end by one byte: the low three bytes are read, incremented and written
    // back.
    Put32(b, end50, (b[end50] | b[end50 + 1] << 8 | b[end50 + 2] << 16) + 1u);
  });
  // Writes 2 into the field at byte 8, a version this code does not accept.
  edited("version 2", [](Bytes& b) { Put32(b, 8, 2); });
  edited("truncated", [](Bytes& b) { b.resize(b.size() / 2); });
  edited("the header alone", [](Bytes& b) { b.resize(32); });

  const CardPlan plan = Plan(CardMode::Solo, id, false);
  // The expected card comes from a module with no layout, so it is always the scanned card.
  const test::TemplateModule unlaid(CardResources(id, {}));
  CardJpeg expected;
  ASSERT_TRUE(test::CodedCard(plan, unlaid.get(), 100, expected));
  for (const test::EditedCopy& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TemplateModule damaged(CardResources(id, c.bytes));
    ASSERT_NE(damaged.get(), nullptr);
    CardJpeg card;
    // Each damaged layout must still give a coded card, identical to the scanned one.
    ASSERT_TRUE(test::CodedCard(plan, damaged.get(), 100, card));
    EXPECT_TRUE(card.Joined() == expected.Joined());
  }
}

}  // namespace
}  // namespace marrowby
