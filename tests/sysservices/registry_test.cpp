/*
 * Tests a text-value registry kept in one SQLite file. The calls under test are RegWriteText,
 * RegReadText, RegRemoveValue and RegRemoveKey, the product, uninstall and autorun wrappers over
 * them, and the store checks. The fixture points the store at a fresh scratch file before each
 * test, so the file appears only once something is written. Later tests fork children that write
 * at the same time, get killed partway, drop privileges against read-only files, or exit normally,
 * and then read back what the store kept.
 */
#include "sysservices/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/utf.h"
#include "sysservices/product_registry.h"
#include "sysservices/registry_store.h"
#include "sysservices/sqlite_library.h"
#include "tests/sysservices/test_support.h"

namespace marrowby {
namespace {

using test::ScratchFolder;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().string().empty());
    store_ = dir_.File("registry.sqlite3");
    SetRegistryStorePath(store_);
  }
  // The store path is process-wide; setting it back to "" returns to the default, so no later test
  // writes into this scratch folder.
  void TearDown() override { SetRegistryStorePath(""); }

  // Fills a cap-sized buffer with '?' and returns the text up to the first NUL, or "<fail>" when
  // the read fails. A value that fills all cap characters stops at the string's own terminator.
  static std::u16string Read(const char16_t* key, const char16_t* name, std::uint32_t cap = 64) {
    std::u16string buffer(cap, u'?');
    if (!RegReadText(key, name, buffer.data(), cap)) return u"<fail>";
    return std::u16string(buffer.c_str());
  }

  ScratchFolder dir_;
  std::string store_;
};

// md5 is 32 characters. Capacity 33 holds it plus a NUL, 32 holds it with no NUL, and 31 is too
// small, so the read fails. The buffer is one longer than the capacity, so any write past it
// changes the '#' sentinel.
TEST_F(RegistryTest, ReadFillsTheBufferAndTerminatesOnlyWhenThereIsRoom) {
  const std::u16string md5 = u"0123456789ABCDEF0123456789ABCDEF";
  ASSERT_TRUE(RegWriteText(u"Software\\K\\t", u"md5", md5.c_str()));
  ASSERT_TRUE(RegWriteText(u"Software\\K\\t", u"short", u"ab"));

  struct Case {
    const char16_t* name;
    std::uint32_t capacity;
    bool ok;
    std::u16string expected;  // whole capacity, then the untouched sentinel
  };
  // "ab" read into 4 gives "ab" and two NULs: the rest of the capacity is zero-filled, not left as
  // '#'.
  const Case cases[] = {
      {u"short", 4, true, std::u16string(u"ab\0\0", 4)},
      {u"md5", 33, true, md5 + u'\0'},
      {u"md5", 32, true, md5},  // exactly full: no terminator
      {u"md5", 31, false, std::u16string(31, u'\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity);
    std::u16string buffer(c.capacity + 1, u'#');
    EXPECT_EQ(RegReadText(u"Software\\K\\t", c.name, buffer.data(), c.capacity), c.ok);
    if (c.ok) {
      EXPECT_EQ(buffer.substr(0, c.capacity), c.expected);
    }
    EXPECT_EQ(buffer[c.capacity], u'#') << "wrote past the capacity";
  }
}

TEST_F(RegistryTest, UnusableArgumentsFailWithoutTouchingStoreOrBuffer) {
  std::array<char16_t, 4> buffer{u'x', u'x', u'x', u'x'};
  // A capacity of 0 or 0xFFFFFFFF is refused outright, as are null key, name, text and buffer
  // pointers.
  EXPECT_FALSE(RegReadText(u"A", u"v", buffer.data(), 0));
  EXPECT_FALSE(RegReadText(u"A", u"v", buffer.data(), 0xFFFFFFFFu));
  EXPECT_FALSE(RegReadText(nullptr, u"v", buffer.data(), 4));
  EXPECT_FALSE(RegReadText(u"A", nullptr, buffer.data(), 4));
  EXPECT_FALSE(RegReadText(u"A", u"v", nullptr, 4));
  EXPECT_FALSE(RegWriteText(nullptr, u"v", u"t"));
  EXPECT_FALSE(RegWriteText(u"A", nullptr, u"t"));
  EXPECT_FALSE(RegWriteText(u"A", u"v", nullptr));
  EXPECT_FALSE(RegRemoveValue(nullptr, u"v"));
  EXPECT_FALSE(RegRemoveValue(u"A", nullptr));
  EXPECT_FALSE(RegRemoveKey(nullptr));
  EXPECT_EQ(buffer, (std::array<char16_t, 4>{u'x', u'x', u'x', u'x'}));
  // None of the refused calls created the store file.
  EXPECT_FALSE(std::filesystem::exists(store_));

  // A missing key leaves the buffer as it was; a missing value zero-fills it.
  ASSERT_TRUE(RegWriteText(u"A", u"other", u"1"));
  EXPECT_FALSE(RegReadText(u"B", u"v", buffer.data(), 4));
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_FALSE(RegReadText(u"A", u"v", buffer.data(), 4));
  EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(RegistryTest, StoresExactlyTheCharactersWritten) {
  // The autostart value: a path followed by NUL padding to 260 characters.
  std::u16string padded(260, u'\0');
  padded.replace(0, 11, u"/opt/k/main");
  // With an explicit length of 260, the NULs after the path are stored too, so a capacity of 259
  // is too small and 260 returns every character.
  ASSERT_TRUE(RegWriteText(u"Run", u"padded", padded.data(), 260));
  std::u16string back(261, u'#');
  EXPECT_FALSE(RegReadText(u"Run", u"padded", back.data(), 259)) << "260 characters stored";
  ASSERT_TRUE(RegReadText(u"Run", u"padded", back.data(), 260));
  EXPECT_EQ(back.substr(0, 260), padded);

  const std::u16string odd = {u'a', char16_t(0xD800), u'\'', u'"', char16_t(0xFFFF), u'好'};
  struct Case {
    const char16_t* text;
    int length;
    std::u16string expected;
  };
  // Length 0 stores an empty value, a positive length takes that many characters, and -1 measures
  // to the first NUL; -2 is refused after the loop.
  const Case cases[] = {
      {u"abcdef", 0, u""},
      {u"abcdef", 3, u"abc"},
      {u"abcdef", -1, u"abcdef"},
      {odd.c_str(), int(odd.size()), odd},  // unpaired surrogate and quotes kept as they are
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length);
    [&] {
      ASSERT_TRUE(RegWriteText(u"K", u"v", c.text, c.length));
      std::u16string buffer(16, u'#');
      ASSERT_TRUE(RegReadText(u"K", u"v", buffer.data(), 16));
      EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected);
      // The rest of the 16-character buffer must read zero, so a shorter value leaves nothing of
      // the longer one written before it.
      EXPECT_EQ(buffer.substr(c.expected.size()), std::u16string(16 - c.expected.size(), u'\0'));
    }();
  }
  EXPECT_FALSE(RegWriteText(u"K", u"v", u"abc", -2));
}

// Only A-Z and a-z fold together. "é" and "É" stay distinct, so Café and CafÉ are two keys, and
// CAFé reaches the first of them.
TEST_F(RegistryTest, KeysAndValueNamesIgnoreAsciiCase) {
  ASSERT_TRUE(RegWriteText(u"Software\\Kelvane\\Test", u"Path", u"/opt/kelvane/"));
  EXPECT_EQ(Read(u"SOFTWARE\\kelvane\\TEST", u"pATH"), u"/opt/kelvane/");
  ASSERT_TRUE(RegWriteText(u"software\\KELVANE\\test", u"PATH", u"/srv/"));
  EXPECT_EQ(Read(u"Software\\Kelvane\\Test", u"Path"), u"/srv/") << "one value, overwritten";

  // Only ASCII letters fold.
  ASSERT_TRUE(RegWriteText(u"Café", u"v", u"lower"));
  ASSERT_TRUE(RegWriteText(u"CafÉ", u"v", u"upper"));
  EXPECT_EQ(Read(u"CAFé", u"v"), u"lower");
  EXPECT_EQ(Read(u"cafÉ", u"v"), u"upper");
}

// Quotes, semicolons and comment marks in key and value names are stored and matched as plain
// text, and the other key still reads back.
TEST_F(RegistryTest, KeyNamesThatLookLikeSqlAreJustNames) {
  const char16_t* key = u"Software\\x'); DROP TABLE reg_key; --";
  const char16_t* name = u"\" OR 1=1 --";
  ASSERT_TRUE(RegWriteText(u"Software\\keep", u"v", u"kept"));
  ASSERT_TRUE(RegWriteText(key, name, u"value"));
  EXPECT_EQ(Read(key, name), u"value");
  EXPECT_EQ(Read(key, u"v"), u"<fail>");
  EXPECT_EQ(Read(u"Software\\keep", u"v"), u"kept");
}

TEST_F(RegistryTest, MalformedKeyPathsAreRefused) {
  // Refused: an empty path, a leading or trailing backslash, and an empty segment between two
  // backslashes.
  for (const char16_t* key : {u"", u"\\A", u"A\\", u"A\\\\B"}) {
    EXPECT_FALSE(RegWriteText(key, u"v", u"t"));
    EXPECT_FALSE(RegRemoveKey(key));
  }
}

TEST_F(RegistryTest, WritingCreatesParentsAndRemoveKeyRefusesKeysWithSubkeys) {
  ASSERT_TRUE(RegWriteText(u"A\\B\\C", u"v", u"1"));
  // Parents exist without values of their own.
  EXPECT_FALSE(RegRemoveValue(u"A\\B", u"v")) << "key exists, value does not";
  EXPECT_FALSE(RegRemoveKey(u"A"));
  EXPECT_FALSE(RegRemoveKey(u"a\\b"));
  EXPECT_TRUE(RegRemoveKey(u"a\\B\\c"));
  EXPECT_EQ(Read(u"A\\B\\C", u"v"), u"<fail>");
  EXPECT_TRUE(RegRemoveKey(u"A\\B"));
  EXPECT_TRUE(RegRemoveKey(u"A"));
  EXPECT_FALSE(RegRemoveKey(u"A")) << "already gone";

  // A sibling whose next character merely shares a byte with '\' is no subkey.
  const std::u16string sibling = std::u16string(u"P") + char16_t(0x015C);
  ASSERT_TRUE(RegWriteText(u"P", u"v", u"1"));
  ASSERT_TRUE(RegWriteText(sibling.c_str(), u"v", u"2"));
  EXPECT_TRUE(RegRemoveKey(u"P"));
  EXPECT_EQ(Read(sibling.c_str(), u"v"), u"2");
}

TEST_F(RegistryTest, RemoveValueSucceedsForAMissingKeyAndFailsForAMissingValue) {
  // Before any store exists, removing a value succeeds and creates no file. Once a store exists, a
  // missing key still succeeds, but a missing value in an existing key fails.
  EXPECT_TRUE(RegRemoveValue(u"Run", u"v")) << "no store at all";
  EXPECT_FALSE(std::filesystem::exists(store_)) << "deleting created the store";
  ASSERT_TRUE(RegWriteText(u"Run", u"v", u"x"));
  EXPECT_TRUE(RegRemoveValue(u"Other", u"v"));
  EXPECT_TRUE(RegRemoveValue(u"RUN", u"V"));
  EXPECT_EQ(Read(u"Run", u"v"), u"<fail>");
  EXPECT_FALSE(RegRemoveValue(u"Run", u"v"));
}

// The default path is XDG_STATE_HOME/marrowby/registry.sqlite3 when that variable is absolute,
// otherwise HOME/.local/state/marrowby/registry.sqlite3. The folders are made on the first write.
// A non-empty SetRegistryStorePath overrides both.
TEST(RegistryStorePath, DefaultFollowsXdgStateHomeAndIsCreatedOnFirstWrite) {
  ScratchFolder dir;
  SetRegistryStorePath("");
  {
    test::ScopedEnv state("XDG_STATE_HOME", (dir.File("state")).c_str());
    EXPECT_EQ(RegistryStorePath(), dir.File("state/marrowby/registry.sqlite3"));
    EXPECT_TRUE(RegWriteText(u"K", u"v", u"1"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("state/marrowby/registry.sqlite3")));
  }
  {
    test::ScopedEnv state("XDG_STATE_HOME", "relative/state");  // not absolute: ignored
    test::ScopedEnv home("HOME", (dir.File("home")).c_str());
    EXPECT_EQ(RegistryStorePath(), dir.File("home/.local/state/marrowby/registry.sqlite3"));
  }
  SetRegistryStorePath(dir.File("elsewhere.db"));
  EXPECT_EQ(RegistryStorePath(), dir.File("elsewhere.db"));
  SetRegistryStorePath("");
}

TEST_F(RegistryTest, ProductOperationsUseTheirKeys) {
  ASSERT_TRUE(WriteProductValue(u"Kelvane", u"test", u"md5", u"ABC"));
  EXPECT_EQ(Read(u"Software\\Kelvane\\test", u"md5"), u"ABC");
  std::array<char16_t, 8> buffer{};
  ASSERT_TRUE(ReadProductValue(u"kelvane", u"TEST", u"md5", buffer.data(), 8));
  EXPECT_EQ(std::u16string(buffer.data()), u"ABC");

  ASSERT_TRUE(WriteUninstallValue(u"Kelvane", u"test", u"DisplayName", u"T", -1));
  EXPECT_EQ(Read(u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvanetest",
                 u"DisplayName"),
            u"T");
  EXPECT_TRUE(DeleteUninstallKey(u"Kelvane", u"test"));
  EXPECT_EQ(Read(u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvanetest",
                 u"DisplayName"),
            u"<fail>");

  // Like RegRemoveValue, deleting from an absent Run key succeeds; once the key exists, deleting a
  // missing value fails.
  EXPECT_TRUE(DeleteAutorunValue(u"T")) << "Run key missing";
  // The length 5 keeps "/opt/" of "/opt/k/main", and the read matches the name "t" with case
  // folded.
  ASSERT_TRUE(WriteAutorunValue(u"T", u"/opt/k/main", 5));
  EXPECT_EQ(Read(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", u"T"), u"/opt/");
  ASSERT_TRUE(ReadAutorunValue(u"t", buffer.data(), 8));
  EXPECT_EQ(std::u16string(buffer.data()), u"/opt/");
  EXPECT_TRUE(DeleteAutorunValue(u"T"));
  EXPECT_FALSE(DeleteAutorunValue(u"T")) << "Run key exists, value does not";

  EXPECT_TRUE(DeleteProductKey(u"Kelvane", u"test"));
  // The second delete fails because the key is already gone.
  EXPECT_FALSE(DeleteProductKey(u"Kelvane", u"test"));

  // Nulls fail at once; a key path past 259 characters is refused.
  EXPECT_FALSE(WriteProductValue(nullptr, u"a", u"v", u"t"));
  EXPECT_FALSE(WriteUninstallValue(u"c", u"a", u"v", nullptr));
  EXPECT_FALSE(ReadAutorunValue(u"v", nullptr, 8));
  const std::u16string longName(248, u'n');  // "Software\" + 248 + "\a" = 259
  EXPECT_TRUE(WriteProductValue(longName.c_str(), u"a", u"v", u"t"));
  // One more character in the product name makes the key path 260 characters, past the 259
  // allowed.
  EXPECT_FALSE(WriteProductValue(longName.c_str(), u"ab", u"v", u"t"));
}

// Reliability against the real file: other processes, a killed writer, and
// stores we may not write.

std::u16string Numbered(char16_t tag, int i) {
  // Builds the tag followed by i in decimal, so ('k', 20) gives "k20"; each such name is used as
  // both the value name and the value.
  std::u16string name(1, tag);
  name.append(platform::Utf8ToUtf16(std::to_string(i)));
  return name;
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kEach = 1000;
  auto writer = [](char16_t tag) {
    return [tag]() {
      for (int i = 0; i < kEach; ++i) {
        const std::u16string name = Numbered(tag, i);
        if (!RegWriteText(u"Software\\Shared", name.c_str(), name.c_str())) return 1;
      }
      return 0;
    };
  };
  ASSERT_TRUE(RegWriteText(u"Software\\Shared", u"seed", u"0"));  // both find the tables
  // Both children write 1000 values each into the same key of the one store file. Every write must
  // succeed for a child to exit 0, and all 2000 must read back.
  const pid_t a = test::StartChild(writer(u'a'));
  const pid_t b = test::StartChild(writer(u'b'));
  EXPECT_EQ(test::WaitChild(a), 0);
  EXPECT_EQ(test::WaitChild(b), 0);
  int found = 0;
  for (char16_t tag : {u'a', u'b'}) {
    for (int i = 0; i < kEach; ++i) {
      const std::u16string name = Numbered(tag, i);
      found += Read(u"Software\\Shared", name.c_str()) == name;
    }
  }
  EXPECT_EQ(found, 2 * kEach);
}

TEST_F(RegistryTest, AWriterKilledMidwayLeavesAReadableStore) {
  const pid_t writer = test::StartChild([] {
    for (int i = 0;; ++i) {
      const std::u16string name = Numbered(u'k', i);
      RegWriteText(u"Software\\Killed", name.c_str(), name.c_str());
    }
    return 0;
  });
  ASSERT_GT(writer, 0);
  // Kill it once it has committed something, in the middle of its next writes.
  for (int tries = 0; tries < 500 && Read(u"Software\\Killed", u"k20") == u"<fail>"; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(writer, SIGKILL);
  EXPECT_EQ(test::WaitChild(writer), -1);

  // Committed values are whole and form an unbroken run from the first.
  int present = 0;
  // Counts the unbroken run k0, k1, and so on, in which each value must equal its own name.
  while (Read(u"Software\\Killed", Numbered(u'k', present).c_str()) == Numbered(u'k', present)) {
    ++present;
  }
  EXPECT_GT(present, 20);
  // The name just past the first absent one must be absent too.
  EXPECT_EQ(Read(u"Software\\Killed", Numbered(u'k', present + 1).c_str()), u"<fail>");
  // The store still takes writes after the writer was killed.
  EXPECT_TRUE(RegWriteText(u"Software\\Killed", u"after", u"ok"));
  EXPECT_EQ(Read(u"Software\\Killed", u"after"), u"ok");
}

TEST_F(RegistryTest, StoresThatCannotBeWrittenFailCleanly) {
  ASSERT_TRUE(RegWriteText(u"K", u"v", u"before"));
  // A 0555 folder and a 0444 file block writes and new files; the child drops privileges first,
  // since root passes mode checks.
  ASSERT_EQ(chmod(dir_.path().string().c_str(), 0555), 0);
  ASSERT_EQ(chmod(store_.c_str(), 0444), 0);
  // 0: as expected; other codes say which step went wrong.
  const int status = test::RunInChild([] {
    if (!test::DropPrivileges()) return 10;
    if (RegWriteText(u"K", u"v", u"after")) return 11;
    if (RegWriteText(u"New", u"v", u"x")) return 12;
    if (RegRemoveKey(u"K")) return 13;
    if (RegRemoveValue(u"K", u"v")) return 14;
    // Reading still works, and shows nothing of the refused writes.
    std::array<char16_t, 16> buffer{};
    if (!RegReadText(u"K", u"v", buffer.data(), 16)) return 15;
    if (std::u16string(buffer.data()) != u"before") return 16;
    return 0;
  });
  EXPECT_EQ(status, 0);
  // Restores the modes so the parent can read the store and the scratch folder can be cleaned up.
  chmod(dir_.path().string().c_str(), 0700);
  chmod(store_.c_str(), 0600);
  EXPECT_EQ(Read(u"K", u"v"), u"before");

  // A folder where the file should be, a file where a folder should be, and
  // a file that is no database at all.
  const std::string notADatabase = dir_.File("garbage.sqlite3");
  std::ofstream(notADatabase) << std::string(4096, 'G');
  std::filesystem::create_directory(dir_.File("folder.sqlite3"));
  // A folder, a path through a regular file, and 4096 bytes of 'G' cannot hold a store. Every call
  // fails, including removal, which cannot tell whether the value is gone.
  for (const std::string& path :
       {dir_.File("folder.sqlite3"), dir_.File("garbage.sqlite3/inside/r.sqlite3"), notADatabase}) {
    SCOPED_TRACE(path);
    SetRegistryStorePath(path);
    std::array<char16_t, 4> buffer{};
    EXPECT_FALSE(RegWriteText(u"K", u"v", u"x"));
    EXPECT_FALSE(RegReadText(u"K", u"v", buffer.data(), 4));
    EXPECT_FALSE(RegRemoveKey(u"K"));
    EXPECT_FALSE(RegRemoveValue(u"K", u"v")) << "cannot tell whether the value is gone";
  }
}

// A host looks at the store before a sequence of steps and is told why
// one cannot be used, rather than failing each step without a reason.
TEST_F(RegistryTest, StoreCheckSaysWhyAStoreCannotBeUsed) {
  std::ofstream(dir_.File("garbage.sqlite3")) << std::string(4096, 'G');
  std::ofstream(dir_.File("empty.sqlite3"));
  std::filesystem::create_directory(dir_.File("folder.sqlite3"));
  // Writes a real store, then sets its user_version to 9 through a lease from OpenRegistryStore,
  // so the check reports a newer layout.
  SetRegistryStorePath(dir_.File("newer.sqlite3"));
  ASSERT_TRUE(RegWriteText(u"K", u"v", u"x"));
  {
    registry_detail::StoreLease lease;
    ASSERT_EQ(registry_detail::OpenRegistryStore(registry_detail::OpenMode::Modify, lease),
              registry_detail::OpenResult::Opened);
    ASSERT_EQ(Sqlite()->exec(lease.Get(), "PRAGMA user_version=9", nullptr, nullptr, nullptr), 0);
  }
  struct Case {
    std::string file;
    bool forWriting;
    StoreState state;
    std::string why;  // what the reason holds, after the path
    bool exists;      // the file afterwards
  };
  // A check for reading never makes a file, while a check for writing makes one where the folder
  // allows. An empty file counts as Missing for reading and Usable for writing. A path through a
  // regular file fails with Not a directory and leaves nothing behind.
  const Case cases[] = {
      {"missing.sqlite3", false, StoreState::Missing, "", false},
      {"made.sqlite3", true, StoreState::Usable, "", true},
      {"empty.sqlite3", false, StoreState::Missing, "", true},  // an empty database: no keys
      {"empty.sqlite3", true, StoreState::Usable, "", true},
      {"garbage.sqlite3", false, StoreState::Failed, "file is not a database", true},
      {"garbage.sqlite3", true, StoreState::Failed, "file is not a database", true},
      {"folder.sqlite3", false, StoreState::Failed, "unable to open database file", true},
      {"garbage.sqlite3/r.sqlite3", true, StoreState::Failed, "Not a directory", false},
      {"newer.sqlite3", false, StoreState::Failed, "a store of a newer layout (version 9)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.forWriting ? " for writing" : ""));
    SetRegistryStorePath(dir_.File(c.file));
    // why starts out non-empty, so the Missing and Usable cases show that the check clears it.
    std::string why = "untouched";
    EXPECT_EQ(CheckRegistryStore(c.forWriting, why), c.state);
    if (c.why.empty()) {
      EXPECT_EQ(why, "");
    } else {
      // Each reason begins with the store path and ": ", and the same text is kept as
      // RegistryStoreError().
      EXPECT_EQ(why.rfind(dir_.File(c.file) + ": ", 0), 0u) << why;
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_EQ(RegistryStoreError(), why);
    }
    EXPECT_EQ(std::filesystem::exists(dir_.File(c.file)), c.exists);
  }

  // A store in a folder the user cannot write: found before a write.
  SetRegistryStorePath(dir_.File("ro/r.sqlite3"));
  std::filesystem::create_directory(dir_.File("ro"));
  ASSERT_EQ(chmod((dir_.File("ro")).c_str(), 0555), 0);
  // The scratch folder is opened to others so the unprivileged child can reach ro inside it.
  ASSERT_EQ(chmod(dir_.path().string().c_str(), 0755), 0);  // others may look in
  const int status = test::RunInChild([] {
    if (!test::DropPrivileges()) return 10;
    std::string why;
    if (CheckRegistryStore(true, why) != StoreState::Failed) return 11;
    if (why.find("it cannot be made in its folder: Permission denied") == std::string::npos) {
      return 12;
    }
    // A failed write leaves the same kind of reason behind.
    ClearRegistryStoreError();
    if (RegWriteText(u"K", u"v", u"x")) return 13;
    if (RegistryStoreError().find("Permission denied") == std::string::npos) return 14;
    return 0;
  });
  chmod((dir_.File("ro")).c_str(), 0700);
  chmod(dir_.path().string().c_str(), 0700);
  EXPECT_EQ(status, 0);
}

// A process that ends normally closes the store: the log is folded into the
// database, so the .sqlite3 file alone holds every commit.
TEST_F(RegistryTest, AtRestTheStoreIsOneFile) {
  // std::exit runs static destructors and atexit handlers, which _exit skips, so the store must be
  // closed by the time the process ends.
  const int status = test::RunInChild([this] {
    const bool written = RegWriteText(u"Software\\K\\t", u"v", u"kept");
    std::exit(written ? 0 : 1);  // exit, not _exit: the process ends as a program's does
    return 1;
  });
  ASSERT_EQ(status, 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path().string())) {
    names.push_back(entry.path().filename().string());
  }
  // Only the store file is listed: no log or other side file remains beside it.
  EXPECT_EQ(names, std::vector<std::string>{"registry.sqlite3"});
  // A copy of that one file holds the value.
  std::filesystem::copy_file(store_, dir_.File("copy.sqlite3"));
  SetRegistryStorePath(dir_.File("copy.sqlite3"));
  EXPECT_EQ(Read(u"Software\\K\\t", u"v"), u"kept");
}

}  // namespace
}  // namespace marrowby
