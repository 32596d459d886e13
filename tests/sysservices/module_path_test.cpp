#include "sysservices/module_path.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/base/utf.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using platform::Utf16ToUtf8;

TEST(FindLastChar, SearchesOnlyTheGivenLength) {
  const char16_t* text = u"a/b/c/";
  struct Case {
    int length;
    int found;  // index, or -1 for null
  };
  const Case cases[] = {
      {-1, 5},  // its own length
      {6, 5},   // the final character of the length counts
      {5, 3},
      {2, 1},
      {1, -1},
      {0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const char16_t* hit = FindLastChar(text, u'/', c.length);
    EXPECT_EQ(hit == nullptr ? -1 : int(hit - text), c.found);
  }
  EXPECT_EQ(FindLastChar(u"abc", u'/', -1), nullptr);
  EXPECT_EQ(FindLastChar(static_cast<const char16_t*>(nullptr), u'/', -1), nullptr);
  // A length may run past a NUL: the characters are examined as given.
  const char16_t embedded[] = {u'x', u'\0', u'/', u'y'};
  EXPECT_EQ(FindLastChar(embedded, u'/', 4), embedded + 2);
}

TEST(GetModuleDirectory, EndsWithASlashReadyForAFileName) {
  std::array<char16_t, 260> buffer{};
  buffer.fill(u'#');
  ASSERT_TRUE(GetModuleDirectory(buffer.data()));
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(Utf16ToUtf8(buffer.data()), self.substr(0, self.rfind('/') + 1));
  EXPECT_FALSE(GetModuleDirectory(nullptr));
}

}  // namespace
}  // namespace marrowby
