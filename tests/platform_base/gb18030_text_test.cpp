// GB18030 read by the system's converter, on both systems: the bytes are
// written out here as GB18030 encodes them.
#include "platform/base/gb18030_text.h"

#include <gtest/gtest.h>

namespace marrowby::platform {
namespace {

TEST(Gb18030Text, ReadsGbkAndTheFourByteForms) {
  struct Case {
    const char* name;
    std::string_view bytes;
    const char* utf8;  // null: refused
  } const cases[] = {
      {"ASCII", "mode,kills", "mode,kills"},
      {"GBK names", "\xD6\xBE\xC7\xBF,\xD5\xC5\xC8\xFD", "志强,张三"},
      {"GBK symbols", "\xA1\xA4\xA2\xE3", "·€"},
      {"four bytes: beyond GBK", "\x95\x32\x82\x36", "𠀀"},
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

}  // namespace
}  // namespace marrowby::platform
