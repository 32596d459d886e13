// A batch file's bytes as text: the encodings sheets are saved in, the
// accident of GBK that is valid UTF-8, and what no sheet looks like. The
// GBK and UTF-16 bytes are written out here, not made by the code.
#include "batch/batch_text.h"

#include <gtest/gtest.h>

namespace marrowby {
namespace {

TEST(BatchText, TellsTheEncodingAndSaysWhenItIsGb18030) {
  using enum BatchEncoding;
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    std::string_view bytes;
    BatchEncoding encoding;
    const char* text;       // null: refused
    const char* notice;     // a part of the GB18030 notice; null: none
  } const cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFname1\n张三"sv, Detect, "name1\n张三", nullptr},
      {"UTF-8 Chinese", "name1\n张三", Detect, "name1\n张三", nullptr},
      // Read as GB18030 these would be CJK too (Zo毛), but no word mixes scripts.
      {"UTF-8 Latin letters", "Zo\xC3\xAB \xC3\x90or\xC4\x91" "e", Detect, "Zoë Ðorđe", nullptr},
      {"a byte-order mark wins over --encoding", "\xEF\xBB\xBF\xC3\xAB", Gb18030, "ë", nullptr},
      // 志强 思远 梅英 in GBK: valid UTF-8 ("־ǿ ˼Զ ÷Ӣ").
      {"GBK that is UTF-8 by accident", "\xD6\xBE\xC7\xBF \xCB\xBC\xD4\xB6 \xC3\xB7\xD3\xA2",
       Detect, "志强 思远 梅英", "('־ǿ' for '志强')"},
      {"the same forced to UTF-8", "\xD6\xBE\xC7\xBF \xCB\xBC\xD4\xB6", Utf8, "־ǿ ˼Զ", nullptr},
      {"GBK that is not UTF-8", "\xC4\xA3\xCA\xBD,\xD5\xC5\xC8\xFD", Detect, "模式,张三",
       "not UTF-8, so read as GB18030"},
      {"GBK asked for: no notice", "\xD5\xC5\xC8\xFD", Gb18030, "张三", nullptr},
      {"neither UTF-8 nor GB18030 is kept as it is", "a\xFF", Detect, "a\xFF", nullptr},
      {"not GB18030 when asked", "a\xFF", Gb18030, nullptr, nullptr},
      {"UTF-16LE with its mark", "\xFF\xFE" "a\0\t\0\x0F\x5C" "\r\0\n\0"sv, Detect, "a\t小\r\n",
       nullptr},
      {"UTF-16BE with its mark", "\xFE\xFF\0a\x5C\x0F"sv, Detect, "a小", nullptr},
      {"UTF-16 cut inside a character", "\xFF\xFE" "a\0b"sv, Detect, nullptr, nullptr},
      {"empty", "", Detect, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::Result<BatchText> text = DecodeBatchText(c.bytes, c.encoding);
    if (c.text == nullptr) {
      EXPECT_FALSE(text.ok());
      continue;
    }
    ASSERT_TRUE(text.ok()) << text.reason();
    EXPECT_EQ(text->utf8, c.text);
    if (c.notice == nullptr) {
      EXPECT_EQ(text->gb18030Notice, "");
    } else {
      EXPECT_NE(text->gb18030Notice.find(c.notice), std::string::npos) << text->gb18030Notice;
    }
  }
}

TEST(BatchText, SaysWhatAFileThatIsNoSheetLooksLike) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view bytes;
    const char* says;
  } const cases[] = {
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"sv, "this looks like a picture (JPEG), not a CSV"},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv, "a picture (PNG)"},
      {"PK\x03\x04\x14\0\x06\0"sv, "a zip archive, such as an .xlsx workbook"},
      {"m\0o\0d\0e\0\t\0n\0a\0m\0e\0"sv, "UTF-16 text without a byte-order mark"},
      {"\0m\0o\0d\0e\0\t\0n\0a\0m\0e"sv, "UTF-16 text without a byte-order mark"},
      {"mode,name1\n\x01\x02\0\x03"sv, "binary data"},
  };
  for (const Case& c : cases) {
    const platform::Result<BatchText> text = DecodeBatchText(c.bytes, BatchEncoding::Detect);
    ASSERT_FALSE(text.ok()) << c.says;
    EXPECT_NE(text.reason().find(c.says), std::string::npos) << text.reason();
    EXPECT_NE(text.reason().find("save the sheet as CSV UTF-8"), std::string::npos);
    EXPECT_EQ(text.reason().find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace marrowby
