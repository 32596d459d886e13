// The pack reader against damaged and hostile packs. Every case starts from a
// sound pack and breaks one thing; the reader must refuse it without reading
// outside the bytes it was given (the asan preset checks that part).
#include "platform/resources/pack_format.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_files.h"

namespace marrowby::platform::pack {
namespace {

using test::Bytes;
using test::ToBytes;

// These write fields little-endian, low byte first, so damage can be put over pack fields in
// place; Put32 of 0x12345678 stores 78 56 34 12.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void Put64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// 4 and 8 bytes long: the first block is padded to 16, which is why kConfig sits at data offset
// 16.
const Bytes kPng = ToBytes("AAAA");
const Bytes kConfig = ToBytes("BBBBBBBB");

// Header 0..48, entries 48..96, strings "PNG" 96..104 and "Config" 104..118,
// data from 128: "AAAA" at data offset 0, "BBBBBBBB" at data offset 16.
Bytes SamplePack() {
  const std::vector<Entry> entries = {
      {ResourceId::String(u"PNG"), ResourceId::Number(144), 0, kPng},
      {ResourceId::Number(10), ResourceId::String(u"Config"), 0x804, kConfig},
  };
  Bytes out;
  // EXPECT is used because ASSERT can't be used in a function returning a value; a failed build
  // gives back whatever is in out.
  EXPECT_TRUE(BuildPack(entries, out));
  return out;
}

// Entries are 24 bytes, so after the 48-byte header the second one starts at 72 and the table ends
// at 96, where the strings begin. From the damage cases, an entry holds the type at +0, the name
// at +4, flags at +10, the data offset at +12 and the length at +16.
constexpr std::size_t kEntry0 = 48;
constexpr std::size_t kEntry1 = 72;

TEST(PackFormat, SoundPackReadsBackWithBytesInPlace) {
  const Bytes pack = SamplePack();
  // 152 = data start 128 + Config's offset 16 + its 8 bytes.
  ASSERT_EQ(pack.size(), 152u);
  std::vector<Entry> entries;
  ASSERT_TRUE(ParsePack(pack, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].type.Matches(ResourceId::String(u"png")));
  EXPECT_TRUE(entries[0].name.Matches(ResourceId::Number(144)));
  EXPECT_EQ(Bytes(entries[0].bytes.begin(), entries[0].bytes.end()), kPng);
  // The entry's bytes point into the pack itself: 128 + 0 for PNG, and 128 + 16 = 144 for Config.
  EXPECT_EQ(entries[0].bytes.data(), pack.data() + 128);
  EXPECT_TRUE(entries[1].type.Matches(ResourceId::Number(10)));
  EXPECT_TRUE(entries[1].name.Matches(ResourceId::String(u"CONFIG")));
  // A prefix is not a match; the whole string is compared.
  EXPECT_FALSE(entries[1].name.Matches(ResourceId::String(u"Confi")));
  EXPECT_EQ(entries[1].language, 0x804);
  EXPECT_EQ(Bytes(entries[1].bytes.begin(), entries[1].bytes.end()), kConfig);
  EXPECT_EQ(entries[1].bytes.data(), pack.data() + 144);
}

TEST(PackFormat, NumbersAndNamesNeverMatchEachOther) {
  EXPECT_FALSE(ResourceId::Number(10).Matches(ResourceId::String(u"10")));
  EXPECT_TRUE(ResourceId::String(u"Fonts").Matches(ResourceId::String(u"fONTS")));
  // Only ASCII letters fold.
  EXPECT_FALSE(ResourceId::String(u"\u00e9").Matches(ResourceId::String(u"\u00c9")));
}

// The cases show the header layout: magic at 0, major version at 8, minor at 10, header size at
// 12, entry size at 16, entry count at 20, entries offset at 24, strings offset at 28, then 32,
// data offset at 36, 40, and pack size at 44.
TEST(PackFormat, RefusesDamagedPacks) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // Worked figures: a count of 3 needs 48 + 3 × 24 = 120 bytes, past the strings at 96, and a
  // length of 9 for entry 1 ends at 16 + 9 = 25, past the 24 data bytes. PNG fills 96..104 as a
  // 2-byte length plus three 2-byte units, so byte 100 is its second unit. String references carry
  // the top bit 0x80000000, and an odd offset can't start a 2-byte unit.
  const Case cases[] = {
      {"bad magic", [](Bytes& b) { b[0] = 'X'; }},
      {"next major version", [](Bytes& b) { Put16(b, 8, 2); }},
      {"header size below the fixed part", [](Bytes& b) { Put32(b, 12, 40); }},
      {"entry size below the fixed part", [](Bytes& b) { Put32(b, 16, 20); }},
      {"absurd entry count", [](Bytes& b) { Put32(b, 20, 0xFFFFFFFF); }},
      {"one entry too many runs into the strings", [](Bytes& b) { Put32(b, 20, 3); }},
      {"entries past the end", [](Bytes& b) { Put32(b, 24, 140); }},
      {"strings overlap the entries", [](Bytes& b) { Put32(b, 28, 72); }},
      {"strings past the end", [](Bytes& b) { Put32(b, 32, 0xFFFFFF00); }},
      {"data region past the end", [](Bytes& b) { Put32(b, 40, 25); }},
      {"data region overlaps the header", [](Bytes& b) { Put32(b, 36, 0); }},
      {"pack size says more than there is", [](Bytes& b) { Put32(b, 44, 153); }},
      {"pack size says less than there is", [](Bytes& b) { Put32(b, 44, 151); }},
      {"entry length past the data", [](Bytes& b) { Put32(b, kEntry1 + 16, 9); }},
      {"entry offset past the data", [](Bytes& b) { Put32(b, kEntry0 + 12, 0xFFFFFFF0); }},
      {"entry offset and length wrap", [](Bytes& b) {
         // 8 + 0xFFFFFFFC wraps to 4 in 32-bit arithmetic, so only a check that can't overflow
         // refuses this.
         Put32(b, kEntry0 + 12, 8);
         Put32(b, kEntry0 + 16, 0xFFFFFFFC);
       }},
      {"overlapping entries", [](Bytes& b) { Put32(b, kEntry1 + 12, 2); }},
      {"two entries on the same bytes", [](Bytes& b) {
         // Entry 1 is moved onto entry 0's bytes, offset 0 and length 4.
         Put32(b, kEntry1 + 12, 0);
         Put32(b, kEntry1 + 16, 4);
       }},
      {"string reference past the table", [](Bytes& b) { Put32(b, kEntry0, 0x80000000 | 100); }},
      {"string length past the table", [](Bytes& b) { Put16(b, 96, 0x7FFF); }},
      {"odd string offset", [](Bytes& b) { Put32(b, kEntry0, 0x80000001); }},
      {"empty string", [](Bytes& b) { Put16(b, 96, 0); }},
      {"NUL inside a string", [](Bytes& b) { Put16(b, 100, 0); }},
      {"two entries share a string", [](Bytes& b) { Put32(b, kEntry1 + 4, 0x80000000); }},
      {"number above 16 bits", [](Bytes& b) { Put32(b, kEntry0 + 4, 0x10090); }},
      {"unknown entry flags", [](Bytes& b) { Put16(b, kEntry0 + 10, 1); }},
  };
  for (const auto& c : cases) {
    Bytes pack = SamplePack();
    c.damage(pack);
    // Starting with one element shows that a refused parse clears the output instead of leaving
    // old entries.
    std::vector<Entry> entries(1);
    EXPECT_FALSE(ParsePack(pack, entries)) << c.name;
    EXPECT_TRUE(entries.empty()) << c.name;
  }
}

TEST(PackFormat, RefusesKeysThatDifferOnlyInCase) {
  Bytes pack;
  ASSERT_TRUE(BuildPack({{ResourceId::String(u"png"), ResourceId::Number(144), 0, kPng},
                         {ResourceId::String(u"PNG"), ResourceId::Number(145), 0, kPng}},
                        pack));
  std::vector<Entry> entries;
  ASSERT_TRUE(ParsePack(pack, entries));
  // Changing entry 1's name from 145 to 144 makes png #144 and PNG #144, which are one key once
  // case is ignored.
  Put32(pack, kEntry1 + 4, 144);
  EXPECT_FALSE(ParsePack(pack, entries));
  // The writer refuses them in the first place.
  EXPECT_FALSE(BuildPack({{ResourceId::String(u"png"), ResourceId::Number(144), 0, kPng},
                          {ResourceId::String(u"PNG"), ResourceId::Number(144), 0, kPng}},
                         pack));
}

TEST(PackFormat, LaterMinorVersionsAreRead) {
  Bytes pack = SamplePack();
  // Offset 10 is the minor version; a newer minor is read, while a newer major at offset 8 is
  // refused above.
  Put16(pack, 10, 7);
  std::vector<Entry> entries;
  EXPECT_TRUE(ParsePack(pack, entries));
}

TEST(PackFormat, EveryCutPackIsRefused) {
  const Bytes pack = SamplePack();
  // Every length from 0 to 151, so no prefix of the pack is accepted.
  for (std::size_t size = 0; size < pack.size(); ++size) {
    // A copy of exactly `size` bytes, so an over-read hits the heap redzone.
    const Bytes cut(pack.begin(), pack.begin() + std::ptrdiff_t(size));
    std::vector<Entry> entries;
    EXPECT_FALSE(ParsePack(cut, entries)) << size;
  }
}

TEST(PackFormat, AnySingleByteDamageIsHandled) {
  const Bytes pack = SamplePack();
  // 152 positions × 5 values = 760 variants; each may be read or refused, but anything read must
  // point inside the damaged buffer.
  for (std::size_t at = 0; at < pack.size(); ++at) {
    for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      Bytes damaged = pack;
      damaged[at] = value;
      std::vector<Entry> entries;
      if (ParsePack(damaged, entries)) {
        for (const auto& e : entries) {
          ASSERT_GE(e.bytes.data(), damaged.data());
          ASSERT_LE(e.bytes.data() + e.bytes.size(), damaged.data() + damaged.size());
        }
      }
    }
  }
}

TEST(PackFormat, WriterRefusesInvalidIds) {
  Bytes pack;
  EXPECT_FALSE(BuildPack({{ResourceId::String(u""), ResourceId::Number(1), 0, kPng}}, pack));
  EXPECT_FALSE(BuildPack(
      {{ResourceId::String(std::u16string(u"a\0b", 3)), ResourceId::Number(1), 0, kPng}}, pack));
  // An empty list is allowed and reads back as no entries.
  EXPECT_TRUE(BuildPack({}, pack));
  std::vector<Entry> entries;
  EXPECT_TRUE(ParsePack(pack, entries));
  EXPECT_TRUE(entries.empty());
}

// A file carrying the sample pack after a 3-byte lead.
Bytes SampleFile() {
  Bytes file = ToBytes("abc");
  const Bytes pack = SamplePack();
  // PackOffsetFor(3) is 16, as checked below, so 13 zero bytes pad the lead before the pack.
  file.resize(PackOffsetFor(file.size()), 0);
  file.insert(file.end(), pack.begin(), pack.end());
  // The trailer records lead size 3 and pack size 152.
  const Bytes trailer = MakeTrailer(3, pack.size());
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

TEST(PackTrailer, PlacesThePackAfterTheLead) {
  const Bytes file = SampleFile();
  FileLayout layout;
  ASSERT_EQ(LocatePack(file, layout), Locate::kPack);
  EXPECT_EQ(layout.leadSize, 3u);
  EXPECT_EQ(layout.pack.data(), file.data() + 16);
  EXPECT_EQ(layout.pack.size(), SamplePack().size());

  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const Bytes& plain : {Bytes{}, ToBytes("short"), Bytes(100, 'x')}) {
    SCOPED_TRACE(::testing::Message() << plain.size() << " bytes");
    [&] {
      // Files of 0, 5 and 100 bytes have no trailer, so the whole file counts as lead and the pack
      // is empty.
      ASSERT_EQ(LocatePack(plain, layout), Locate::kNoPack);
      EXPECT_EQ(layout.leadSize, plain.size());
      EXPECT_TRUE(layout.pack.empty());
    }();
  }
}

TEST(PackTrailer, RefusesFiguresThatDoNotFitTheFile) {
  // t is where the trailer starts. The cases show it holds the lead size at t, the padding at t +
  // 8 and the pack size at t + 16, each 64 bits.
  const std::size_t t = SampleFile().size() - kTrailerSize;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // A lead of 17 ends after the pack start at 16. A lead of 0 with padding 16 still lands the pack
  // at 16, but padding must stay below 16.
  const Case cases[] = {
      {"pack longer than the file", [&](Bytes& b) { Put64(b, t + 16, 153); }},
      {"pack shorter than the space", [&](Bytes& b) { Put64(b, t + 16, 151); }},
      {"lead after the pack", [&](Bytes& b) { Put64(b, t, 17); }},
      {"padding of 16 or more", [&](Bytes& b) { Put64(b, t, 0); Put64(b, t + 8, 16); }},
      {"offset that wraps", [&](Bytes& b) {
         // Twice 2^64 − 5 wraps to 2^64 − 10, so the sum must be checked without overflow.
         Put64(b, t, ~std::uint64_t(0) - 4);
         Put64(b, t + 8, ~std::uint64_t(0) - 4);
         Put64(b, t + 16, 173);
       }},
  };
  for (const auto& c : cases) {
    Bytes file = SampleFile();
    c.damage(file);
    FileLayout layout;
    // kDamaged, not kNoPack: a trailer is present, but its figures don't fit the file.
    EXPECT_EQ(LocatePack(file, layout), Locate::kDamaged) << c.name;
  }
}

}  // namespace
}  // namespace marrowby::platform::pack
