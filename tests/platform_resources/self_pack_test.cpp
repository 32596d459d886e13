// The executable's own pack: this suite links the pack made from
// pack/resources.list, the way the programs link resources/resources.list.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/resources/resources.h"
#include "test_files.h"

extern "C" const unsigned char marrowby_resource_pack_begin[];
extern "C" const unsigned char marrowby_resource_pack_end[];

namespace marrowby::platform {
namespace {

std::string Fixture(const char* name) {
  return std::string(MARROWBY_SOURCE_DIR) + "/tests/platform_resources/pack/" + name;
}

TEST(SelfPack, FindsTheListedFilesWhereTheyWereLinked) {
  HMODULE self = GetModuleHandleW(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), self);
  struct Case {
    LPCWSTR type;
    LPCWSTR name;
    const char* file;
  };
  const Case cases[] = {
      {u"png", MAKEINTRESOURCEW(144), "template.jpg"},
      {u"Fonts", MAKEINTRESOURCEW(137), "font-0.bin"},  // the neutral one first
      {MAKEINTRESOURCEW(10), u"config", "config.txt"},
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    [&] {
      const HRSRC found = FindResourceW(self, c.name, c.type);
      ASSERT_NE(found, nullptr) << c.file;
      const auto* bytes =
          static_cast<const unsigned char*>(LockResource(LoadResource(self, found)));
      const auto expected = test::ReadBytes(Fixture(c.file));
      ASSERT_EQ(SizeofResource(self, found), expected.size()) << c.file;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes)) << c.file;
      EXPECT_GE(bytes, marrowby_resource_pack_begin) << c.file;
      EXPECT_LE(bytes + expected.size(), marrowby_resource_pack_end) << c.file;
    }();
  }
  const HRSRC chinese = FindResourceExW(self, u"FONTS", MAKEINTRESOURCEW(137), 0x804);
  ASSERT_NE(chinese, nullptr);
  EXPECT_EQ(SizeofResource(self, chinese), test::ReadBytes(Fixture("font-2052.bin")).size());
  // A null module stands for the executable too.
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(144), u"PNG"), nullptr);
}

TEST(SelfPack, CannotBeFreedAndHasNoNamedSiblings) {
  HMODULE self = GetModuleHandleW(nullptr);
  EXPECT_FALSE(FreeLibrary(self));
  EXPECT_NE(FindResourceW(self, MAKEINTRESOURCEW(144), u"PNG"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"kernel32.dll"), nullptr);
}

}  // namespace
}  // namespace marrowby::platform
