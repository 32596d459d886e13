// Records through files and resource packs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "info/client_info.h"
#include "info/user_info.h"
#include "platform/base/utf.h"
#include "platform/resources/resources.h"
#include "record_test_util.h"
#include "tests/support/program_run.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using namespace platform;
using test::Serialize;
using test::TextOf;

using test::ReadFileBytes;

class InfoCarriers : public ::testing::Test {
 protected:
  // Counting open resource handles before and after each test makes any handle left open by a load
  // or save path fail in TearDown.
  void SetUp() override { handlesBefore_ = OpenResourceHandleCount(); }
  void TearDown() override { EXPECT_EQ(OpenResourceHandleCount(), handlesBefore_); }

  std::u16string Path(const std::string& name) const {
    return Utf8ToUtf16((dir_ / name).string());
  }

  // A file carrying some program bytes and one unrelated resource.
  std::u16string Library(const std::string& name) {
    std::ofstream(dir_ / name, std::ios::binary) << "program bytes";
    const std::u16string path = Path(name);
    // A DATA resource with id 1 and language 0 gives the later tests an unrelated resource that
    // saving a record must leave in place.
    HANDLE update = BeginUpdateResourceW(path.c_str(), 0);
    EXPECT_NE(update, nullptr);
    const char other[] = "other resource";
    EXPECT_TRUE(UpdateResourceW(update, u"DATA", MAKEINTRESOURCEW(1), 0, other, sizeof other));
    EXPECT_TRUE(EndUpdateResourceW(update, 0));
    return path;
  }

  // Besides the style, it sets a non-ASCII app name, a URL and an interval, so the round trips
  // carry more than one entry.
  static CClientInfo Sample() {
    CClientInfo info;
    info.SetStyle(0x400);
    info.SetApp(u"样例");
    info.SetConfig(u"http://127.0.0.1/sample/update.xml");
    info.SetInterval(42);
    return info;
  }

  const test::ScratchFolder folder_{"info_carriers_test"};
  const fs::path& dir_ = folder_.path();
  std::size_t handlesBefore_ = 0;
};

TEST_F(InfoCarriers, FilesRoundTripInBothForms) {
  const CClientInfo sample = Sample();
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (bool scramble : {false, true}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    [&] {
      const std::u16string path = Path(scramble ? "s.rec" : "p.rec");
      const std::vector<std::uint8_t> expected = Serialize(sample, scramble);
      // The count SaveToFile returns must equal the length of the serialized block, and the file
      // must hold exactly those bytes.
      EXPECT_EQ(sample.SaveToFile(path.c_str(), scramble), expected.size());
      const std::string onDisk = ReadFileBytes(Utf16ToUtf8(path));
      EXPECT_EQ(std::vector<std::uint8_t>(onDisk.begin(), onDisk.end()), expected);

      CClientInfo back;
      ASSERT_TRUE(back.LoadFromFile(path.c_str()));
      EXPECT_EQ(TextOf(back), TextOf(sample));
    }();
  }
}

TEST_F(InfoCarriers, FileFailures) {
  CClientInfo info;
  EXPECT_FALSE(info.LoadFromFile(Path("missing.rec").c_str()));
  EXPECT_FALSE(info.LoadFromFile(nullptr));
  EXPECT_EQ(info.SaveToFile(Path("no/such/dir.rec").c_str(), true), 0u);
  EXPECT_EQ(info.SaveToFile(nullptr, true), 0u);
  EXPECT_EQ(TextOf(info), TextOf(CClientInfo()));  // untouched
}

TEST_F(InfoCarriers, ResourcesRoundTripAndKeepOtherResources) {
  const CClientInfo sample = Sample();
  const std::u16string library = Library("lib.bin");
  for (bool scramble : {true, false}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    [&] {
      const std::vector<std::uint8_t> expected = Serialize(sample, scramble);
      EXPECT_EQ(sample.SaveToResource(library.c_str(), u"CLIENT", 7, scramble), expected.size());

      CClientInfo back;
      // The type is asked for in lower case although it was saved as CLIENT, so the load must
      // match type names without regard to case.
      ASSERT_TRUE(back.LoadFromLibrary(library.c_str(), u"client", 7));
      EXPECT_EQ(TextOf(back), TextOf(sample));

      HMODULE module = LoadLibraryW(library.c_str());
      ASSERT_NE(module, nullptr);
      // Stored under Chinese (Simplified), as the bytes SerializeBytes makes.
      HRSRC found = FindResourceExW(module, u"CLIENT", MAKEINTRESOURCEW(7), 0x804);
      ASSERT_NE(found, nullptr);
      ASSERT_EQ(SizeofResource(module, found), expected.size());
      const auto* bytes =
          static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
      EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + expected.size()), expected);
      // The unrelated resource that Library added must survive the update.
      EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), u"DATA"), nullptr);

      CClientInfo viaModule;
      // LoadFromModule is given the module already loaded above, which is a third path to the same
      // stored bytes.
      EXPECT_TRUE(viaModule.LoadFromModule(module, u"CLIENT", 7));
      EXPECT_EQ(TextOf(viaModule), TextOf(sample));
      FreeLibrary(module);
    }();
  }
  // Storing resources must not rewrite the carrier's leading program bytes.
  EXPECT_EQ(ReadFileBytes(Utf16ToUtf8(library)).substr(0, 13), "program bytes");
}

TEST_F(InfoCarriers, ResourceFailuresLeaveTheRecordAlone) {
  const std::u16string library = Library("lib.bin");
  // A scrambled record with its body damaged.
  std::vector<std::uint8_t> damaged = Serialize(Sample(), true);
  // Byte 12 lies inside the body, past the 10-byte header, so the stored block no longer parses.
  damaged[12] ^= 0x40;
  HANDLE update = BeginUpdateResourceW(library.c_str(), 0);
  ASSERT_TRUE(UpdateResourceW(update, u"CLIENT", MAKEINTRESOURCEW(9), 0x804, damaged.data(),
                              DWORD(damaged.size())));
  ASSERT_TRUE(EndUpdateResourceW(update, 0));

  CClientInfo info;
  const std::u16string before = TextOf(info);
  // Every failing load below must leave the record as it was. The test checks this by comparing
  // text forms before and after.
  EXPECT_FALSE(info.LoadFromLibrary(library.c_str(), u"CLIENT", 9));
  EXPECT_FALSE(info.LoadFromLibrary(library.c_str(), u"CLIENT", 8));     // no such id
  EXPECT_FALSE(info.LoadFromLibrary(Path("missing.bin").c_str(), u"CLIENT", 7));
  EXPECT_FALSE(info.LoadFromLibrary(nullptr, u"CLIENT", 7));
  EXPECT_FALSE(info.LoadFromModule(nullptr, nullptr, 7));
  EXPECT_EQ(TextOf(info), before);

  // A save to a missing carrier returns 0 and, as the next check shows, does not create the file.
  EXPECT_EQ(Sample().SaveToResource(nullptr, u"CLIENT", 7, true), 0u);
  EXPECT_EQ(Sample().SaveToResource(Path("missing.bin").c_str(), u"CLIENT", 7, true), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "missing.bin"));
}

TEST_F(InfoCarriers, UserRecordSavesOnlyItsStyle) {
  CUserInfo user;
  user.SetUserText1(u"not saved");
  const std::u16string path = Path("user.rec");
  // Style 0 serializes to no text, so the plain form is the 2-byte mark alone and the scrambled
  // form is the 10-byte header alone. The text set above does not travel.
  EXPECT_EQ(user.SaveToFile(path.c_str(), false), 2u);  // style 0: the mark alone
  EXPECT_EQ(user.SaveToFile(path.c_str(), true), 10u);   // the bare header
  user.SetStyle(0x400);
  ASSERT_GT(user.SaveToFile(path.c_str(), true), 10u);

  CUserInfo back;
  back.SetUserText2(u"kept");
  // Loading replaces the style but leaves the in-memory texts alone: UserText1 stays empty and
  // UserText2 keeps "kept".
  ASSERT_TRUE(back.LoadFromFile(path.c_str()));
  EXPECT_EQ(back.GetStyle(), 0x400u);
  EXPECT_EQ(std::u16string(back.GetUserText1()), u"");
  EXPECT_EQ(std::u16string(back.GetUserText2()), u"kept");
}

}  // namespace
}  // namespace marrowby
