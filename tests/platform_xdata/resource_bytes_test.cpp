/*
 * Tests GetResourceBytes against a scratch module that the fixture writes, gives two resources
 * through the resource-update calls and loads with LoadLibraryW. A null buffer asks only for the
 * size, and a buffer receives at most its own length. Every missing resource or bad argument
 * yields 0. The last fixture test follows the measure, EnsureCapacity, copy, SetSize sequence that
 * XData users follow.
 */
#include "platform/resources/resource_bytes.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/resources/xdata.h"
#include "platform/base/utf.h"
#include "tests/support/scratch_folder.h"

namespace marrowby {
namespace {

using namespace platform;

const std::string kTemplate = "\xFF\xD8\xFF\xE0 sixteen bytes";

// A module over a small file carrying "PNG" 144 (neutral) and "INFO" 7 (2052).
class ResourceBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string path = dir_.File16("module");
    std::ofstream(dir_.File("module")) << "lead";
    // The 0 keeps existing resources rather than deleting them; the 0 passed to EndUpdateResourceW
    // below commits the changes instead of discarding them.
    HANDLE update = BeginUpdateResourceW(path.c_str(), 0);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(UpdateResourceW(update, u"PNG", MAKEINTRESOURCEW(144), 0, kTemplate.data(),
                                DWORD(kTemplate.size())));
    // The six bytes are the three UTF-16 units of k=v with no terminator, so
    // RecordPatternEndsWithZeros depends on the block to supply the NUL.
    ASSERT_TRUE(UpdateResourceW(update, u"INFO", MAKEINTRESOURCEW(7), 0x804, u"k=v", 6));
    ASSERT_TRUE(EndUpdateResourceW(update, 0));
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  test::ScratchFolder dir_;
  HMODULE module_ = nullptr;
};

TEST_F(ResourceBytesTest, MeasuresAndCopies) {
  // A null buffer of size 0 returns the full size without copying anything, and the type lookup
  // ignores case, so lower-case png finds PNG.
  EXPECT_EQ(GetResourceBytes(nullptr, 0, module_, u"png", 144), kTemplate.size());
  char buffer[64] = {};
  EXPECT_EQ(GetResourceBytes(buffer, sizeof buffer, module_, u"PNG", 144), kTemplate.size());
  EXPECT_EQ(std::string(buffer, kTemplate.size()), kTemplate);
  // Only the low 16 bits of the id count.
  EXPECT_EQ(GetResourceBytes(nullptr, 0, module_, u"PNG", 0x10000 + 144), kTemplate.size());
}

TEST_F(ResourceBytesTest, SmallBufferGetsOnlyWhatFits) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // With room for only 4 bytes, the return is the count copied rather than the resource's size,
  // and buffer bytes from index 4 on keep their '#' fill.
  EXPECT_EQ(GetResourceBytes(buffer, 4, module_, u"PNG", 144), 4u);
  EXPECT_EQ(std::string(buffer, 8), kTemplate.substr(0, 4) + "####");
}

TEST_F(ResourceBytesTest, NothingForMissingResourcesOrArguments) {
  char buffer[8];
  struct Case {
    const char* name;
    HMODULE module;
    const char16_t* type;
    int id;
  };
  const Case cases[] = {
      {"missing id", module_, u"PNG", 145},
      {"missing type", module_, u"JPEG", 144},
      {"null type", module_, nullptr, 144},
      {"null module", nullptr, u"PNG", 144},
      {"freed module", reinterpret_cast<HMODULE>(0x1235), u"PNG", 144},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetResourceBytes(nullptr, 0, c.module, c.type, c.id), 0u) << c.name;
    EXPECT_EQ(GetResourceBytes(buffer, sizeof buffer, c.module, c.type, c.id), 0u) << c.name;
  }
}

// The records' pattern: size, EnsureCapacity(size), copy, SetSize. The block's
// two zero bytes then follow the resource bytes at once, so text read from a
// resource ends with a UTF-16 NUL.
TEST_F(ResourceBytesTest, RecordPatternEndsWithZeros) {
  const std::uint32_t size = GetResourceBytes(nullptr, 0, module_, u"INFO", 7);
  ASSERT_EQ(size, 6u);
  XData x;
  ASSERT_TRUE(x.EnsureCapacity(size, true));
  x.SetSize(GetResourceBytes(x.data, x.capacity, module_, u"INFO", 7));
  EXPECT_EQ(x.size, 6u);
  char16_t text[4];
  // Capacity equals the 6-byte size here, so bytes 6 and 7 are the block's two zero bytes, and the
  // copied array ends with the UTF-16 NUL that std::u16string stops at.
  std::memcpy(text, x.data, 8);
  EXPECT_EQ(std::u16string(text), u"k=v");
}

TEST(ResourceBytesSelf, ExecutableWithoutAPackHasNoResources) {
  const HMODULE self = GetModuleHandleW(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetResourceBytes(nullptr, 0, self, u"PNG", 144), 0u);
}

}  // namespace
}  // namespace marrowby
