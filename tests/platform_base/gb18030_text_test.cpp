// GB18030 read by the system's converter, on both systems: the bytes are
// written out here as GB18030 encodes them.
#include "platform/base/gb18030_text.h"

#include <gtest/gtest.h>

namespace marrowby::platform {
namespace {

TEST(Gb18030Text, ReadsGbkAndRefusesWhatIsNot) {
  struct Case {
    const char* name;
    std::string_view bytes;
    const char* utf8;  // null: refused
  } const cases[] = {
      {"ASCII", "mode,kills", "mode,kills"},
      {"GBK names", "\xD6\xBE\xC7\xBF,\xD5\xC5\xC8\xFD", "志强,张三"},
      {"GBK symbols", "\xA1\xA4\xA1\xA2", "·、"},
      {"empty", "", ""},
      {"a lead byte with no trail", "a\xD6", nullptr},
      {"a lead byte before a space", "\x81 ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> text = Gb18030ToUtf8(c.bytes);
    if (c.utf8 == nullptr) {
      EXPECT_FALSE(text.ok());
      EXPECT_FALSE(text.reason().empty());
    } else {
      ASSERT_TRUE(text.ok()) << text.reason();
      EXPECT_EQ(text.value(), c.utf8);
    }
  }
}

// GB18030's four-byte forms reach past GBK. A Windows without code page
// 54936 (Wine) converts GBK only, and says so.
TEST(Gb18030Text, ReadsTheFourByteFormsOrSaysItReadsGbkOnly) {
  const Result<std::string> text = Gb18030ToUtf8("\x95\x32\x82\x36\x81\x30\x81\x30");
  if (!text.ok()) {
    EXPECT_EQ(text.reason(), "not GBK text (this system converts GBK, not all of GB18030)");
    return;
  }
  EXPECT_EQ(text.value(), "𠀀\u0080");
}

}  // namespace
}  // namespace marrowby::platform
