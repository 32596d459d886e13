// The message catalog reader over a .mo written out byte by byte, and the
// filling of a message's {N} places.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/message_catalog.h"
#include "cli/translation.h"

namespace marrowby::cli {
namespace {

// Two messages, "a" -> 甲 and "b c" -> 乙, as msgfmt lays them out: the
// header (magic, revision, count, the two tables' offsets, no hash table),
// the originals' and the translations' (length, offset) pairs, the strings
// with their NULs.
std::vector<std::uint8_t> TwoMessages(bool bigEndian) {
  const std::uint32_t words[] = {0x950412DE, 0, 2, 28, 44, 0, 0,
                                 1, 60, 3, 62,   // originals
                                 3, 66, 3, 70};  // translations
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t word : words) {
    for (int i = 0; i < 4; ++i) {
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      bytes.push_back(std::uint8_t(word >> shift));
    }
  }
  const std::string strings = std::string("a\0b c\0", 6) + "甲" + '\0' + "乙" + '\0';
  bytes.insert(bytes.end(), strings.begin(), strings.end());
  return bytes;
}

TEST(MessageCatalog, FindsTranslationsAndRefusesDamage) {
  for (const bool bigEndian : {false, true}) {
    const std::vector<std::uint8_t> bytes = TwoMessages(bigEndian);
    const MessageCatalog catalog(bytes);
    ASSERT_TRUE(catalog.valid());
    EXPECT_EQ(catalog.Translate("a"), "甲");
    EXPECT_EQ(catalog.Translate("b c"), "乙");
    EXPECT_EQ(catalog.Translate("b"), std::nullopt);
    EXPECT_EQ(catalog.Translate(""), std::nullopt);
    EXPECT_EQ(catalog.Translate("z"), std::nullopt);
  }

  struct Damage {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  } const damages[] = {
      {"another magic", 0, 0x00},
      {"a count past the file", 8, 0xFF},
      {"a table past the file", 16, 0xF0},
  };
  for (const Damage& d : damages) {
    std::vector<std::uint8_t> bytes = TwoMessages(false);
    bytes[d.at] = d.value;
    const MessageCatalog catalog(bytes);
    EXPECT_FALSE(catalog.valid()) << d.name;
    EXPECT_EQ(catalog.Translate("a"), std::nullopt) << d.name;
  }
  // A string past the end (its NUL cut off): no translation, no read beyond.
  std::vector<std::uint8_t> cut = TwoMessages(false);
  cut.resize(cut.size() - 1);
  EXPECT_EQ(MessageCatalog(cut).Translate("b c"), std::nullopt);
  EXPECT_EQ(MessageCatalog(cut).Translate("a"), "甲");
  EXPECT_FALSE(MessageCatalog(std::vector<std::uint8_t>(10, 0)).valid());
}

TEST(Translation, FillPutsEachValueInItsPlace) {
  EXPECT_EQ(Fill("{0} of {1} cards made", {"3", "5"}), "3 of 5 cards made");
  EXPECT_EQ(Fill("已生成 {0} 张，共 {1} 张", {"3", "5"}), "已生成 3 张，共 5 张");
  EXPECT_EQ(Fill("{1} before {0}, {1} again", {"a", "b"}), "b before a, b again");
  // Braces that are no place stay: a JSON example, a place without a value.
  EXPECT_EQ(Fill("{\"kills\": 12} {2} {", {"x"}), "{\"kills\": 12} {2} {");
}

}  // namespace
}  // namespace marrowby::cli
