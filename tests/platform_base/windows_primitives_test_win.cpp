// The Windows implementations of the platform primitives, run under Wine:
// wide names, the safe writer's replace and refusals, the C runtime's
// argument rules through a real child process.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/atomic_file.h"
#include "platform/base/child_process.h"
#include "platform/base/command_line.h"
#include "platform/base/console_output.h"
#include "platform/base/environment.h"
#include "platform/base/file_mapping.h"
#include "platform/base/module_path.h"
#include "platform/base/page_memory.h"
#include "platform/base/shared_library.h"
#include "platform/base/temporary_folder.h"
#include "platform/base/wide_path.h"

namespace marrowby::platform {
namespace {

// Set in this process just before the child starts, so the child inherits it; its presence is what
// turns the echo test from a skip into real work.
constexpr char kEchoVariable[] = "MARROWBY_TEST_ECHO_ARGUMENTS";
// Makes the child copy of this program run the echo test alone.
constexpr char kEchoTest[] = "--gtest_filter=WindowsChildProcess.EchoesItsArgumentsWhenAsked";

// Opens through the wide, possibly prefixed name, so names outside the ANSI code page and paths
// past MAX_PATH work. A file that cannot be opened yields "<missing>", which no expected content
// equals.
std::string ReadWhole(const std::string& utf8) {
  std::FILE* file = ::_wfopen(WidePath(utf8).c_str(), L"rb");
  if (file == nullptr) return "<missing>";
  std::string text;
  char buffer[4096];
  // Appends 4096-byte chunks until fread returns 0, either at end of file or on an error.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Lists a folder's names converted back to UTF-8, leaving out "." and ".."; a folder that cannot
// be searched gives an empty list.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(WidePath(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = NarrowFromWide(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

TEST(WindowsAtomicFile, WritesAndReplacesFilesWithAnyNameAndLength) {
  auto folder = TemporaryFolder::Make("marrowby-win-");
  ASSERT_TRUE(folder.ok()) << folder.reason();
  const std::string dir = folder.value().path();

  const std::string chinese = dir + "\\吃鸡_12.jpg";
  ASSERT_TRUE(WriteFileAtomically(chinese.c_str(), "first", 5));
  EXPECT_EQ(ReadWhole(chinese), "first");
  // The second write replaces (ReplaceFileW): the content changes, nothing is left over.
  ASSERT_TRUE(WriteFileAtomically(chinese.c_str(), "second one", 10));
  EXPECT_EQ(ReadWhole(chinese), "second one");
  // A single entry under the final name shows the replace left no temporary file beside it.
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"吃鸡_12.jpg"});
  EXPECT_EQ((::GetFileAttributesW(WidePath(chinese).c_str()) & FILE_ATTRIBUTE_HIDDEN), 0u);

  auto mapping = FileMapping::Open(chinese);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(std::string(mapping->bytes().begin(), mapping->bytes().end()), "second one");
  // Released here so no mapping stays open on the file while the folder is cleaned up, because
  // Windows will not delete a file that is still mapped.
  mapping.reset();

  // Past MAX_PATH: folders made with the wide, prefixed path.
  std::string deep = dir;
  // Each segment adds 26 characters. CreateDirectoryW gets the name through WidePath, which
  // prefixes it once MAX_PATH cannot hold it, so nesting continues past 260 until the path reaches
  // 300.
  while (deep.size() < 300) {
    deep += "\\a-rather-long-folder-name";
    ASSERT_TRUE(::CreateDirectoryW(WidePath(deep).c_str(), nullptr)) << deep.size();
  }
  const std::string longPath = deep + "\\card.jpg";
  // The two pieces must land in order as one file: "ab" then "cd" gives "abcd".
  const FilePiece pieces[] = {{"ab", 2}, {"cd", 2}};
  const Result<> written = WriteFileAtomically(longPath.c_str(), pieces);
  ASSERT_TRUE(written.ok()) << written.reason();
  EXPECT_EQ(ReadWhole(longPath), "abcd");
}

TEST(WindowsAtomicFile, RefusesWithAReasonAndLeavesTheOldFile) {
  auto folder = TemporaryFolder::Make("marrowby-win-");
  ASSERT_TRUE(folder.ok()) << folder.reason();
  const std::string dir = folder.value().path();

  struct Case {
    std::string path;
    int error;
    std::string reasonHas;
  };
  const std::string readOnly = dir + "\\kept.jpg";
  // Written first and then marked read-only, so the refusal case below meets an existing file it
  // may not replace.
  ASSERT_TRUE(WriteFileAtomically(readOnly.c_str(), "old", 3));
  ASSERT_TRUE(::SetFileAttributesW(WidePath(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::CreateDirectoryW(WidePath(dir + "\\folder").c_str(), nullptr));
  // The first three are path-check refusals, which must set EINVAL and give the check's reason.
  // The last three come from the file system, and their reason text is not pinned, since an empty
  // phrase matches any reason.
  const Case cases[] = {
      {dir + "\\nul.jpg", EINVAL, "device name"},
      {dir + "\\card.", EINVAL, "ends with a dot"},
      {"C:card.jpg", EINVAL, "current folder"},
      {readOnly, EACCES, ""},
      {dir + "\\folder", EISDIR, ""},
      {dir + "\\missing\\card.jpg", ENOENT, ""},
  };
  for (const Case& c : cases) {
    // Cleared before each call so that an errno left over from an earlier case cannot satisfy the
    // comparison.
    errno = 0;
    const FilePiece piece{"new", 3};
    const Result<> result = WriteFileAtomically(c.path.c_str(), piece);
    EXPECT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(errno, c.error) << c.path << ": " << result.reason();
    EXPECT_NE(result.reason().find(c.reasonHas), std::string::npos) << result.reason();
  }
  // Each refused write left the old content of the read-only file unchanged.
  EXPECT_EQ(ReadWhole(readOnly), "old");
  ::SetFileAttributesW(WidePath(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
  // The read-only mark is cleared above so the folder can be removed. Only the two entries made
  // here remain, so no refused write left a temporary file behind.
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"folder", "kept.jpg"}));
}

// Run as a child by the test below: prints each argument it got, framed.
// A file held open as a write holds it is kept; one a killed write left (no
// handle) goes, if it is older than the run; other names stay.
TEST(WindowsAtomicFile, TheNextRunRemovesWhatAKilledWriteLeft) {
  auto folder = TemporaryFolder::Make("marrowby-win-");
  ASSERT_TRUE(folder.ok()) << folder.reason();
  const std::string dir = folder.value().path();
  // Three names: one that follows the writer's temporary pattern and has no open handle, one that
  // follows the pattern but is held open below, and one that only resembles the pattern.
  const std::string left = ".card.jpg.marrowby-tmp-4242-0-5d1e";
  const std::string live = ".card.jpg.marrowby-tmp-4243-1-77";
  const std::string other = ".card.jpg.tmp-notes";
  for (const std::string& name : {left, live, other}) {
    std::ofstream(std::filesystem::path(WidePath(dir + "\\" + name)), std::ios::binary)
        << "half a card";
  }
  // Held open for writing through both removal passes, so the remover meets a temporary that is
  // still in use.
  const HANDLE writing = ::CreateFileW(WidePath(dir + "\\" + live).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writing, INVALID_HANDLE_VALUE);
  // With a cutoff an hour back, all three files are newer than it, so none is removed.
  const auto earlier = std::chrono::system_clock::now() - std::chrono::hours(1);
  EXPECT_EQ(RemoveLeftTemporaryFiles(dir, earlier), 0u);
  const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
  // With a cutoff an hour ahead, all three are older. Only the unheld temporary goes: the held one
  // is in use, and the third name does not match the pattern.
  EXPECT_EQ(RemoveLeftTemporaryFiles(dir, later), 1u);
  ::CloseHandle(writing);
  std::vector<std::string> entries = Entries(dir);
  // Sorted so the check does not depend on the order the directory search returns.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{live, other}));
}

TEST(WindowsChildProcess, EchoesItsArgumentsWhenAsked) {
  // In a normal run the variable is unset and this test skips; it does its work only in the child
  // started by the next test.
  if (!EnvironmentVariable(kEchoVariable)) GTEST_SKIP() << "only as a child";
  std::string framed;
  // Each argument is framed in << and >> plus a newline, so empty ones and ones holding spaces or
  // quotes can be told apart in the parent.
  for (const std::string& argument : CommandLineArguments(0, nullptr)) {
    framed += "<<" + argument + ">>\n";
  }
  ConsoleOutput out(1);
  ASSERT_TRUE(out.Write(framed));
}

TEST(WindowsChildProcess, ArgumentsArriveExactlyAsGiven) {
  const Result<std::string> self = ExecutablePath();
  ASSERT_TRUE(self.ok()) << self.reason();
  // Spaces, empty strings, quotes, trailing backslashes and runs of backslashes before a quote all
  // need special quoting on a Windows command line. Each must reach the child unchanged.
  const std::vector<std::string> given = {
      "plain", "two words", "", "say \"hi\"", "C:\\dir\\", "C:\\my dir\\", "a\\\\\"b",
      "\\\\server\\share", "tab\there", "吃鸡 Zoë", "trailing\\\\",
  };
  // The child gets its own path and the test filter first, then the values under test.
  std::vector<std::string> arguments = {self.value(), kEchoTest};
  arguments.insert(arguments.end(), given.begin(), given.end());

  // Cleared again right after the start, so only the child sees it and this process is left as it
  // was.
  ASSERT_TRUE(::SetEnvironmentVariableW(WideFromNarrow(kEchoVariable).c_str(), L"1"));
  Result<ChildProcess> child = ChildProcess::Start(self.value(), arguments, {.output = true});
  ::SetEnvironmentVariableW(WideFromNarrow(kEchoVariable).c_str(), nullptr);
  ASSERT_TRUE(child.ok()) << child.reason();

  std::string output;
  char buffer[4096];
  // Drains the output pipe before waiting, so a child blocked on a full pipe cannot keep Wait from
  // returning.
  for (int n; (n = ::_read(child.value().output(), buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  const Result<int> status = child.value().Wait();
  ASSERT_TRUE(status.ok()) << status.reason();
  EXPECT_EQ(status.value(), 0) << output;

  std::vector<std::string> echoed;
  // Each framed value runs from just after "<<" to the next ">>\n", and the search resumes 3
  // characters past that end.
  for (std::size_t at = 0; (at = output.find("<<", at)) != std::string::npos;) {
    const std::size_t end = output.find(">>\n", at);
    ASSERT_NE(end, std::string::npos) << output;
    echoed.push_back(output.substr(at + 2, end - at - 2));
    at = end + 3;
  }
  // The count includes the program path, so a lost or split argument shows up here even before the
  // values are compared.
  ASSERT_EQ(echoed.size(), arguments.size()) << output;
  for (std::size_t i = 1; i < arguments.size(); ++i) EXPECT_EQ(echoed[i], arguments[i]) << i;
}

TEST(WindowsChildProcess, AMissingProgramIsAReason) {
  const std::vector<std::string> arguments = {"missing"};
  const Result<ChildProcess> child = ChildProcess::Start("C:\\no\\such\\program.exe", arguments, {});
  EXPECT_FALSE(child.ok());
  // A failed start is a Result whose reason names the program.
  EXPECT_NE(child.reason().find("program.exe"), std::string::npos) << child.reason();
}

TEST(WindowsPrimitives, EnvironmentModulePathLibrariesAndPages) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"MARROWBY_TEST_VALUE", L"吃鸡 Zoë"));
  EXPECT_EQ(EnvironmentVariable("MARROWBY_TEST_VALUE"), "吃鸡 Zoë");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"MARROWBY_TEST_VALUE", L""));
  EXPECT_EQ(EnvironmentVariable("MARROWBY_TEST_VALUE"), "");
  ::SetEnvironmentVariableW(L"MARROWBY_TEST_VALUE", nullptr);
  // Deleting the variable with a null value gives nullopt, which stays distinct from the empty
  // string set just before.
  EXPECT_EQ(EnvironmentVariable("MARROWBY_TEST_VALUE"), std::nullopt);

  const Result<std::string> self = ExecutablePath();
  ASSERT_TRUE(self.ok());
  EXPECT_TRUE(self.value().ends_with(".exe")) << self.value();
  EXPECT_NE(::GetFileAttributesW(WidePath(self.value()).c_str()), INVALID_FILE_ATTRIBUTES);

  SharedLibrary kernel = SharedLibrary::Open("kernel32.dll");
  DWORD (*tick)() = nullptr;
  // Bind fills the typed function pointer from the named export. A failed bind returns false and
  // leaves a reason naming the symbol in Error().
  EXPECT_TRUE(kernel.Bind(tick, "GetTickCount")) << kernel.Error();
  EXPECT_FALSE(kernel.Bind(tick, "NoSuchFunction"));
  EXPECT_NE(kernel.Error().find("NoSuchFunction"), std::string::npos);
  const SharedLibrary missing = SharedLibrary::Open("marrowby-no-such-library.dll");
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_NE(missing.Error().find("marrowby-no-such-library.dll"), std::string::npos);

  // 5 << 20 is 5 MiB. The block may come back larger, and its last byte must read as zero.
  const PageBlock block = AllocatePages(5 << 20, PageUse::Large);
  ASSERT_NE(block.base, nullptr);
  EXPECT_GE(block.size, std::size_t(5 << 20));
  EXPECT_EQ(static_cast<unsigned char*>(block.base)[block.size - 1], 0);
  FreePages(block);

  std::string made;
  {
    auto folder = TemporaryFolder::Make("marrowby-win-");
    ASSERT_TRUE(folder.ok());
    made = folder.value().path();
    ASSERT_TRUE(WriteFileAtomically((made + "\\inside.txt").c_str(), "x", 1));
  }
  EXPECT_EQ(::GetFileAttributesW(WidePath(made).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsWidePath, PrefixesOnlyWhatMaxPathCannotHold) {
  // Forward slashes become backslashes, and a path this short gets no prefix.
  EXPECT_EQ(WidePath("C:/cards/吃鸡.jpg"), L"C:\\cards\\吃鸡.jpg");
  const std::string longTail(300, 'x');
  EXPECT_EQ(WidePath("C:\\" + longTail), L"\\\\?\\C:\\" + WideFromNarrow(longTail));
  EXPECT_EQ(WidePath("\\\\server\\share\\" + longTail),
            L"\\\\?\\UNC\\server\\share\\" + WideFromNarrow(longTail));
  // A path that already carries the prefix is returned as it is, not prefixed twice.
  EXPECT_EQ(WidePath("\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
}

}  // namespace
}  // namespace marrowby::platform
