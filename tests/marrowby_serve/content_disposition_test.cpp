// A card's Content-Disposition: the plain filename is readable ASCII (what
// curl -OJ saves), the full name rides in filename*.
#include "serve/content_disposition.h"

#include <gtest/gtest.h>

#include "card/card_file_name.h"

namespace marrowby::serve {
namespace {

// The quoted filename keeps a name that is plain ASCII. A name with non-ASCII, a quote, a
// backslash or a percent falls back to "card" plus the kill text. It becomes just card.jpg when
// the kill text is not ASCII either. filename* carries the full UTF-8 name percent-encoded, with
// quote, backslash and percent escaped too. A right-to-left override becomes "_" in both forms.
TEST(CardContentDisposition, PlainNameIsReadableAscii) {
  struct Case {
    const char* what;
    std::u16string name;
    std::u16string kills;
    std::string expected;
  };
  const Case cases[] = {
      {"ASCII name kept", u"Rook", u"12", R"(inline; filename="Rook_12.jpg"; filename*=UTF-8''Rook_12.jpg)"},
      {"Chinese name", u"小明", u"12",
       R"(inline; filename="card_12.jpg"; filename*=UTF-8''%E5%B0%8F%E6%98%8E_12.jpg)"},
      {"mixed name", u"Tavi_小明", u"7",
       R"(inline; filename="card_7.jpg"; filename*=UTF-8''Tavi_%E5%B0%8F%E6%98%8E_7.jpg)"},
      {"quote, backslash, percent", u"a\"b\\c%41", u"3",
       R"(inline; filename="card_3.jpg"; filename*=UTF-8''a%22b%5Cc%2541_3.jpg)"},
      {"kills with nothing ASCII", u"小明", u"十二",
       R"(inline; filename="card.jpg"; filename*=UTF-8''%E5%B0%8F%E6%98%8E_%E5%8D%81%E4%BA%8C.jpg)"},
      {"right-to-left override", u"abc\u202Egpj.exe", u"1",
       R"(inline; filename="abc_gpj.exe_1.jpg"; filename*=UTF-8''abc_gpj.exe_1.jpg)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The kill text is passed again alongside the built file name because the fallback plain name
    // is made from it alone.
    EXPECT_EQ(CardContentDisposition(CardFileName(c.name, c.kills), c.kills), c.expected);
  }
}

}  // namespace
}  // namespace marrowby::serve
