// Files as modules: reading a pack through the Windows-style calls, updating
// it in place, and refusing what is not ours to read.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>

#include "platform/resources/pack_format.h"
#include "platform/resources/resources.h"
#include "test_files.h"

namespace marrowby::platform {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::ScratchFolder;
using test::ToBytes;
using test::WriteBytes;

// Language for the second variant of a key; it must differ from LANG_NEUTRAL so lookups can tell
// the two PNG #144 entries apart.
constexpr WORD kChinese = 0x804;
// Bytes the program file starts with; each update test checks they stay first in the file, so the
// pack has to go after them rather than replace them.
const Bytes kLead = ToBytes("#!/bin/sh\necho 'the file keeps this part'\n");

// The bytes of a resource, or nothing when it is not found.
std::optional<Bytes> Resource(HMODULE module, LPCWSTR type, LPCWSTR name,
                              std::optional<WORD> language = std::nullopt) {
  // The two calls take type and name in opposite orders: FindResourceW is (module, name, type) and
  // FindResourceExW is (module, type, name, language). With no language, the cases below show PNG
  // #144 gives its neutral entry, while PNG #145, stored only with kChinese, still gives that one.
  const HRSRC found = language ? FindResourceExW(module, type, name, *language)
                               : FindResourceW(module, name, type);
  if (found == nullptr) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  if (bytes == nullptr) return std::nullopt;
  // SizeofResource gives the length, so a zero-byte resource becomes an empty Bytes, which is not
  // std::nullopt; the FONTS cases rely on that difference.
  return Bytes(bytes, bytes + SizeofResource(module, found));
}

// Runs one begin, change and end cycle on the file. It commits only when changes returns true and
// otherwise discards, so a half-made set of changes is never written. It returns false if the file
// can't be opened for update, a change fails or the commit fails.
bool Update(const std::u16string& path, bool deleteExisting,
            const std::function<bool(HANDLE)>& changes) {
  HANDLE update = BeginUpdateResourceW(path.c_str(), deleteExisting);
  if (update == nullptr) return false;
  if (!changes(update)) {
    // A second argument of 1 discards and still ends the handle, so TearDown's count stays even.
    EndUpdateResourceW(update, 1);
    return false;
  }
  return EndUpdateResourceW(update, 0) != 0;
}

// Never null data: null with size 0 would delete the resource.
bool Put(HANDLE update, LPCWSTR type, LPCWSTR name, WORD language, const Bytes& bytes) {
  // The empty string literal gives a non-null pointer to pass with size 0, so an empty Bytes
  // stores an empty resource.
  const void* data = bytes.empty() ? static_cast<const void*>("") : bytes.data();
  return UpdateResourceW(update, type, name, language, data, DWORD(bytes.size())) != 0;
}

// Each test gets a fresh scratch folder holding a file named program that contains only kLead.
// TearDown compares the number of open resource handles with the one taken in SetUp, so a test
// that leaves a module or an update handle open fails there.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    baseline_ = OpenResourceHandleCount();
    // path_ is the UTF-16 name for the W calls; dir_.File("program") is the same file for the byte
    // helpers.
    path_ = dir_.File16("program");
    WriteBytes(dir_.File("program"), kLead);
  }
  void TearDown() override { EXPECT_EQ(OpenResourceHandleCount(), baseline_); }

  // The program file with a few resources of each kind of id.
  void AddSampleResources() {
    // Covers a string type with a number name, a number type with a string name, one key in two
    // languages, a key held only in kChinese and a zero-byte resource.
    ASSERT_TRUE(Update(path_, false, [](HANDLE u) {
      return Put(u, u"PNG", MAKEINTRESOURCEW(144), LANG_NEUTRAL, ToBytes("neutral template")) &&
             Put(u, u"PNG", MAKEINTRESOURCEW(144), kChinese, ToBytes("chinese template")) &&
             Put(u, u"PNG", MAKEINTRESOURCEW(145), kChinese, ToBytes("only chinese")) &&
             Put(u, MAKEINTRESOURCEW(10), u"Config", LANG_NEUTRAL, ToBytes("key=value")) &&
             Put(u, u"FONTS", MAKEINTRESOURCEW(137), LANG_NEUTRAL, Bytes{});
    }));
  }

  ScratchFolder dir_;
  std::u16string path_;
  std::size_t baseline_ = 0;
};

// The cases check that string ids match regardless of case (png, Png, CONFIG, fonts), that a
// number never matches the same digits written as a string, that a name must match whole (FONT
// against FONTS), and that an explicit LANG_NEUTRAL finds nothing for a key stored only in
// kChinese.
TEST_F(ModuleTest, ReadsBackWhatWasWritten) {
  AddSampleResources();
  HMODULE module = LoadLibraryW(path_.c_str());
  ASSERT_NE(module, nullptr);
  struct Case {
    LPCWSTR type;
    LPCWSTR name;
    std::optional<WORD> language;
    std::optional<Bytes> expected;
  };
  const Case cases[] = {
      {u"PNG", MAKEINTRESOURCEW(144), std::nullopt, ToBytes("neutral template")},
      {u"png", MAKEINTRESOURCEW(144), std::nullopt, ToBytes("neutral template")},
      {u"Png", MAKEINTRESOURCEW(144), kChinese, ToBytes("chinese template")},
      {u"PNG", MAKEINTRESOURCEW(145), std::nullopt, ToBytes("only chinese")},
      {u"PNG", MAKEINTRESOURCEW(145), LANG_NEUTRAL, std::nullopt},
      {u"PNG", MAKEINTRESOURCEW(146), std::nullopt, std::nullopt},
      {MAKEINTRESOURCEW(10), u"CONFIG", std::nullopt, ToBytes("key=value")},
      {u"10", u"Config", std::nullopt, std::nullopt},
      {MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(0), std::nullopt, std::nullopt},
      {u"fonts", MAKEINTRESOURCEW(137), std::nullopt, Bytes{}},
      {u"FONT", MAKEINTRESOURCEW(137), std::nullopt, std::nullopt},
      {u"", MAKEINTRESOURCEW(137), std::nullopt, std::nullopt},
      {nullptr, MAKEINTRESOURCEW(144), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A number id is not a pointer to text, so IS_INTRESOURCE must catch it before Utf16ToUtf8,
    // and the null type must be caught before both.
    const std::string label = c.type == nullptr          ? std::string("null type")
                              : IS_INTRESOURCE(c.type) ? "type #" + std::to_string(uintptr_t(c.type))
                                                       : Utf16ToUtf8(c.type);
    EXPECT_EQ(Resource(module, c.type, c.name, c.language), c.expected) << label;
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, ResourceBytesAreNotCopied) {
  AddSampleResources();
  HMODULE module = LoadLibraryW(path_.c_str());
  ASSERT_NE(module, nullptr);
  // The same handle is loaded twice; equal pointers show both loads reach the same bytes in the
  // module.
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(144), u"PNG");
  const void* first = LockResource(LoadResource(module, found));
  const void* again = LockResource(LoadResource(module, found));
  EXPECT_EQ(first, again);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);  // as laid out in the file
  EXPECT_TRUE(FreeResource(LoadResource(module, found)));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, UpdateKeepsTheLeadAndTheOtherResources) {
  AddSampleResources();
  ASSERT_TRUE(Update(path_, false, [](HANDLE u) {
    // Lower-case png replaces the entry stored as PNG, because keys match regardless of case. Null
    // data with size 0 deletes the Config entry under type #10, and Info adds a new type. The
    // checks below show the other entries are untouched.
    return Put(u, u"png", MAKEINTRESOURCEW(144), kChinese, ToBytes("replaced")) &&
           UpdateResourceW(u, MAKEINTRESOURCEW(10), u"config", LANG_NEUTRAL, nullptr, 0) &&
           Put(u, u"Info", MAKEINTRESOURCEW(7), kChinese, ToBytes("record"));
  }));
  const Bytes file = ReadBytes(dir_.File("program"));
  // Checked first so std::equal can't read past the end of a file shorter than the lead.
  ASSERT_GE(file.size(), kLead.size());
  EXPECT_TRUE(std::equal(kLead.begin(), kLead.end(), file.begin()));

  HMODULE module = LoadLibraryW(path_.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Resource(module, u"PNG", MAKEINTRESOURCEW(144), kChinese), ToBytes("replaced"));
  EXPECT_EQ(Resource(module, u"PNG", MAKEINTRESOURCEW(144), LANG_NEUTRAL),
            ToBytes("neutral template"));
  EXPECT_EQ(Resource(module, u"PNG", MAKEINTRESOURCEW(145), kChinese), ToBytes("only chinese"));
  EXPECT_EQ(Resource(module, MAKEINTRESOURCEW(10), u"Config"), std::nullopt);
  EXPECT_EQ(Resource(module, u"INFO", MAKEINTRESOURCEW(7)), ToBytes("record"));
  // The empty FONTS resource must come through the rewrite empty, not vanish.
  EXPECT_EQ(Resource(module, u"FONTS", MAKEINTRESOURCEW(137)), Bytes{});
  EXPECT_TRUE(FreeLibrary(module));
}

// With deleteExisting true, each old resource is dropped and only those put in this update remain,
// while the lead stays.
TEST_F(ModuleTest, DeleteExistingDropsOnlyTheResources) {
  AddSampleResources();
  ASSERT_TRUE(Update(path_, true, [](HANDLE u) {
    return Put(u, u"INFO", MAKEINTRESOURCEW(7), LANG_NEUTRAL, ToBytes("alone"));
  }));
  HMODULE module = LoadLibraryW(path_.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Resource(module, u"PNG", MAKEINTRESOURCEW(144)), std::nullopt);
  EXPECT_EQ(Resource(module, u"INFO", MAKEINTRESOURCEW(7)), ToBytes("alone"));
  EXPECT_TRUE(FreeLibrary(module));

  // Without any resource left the file is its own content again.
  ASSERT_TRUE(Update(path_, true, [](HANDLE) { return true; }));
  // No trailer or padding is left, so the file equals kLead byte for byte.
  EXPECT_EQ(ReadBytes(dir_.File("program")), kLead);
}

TEST_F(ModuleTest, DiscardedUpdateWritesNothing) {
  AddSampleResources();
  const Bytes before = ReadBytes(dir_.File("program"));
  // deleteExisting is 1 here, so the check also shows that a discarded update keeps the old
  // resources.
  HANDLE update = BeginUpdateResourceW(path_.c_str(), 1);
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(Put(update, u"PNG", MAKEINTRESOURCEW(1), 0, ToBytes("x")));
  EXPECT_TRUE(EndUpdateResourceW(update, 1));
  EXPECT_EQ(ReadBytes(dir_.File("program")), before);
  // The handle is gone once ended.
  EXPECT_FALSE(UpdateResourceW(update, u"PNG", MAKEINTRESOURCEW(1), 0, "x", 1));
  EXPECT_FALSE(EndUpdateResourceW(update, 0));
}

TEST_F(ModuleTest, UpdateRefusesBadArguments) {
  EXPECT_EQ(BeginUpdateResourceW(nullptr, 0), nullptr);
  EXPECT_EQ(BeginUpdateResourceW(dir_.File16("missing").c_str(), 0), nullptr);
  EXPECT_EQ(BeginUpdateResourceW(dir_.File16("").c_str(), 0), nullptr);  // a folder
  HANDLE update = BeginUpdateResourceW(path_.c_str(), 0);
  ASSERT_NE(update, nullptr);
  // A null type, an empty name, and null data with a nonzero size are each refused, as is a handle
  // BeginUpdateResourceW never returned.
  EXPECT_FALSE(UpdateResourceW(update, nullptr, MAKEINTRESOURCEW(1), 0, "x", 1));
  EXPECT_FALSE(UpdateResourceW(update, u"PNG", u"", 0, "x", 1));
  EXPECT_FALSE(UpdateResourceW(update, u"PNG", MAKEINTRESOURCEW(1), 0, nullptr, 1));
  EXPECT_FALSE(UpdateResourceW(reinterpret_cast<HANDLE>(0x1234), u"PNG", MAKEINTRESOURCEW(1), 0,
                               "x", 1));
  // The valid handle is ended with discard so TearDown's count matches.
  EXPECT_TRUE(EndUpdateResourceW(update, 1));
}

// A write that fails half-way (the file size limit stands in for a full
// disk) must leave the old file whole and no temporary file behind.
TEST_F(ModuleTest, FailedWriteKeepsTheOldFile) {
  AddSampleResources();
  const Bytes before = ReadBytes(dir_.File("program"));
  HANDLE update = BeginUpdateResourceW(path_.c_str(), 0);
  ASSERT_NE(update, nullptr);
  // 256 KiB is four times the 64 KiB limit set below, so rewriting the file must run into the
  // limit partway.
  ASSERT_TRUE(Put(update, u"PNG", MAKEINTRESOURCEW(146), 0, Bytes(256 * 1024, 0x5A)));

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes RLIMIT_FSIZE; with the signal ignored,
  // the write fails with an error, which the update has to handle.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const BOOL ended = EndUpdateResourceW(update, 0);
  // Limit and handler are restored right after the call, before any check, so reading the file
  // back is not limited.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ended);
  EXPECT_EQ(ReadBytes(dir_.File("program")), before);
  // Only program is in the folder, so the failed write left no temporary file.
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"program"});
}

TEST_F(ModuleTest, UpdateGoesThroughSymbolicLinksAndKeepsThePermissions) {
  AddSampleResources();
  ASSERT_EQ(chmod(dir_.File("program").c_str(), 0751), 0);
  // The relative target program is resolved in the link's own folder.
  ASSERT_EQ(symlink("program", dir_.File("link").c_str()), 0);
  ASSERT_TRUE(Update(dir_.File16("link"), false, [](HANDLE u) {
    return Put(u, u"INFO", MAKEINTRESOURCEW(7), 0, ToBytes("via link"));
  }));
  struct stat st {};
  // lstat looks at the link itself: it must still be a link, so the update wrote through to the
  // target instead of replacing the link with a regular file.
  ASSERT_EQ(lstat(dir_.File("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(dir_.File("program").c_str(), &st), 0);
  // The mask keeps the setuid, setgid and sticky bits along with the permissions, so all of 0751
  // must come back.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  HMODULE module = LoadLibraryW(path_.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Resource(module, u"INFO", MAKEINTRESOURCEW(7)), ToBytes("via link"));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, FilesWithoutAPackHaveNoResources) {
  WriteBytes(dir_.File("empty"), {});
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const char* name : {"program", "empty"}) {
    SCOPED_TRACE(name);
    [&] {
      // A file without a pack still loads as a module; it just has no resources.
      HMODULE module = LoadLibraryW(dir_.File16(name).c_str());
      ASSERT_NE(module, nullptr) << name;
      EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), u"PNG"), nullptr);
      EXPECT_TRUE(FreeLibrary(module));
    }();
  }
  // Updating a file without a pack keeps all of it as the lead.
  ASSERT_TRUE(Update(path_, false, [](HANDLE u) {
    return Put(u, u"PNG", MAKEINTRESOURCEW(1), 0, ToBytes("first"));
  }));
  const Bytes file = ReadBytes(dir_.File("program"));
  // Only the start is compared, since the file now also carries a pack after the lead.
  EXPECT_TRUE(std::equal(kLead.begin(), kLead.end(), file.begin()));
}

TEST_F(ModuleTest, RefusesWhatItCannotRead) {
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
  EXPECT_EQ(LoadLibraryW(dir_.File16("missing").c_str()), nullptr);
  EXPECT_EQ(LoadLibraryW(dir_.File16("").c_str()), nullptr);  // a folder
  // A named pipe: a plain open for reading would wait for a writer.
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(LoadLibraryW(dir_.File16("fifo").c_str()), nullptr);  // and does not block
}

TEST_F(ModuleTest, DamagedPackIsRefusedByReaderAndUpdater) {
  AddSampleResources();
  Bytes file = ReadBytes(dir_.File("program"));
  // The pack starts at PackOffsetFor(lead size). Byte 20 of the pack is the low byte of the entry
  // count, so 0xFF raises the count far past the entries present.
  const std::size_t packStart = pack::PackOffsetFor(kLead.size());
  file[packStart + 20] = 0xFF;  // entry count
  WriteBytes(dir_.File("program"), file);
  EXPECT_EQ(LoadLibraryW(path_.c_str()), nullptr);
  // The updater refuses as well, even with deleteExisting set, rather than drop a pack it can't
  // read.
  EXPECT_EQ(BeginUpdateResourceW(path_.c_str(), 1), nullptr);

  // A file cut inside its pack still ends with a trailer that no longer fits.
  file = ReadBytes(dir_.File("program"));
  // Removing the byte at pack offset 8 shifts everything after it, so the trailer's figures no
  // longer match the file.
  file.erase(file.begin() + std::ptrdiff_t(packStart + 8), file.begin() + std::ptrdiff_t(packStart + 9));
  WriteBytes(dir_.File("program"), file);
  EXPECT_EQ(LoadLibraryW(path_.c_str()), nullptr);
}

TEST_F(ModuleTest, HandlesAreCheckedAgainstTheTable) {
  AddSampleResources();
  HMODULE first = LoadLibraryW(path_.c_str());
  HMODULE second = LoadLibraryW(path_.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each load gets its own handle, and both count as open until freed.
  EXPECT_NE(first, second);
  EXPECT_EQ(OpenResourceHandleCount(), baseline_ + 2);

  const HRSRC found = FindResourceW(first, MAKEINTRESOURCEW(144), u"PNG");
  ASSERT_NE(found, nullptr);
  // 16 is the length of "neutral template", the entry found when no language is given.
  EXPECT_EQ(SizeofResource(first, found), 16u);
  // A resource handle only counts with the module it came from.
  EXPECT_EQ(SizeofResource(second, found), 0u);
  EXPECT_EQ(LoadResource(second, found), nullptr);
  // A pointer one byte past a real handle is refused, so handles are matched exactly, not by
  // range.
  EXPECT_EQ(SizeofResource(first, reinterpret_cast<HRSRC>(reinterpret_cast<char*>(found) + 1)), 0u);

  EXPECT_TRUE(FreeLibrary(first));
  // A second free of the same handle fails, and after freeing, the handle no longer finds or sizes
  // anything.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(FindResourceW(first, MAKEINTRESOURCEW(144), u"PNG"), nullptr);
  EXPECT_EQ(SizeofResource(first, found), 0u);
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x4321)));
  EXPECT_FALSE(FreeLibrary(nullptr));
  // Freeing second brings the count back to the baseline TearDown checks.
  EXPECT_TRUE(FreeLibrary(second));
}

}  // namespace
}  // namespace marrowby::platform
