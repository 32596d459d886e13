/*
 * Tests the desktop-shell services against a scratch folder: special-folder lookup from the XDG
 * variables, shell link files, directory chains, tree and item deletion, launcher placement,
 * autostart entries and Desktop Entry encoding. Every test uses the ShellTest fixture, which
 * points HOME into the scratch folder and unsets both XDG variables, so every lookup starts from
 * known defaults. SetUp clears the recorded change announcements, and Events() reads them back. A
 * test can therefore check both what appeared on disk and which announcements were made, in order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "sysservices/desktop_entry.h"
#include "sysservices/file_operations.h"
#include "sysservices/shell_link.h"
#include "sysservices/shell_notify.h"
#include "sysservices/shell_places.h"
#include "sysservices/special_folder.h"
#include "tests/sysservices/desktop_file_validate.h"
#include "tests/sysservices/lnkinfo.h"
#include "tests/sysservices/test_support.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using platform::ShellChangeEvent;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using test::HaveLnkinfo;
using test::LnkinfoField;
using test::RunLnkinfo;
using test::ScopedEnv;
using test::ScratchFolder;

constexpr std::int32_t kCreate = platform::SHCNE_CREATE;
constexpr std::int32_t kDelete = platform::SHCNE_DELETE;
constexpr std::int32_t kMkdir = platform::SHCNE_MKDIR;
// A removed directory is expected as one event carrying both the RMDIR and DELETE bits, not as two
// separate events.
constexpr std::int32_t kRmdirDelete = platform::SHCNE_RMDIR | platform::SHCNE_DELETE;

// The services take UTF-16 paths, while the tests build their paths in UTF-8.
std::u16string U(const std::string& utf8) { return Utf8ToUtf16(utf8); }

// (event, path) pairs recorded since the last clear, as UTF-8 for messages.
std::vector<std::pair<std::int32_t, std::string>> Events() {
  std::vector<std::pair<std::int32_t, std::string>> out;
  for (const ShellChangeEvent& e : platform::ShellChangeEvents()) {
    // Every recorded event must carry this same flags value, so each test that reads Events() also
    // checks the flags of everything it expects.
    EXPECT_EQ(e.flags, 0x1005u);
    out.emplace_back(e.eventId, Utf16ToUtf8(e.path));
  }
  return out;
}

// The temporary stream is closed at the end of the full expression, so the file exists with one
// byte before the next line runs.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }


class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs after the members are built, so announcements left by an earlier test are cleared
    // before this test starts.
    ASSERT_FALSE(dir_.path().string().empty());
    platform::ClearShellChangeEvents();
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  // dir_ is declared before home_, so it is constructed first and home_ can use its path.
  // Destruction runs in reverse, so the environment is restored before the folder goes.
  ScratchFolder dir_;
  // The "home" folder is not created here; tests that need parts of it create them, and some check
  // that a call did not create them.
  ScopedEnv home_{"HOME", (dir_.File("home")).c_str()};
  ScopedEnv config_{"XDG_CONFIG_HOME", nullptr};
  ScopedEnv data_{"XDG_DATA_HOME", nullptr};
};

TEST_F(ShellTest, SpecialFoldersFollowXdg) {
  auto folder = [](int id) {
    std::array<char16_t, 260> buffer{};
    // The buffer holds 260 char16_t, so a result can have at most 259 characters plus the
    // terminator.
    return GetSpecialFolder(buffer.data(), id) ? Utf16ToUtf8(buffer.data()) : "<fail>";
  };
  const std::string home = Path("home");
  EXPECT_EQ(folder(CSIDL_COMMON_DESKTOPDIRECTORY), home + "/Desktop");
  EXPECT_EQ(folder(CSIDL_COMMON_STARTMENU), home + "/.local/share/applications");
  EXPECT_EQ(folder(CSIDL_COMMON_PROGRAMS), home + "/.local/share/applications");
  EXPECT_EQ(folder(CSIDL_APPDATA), home + "/.config");
  EXPECT_EQ(folder(0x05), "<fail>");

  {
    // The trailing slash in XDG_DATA_HOME must not survive: the expected result is
    // "data/applications" with a single separator.
    ScopedEnv data("XDG_DATA_HOME", Path("data/").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", Path("cfg").c_str());
    EXPECT_EQ(folder(CSIDL_COMMON_PROGRAMS), Path("data") + "/applications");
    EXPECT_EQ(folder(CSIDL_APPDATA), Path("cfg"));
    fs::create_directories(Path("cfg"));
    std::ofstream(Path("cfg/user-dirs.dirs"))
        << "# written by xdg-user-dirs-update\n"
        << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
        << "XDG_DESKTOP_DIR=\"$HOME/Schreib\\\"tisch\"\n";
    EXPECT_EQ(folder(CSIDL_COMMON_DESKTOPDIRECTORY), home + "/Schreib\"tisch");
    // A second XDG_DESKTOP_DIR line is appended, and the later line is expected to win.
    std::ofstream(Path("cfg/user-dirs.dirs"), std::ios::app) << "XDG_DESKTOP_DIR=\"/srv/桌面\"\n";
    EXPECT_EQ(folder(CSIDL_COMMON_DESKTOPDIRECTORY), "/srv/桌面");
  }
  {
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
    EXPECT_EQ(folder(CSIDL_APPDATA), home + "/.config");
  }
  // The "/" plus 258 characters makes a HOME of 259 characters. Appending "/.config" gives 267,
  // which no longer fits the 260-unit buffer, so the lookup must fail rather than truncate.
  const std::string longHome = "/" + std::string(258, 'h');
  ScopedEnv tooLong("HOME", longHome.c_str());
  EXPECT_EQ(folder(CSIDL_APPDATA), "<fail>") << "needs more than 259 characters";
  EXPECT_FALSE(GetSpecialFolder(nullptr, CSIDL_APPDATA));
}

TEST_F(ShellTest, LnkinfoReadsBackTargetAndHotKey) {
  if (!HaveLnkinfo()) GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
  struct Case {
    std::string target;
    std::uint8_t key;
    std::uint16_t hotkeyWord;
  };
  // The expected header word is the key in the low byte and 0x03 in the high byte whenever the key
  // is nonzero. Key 0 gives word 0.
  const Case cases[] = {
      {"/opt/kelvane/main", 0, 0},
      {"/opt/kelvane/main", 0x41, 0x0341},  // Ctrl+Shift+A
      {"/opt/凯尔文/吃鸡 图.exe", 0x7A, 0x037A},
      {"/srv/a b/c", 0xFF, 0x03FF},
  };
  int n = 0;
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    [&] {
      // n++ gives each case its own file, so a failed case leaves nothing behind for the next one.
      const std::string link = Path("link" + std::to_string(n++) + ".lnk");
      ASSERT_TRUE(CreateShellLink(U(c.target).c_str(), U(link).c_str(), c.key));
      const std::string info = RunLnkinfo(link);
      EXPECT_EQ(LnkinfoField(info, "Local path"), c.target) << info;

      std::ifstream file(link, std::ios::binary);
      std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
      ASSERT_GE(bytes.size(), 0x4Cu);
      // The two bytes are read little-endian. For key 0x7A the bytes are 0x7A then 0x03, which
      // gives 0x037A.
      EXPECT_EQ(bytes[0x40] | bytes[0x41] << 8, c.hotkeyWord) << "HotKey of the header";
      // liblnk 20181227 prints the header's FileSize under "Show Window value"
      // and "Hot Key value"; we write ShowCommand 1, so a reader that shows 1
      // reads the right fields and must show our hot key too.
      if (LnkinfoField(info, "Show Window value") == "0x00000001") {
        EXPECT_EQ(LnkinfoField(info, "Hot Key value"), std::to_string(c.hotkeyWord));
      }
    }();
  }
}

TEST_F(ShellTest, LinkSaveAnnouncesCreationEvenWhenItFails) {
  const std::string link = Path("a.lnk");
  // The second call targets /bin/false at the same path. The lnkinfo check at the end confirms
  // that this second target replaced the first.
  EXPECT_TRUE(CreateShellLink(u"/bin/true", U(link).c_str(), 0));
  EXPECT_TRUE(CreateShellLink(u"/bin/false", U(link).c_str(), 0)) << "replaces an existing link";
  const std::string missing = Path("no/such/folder/b.lnk");
  // The save fails because the folder is missing, yet the expected events still list a creation
  // for this path. The two null-argument calls that follow announce nothing.
  EXPECT_FALSE(CreateShellLink(u"/bin/true", U(missing).c_str(), 0));
  EXPECT_FALSE(CreateShellLink(nullptr, U(link).c_str(), 0));
  EXPECT_FALSE(CreateShellLink(u"/bin/true", nullptr, 0));
  using E = std::vector<std::pair<std::int32_t, std::string>>;
  EXPECT_EQ(Events(), (E{{kCreate, link}, {kCreate, link}, {kCreate, missing}}));
  // Only a.lnk may remain in the folder ("home" was never created). So neither the replacement nor
  // the failed save left a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path().string()), {}), 1) << "a temporary file left";
  if (HaveLnkinfo()) {
    EXPECT_EQ(LnkinfoField(RunLnkinfo(link), "Local path"), "/bin/false");
  }
}

TEST_F(ShellTest, DirectoryChainCreatesMissingLevelsOnce) {
  struct Case {
    std::string path;
    bool ok;
    bool announced;
  };
  // A regular file named "file" makes "file/sub" impossible to create.
  Touch(Path("file"));
  const Case cases[] = {
      {Path("a/b/c"), true, true},
      {Path("a/b/c"), true, false},  // exists already
      {Path("x/y/"), true, true},    // trailing separator: no second creation of the full path
      {Path("file/sub"), false, false},
      {"/a", false, false},  // two characters
      {Path(std::string(1100, 'l')), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 80));
    // Events are cleared for each case, so the expectation covers only this call.
    platform::ClearShellChangeEvents();
    EXPECT_EQ(CreateDirectoryChain(U(c.path).c_str(), u'/'), c.ok);
    if (c.ok) {
      EXPECT_TRUE(fs::is_directory(c.path));
    }
    using E = std::vector<std::pair<std::int32_t, std::string>>;
    // Only the full path is announced, never the intermediate levels. For example, a/b/c creates
    // a, a/b and a/b/c but produces a single MKDIR event for a/b/c. The trailing-slash case is
    // announced with its slash kept.
    const E expected = c.announced ? E{{kMkdir, c.path}} : E{};
    EXPECT_EQ(Events(), expected);
  }
  EXPECT_FALSE(CreateDirectoryChain(nullptr, u'/'));
}

TEST_F(ShellTest, TreeDeletionRemovesLinksWithoutFollowingThem) {
  // Outside the tree: must survive.
  fs::create_directories(Path("outside/deep"));
  Touch(Path("outside/deep/keep"));
  fs::create_directories(Path("tree/sub/subsub"));
  Touch(Path("tree/f1"));
  Touch(Path("tree/sub/f2"));
  // The three links point to a directory outside the tree, to a file outside it, and to nothing at
  // all. Each must be removed as a link, never followed.
  fs::create_symlink(Path("outside"), Path("tree/sub/to-outside"));
  fs::create_symlink(Path("outside/deep/keep"), Path("tree/to-file"));
  fs::create_symlink(Path("nowhere"), Path("tree/dangling"));

  // The path is given with a trailing slash, and the final event keeps that slash.
  ASSERT_TRUE(DeleteDirectoryTree(U(Path("tree") + "/").c_str()));
  // symlink_status is used so that a leftover link named "tree" would also count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("tree"))));
  EXPECT_TRUE(fs::exists(Path("outside/deep/keep")));

  auto events = Events();
  std::sort(events.begin(), events.end() - 1);  // directory order varies; the top comes last
  using E = std::vector<std::pair<std::int32_t, std::string>>;
  // Links are announced as plain deletions, even the one pointing to a directory. Real
  // subdirectories get the combined RMDIR|DELETE event.
  EXPECT_EQ(events, (E{{kDelete, Path("tree/dangling")},
                       {kDelete, Path("tree/f1")},
                       {kDelete, Path("tree/sub/f2")},
                       {kDelete, Path("tree/sub/to-outside")},
                       {kDelete, Path("tree/to-file")},
                       {kRmdirDelete, Path("tree/sub")},
                       {kRmdirDelete, Path("tree/sub/subsub")},
                       {kRmdirDelete, Path("tree") + "/"}}));

  // A path that is itself a link is no directory: nothing behind it is touched.
  fs::create_directory_symlink(Path("outside"), Path("link-to-outside"));
  EXPECT_FALSE(DeleteDirectoryTree(U(Path("link-to-outside")).c_str()));
  EXPECT_TRUE(fs::exists(Path("outside/deep/keep")));
  // A missing path, an empty string and a null pointer all fail.
  EXPECT_FALSE(DeleteDirectoryTree(U(Path("missing")).c_str()));
  EXPECT_FALSE(DeleteDirectoryTree(u""));
  EXPECT_FALSE(DeleteDirectoryTree(nullptr));
}

TEST_F(ShellTest, TreeDeletionClearsReadOnlyFirst) {
  // Root ignores permissions, so the tree is built and deleted by a child
  // running as an ordinary user.
  ASSERT_EQ(chmod(dir_.path().string().c_str(), 0777), 0);
  const std::string tree = Path("ro");
  // The child returns a distinct code for each step (10 to 14), and that code is the only report
  // that reaches this process.
  const int status = test::RunInChild([&] {
    if (!test::DropPrivileges()) return 10;
    std::error_code ec;
    fs::create_directories(tree + "/sub/inner", ec);
    if (ec) return 11;
    Touch(tree + "/sub/inner/file");
    Touch(tree + "/file");
    // The file is read-only, inner allows no deletion, sub cannot even be listed, and the top
    // allows no deletion. The call is still expected to succeed, so DeleteDirectoryTree must
    // regain access at each level before it descends.
    if (chmod((tree + "/sub/inner/file").c_str(), 0444) != 0 ||
        chmod((tree + "/sub/inner").c_str(), 0555) != 0 ||  // cannot delete inside
        chmod((tree + "/sub").c_str(), 0) != 0 ||            // cannot even list
        chmod(tree.c_str(), 0555) != 0) {
      return 12;
    }
    if (!DeleteDirectoryTree(U(tree).c_str())) return 13;
    // Code 14 means the call reported success but the tree is still there.
    return access(tree.c_str(), F_OK) == 0 ? 14 : 0;
  });
  EXPECT_EQ(status, 0);
}

// A file, a folder with contents and a link each produce exactly one plain DELETE event. The
// folder's contents are not announced, and the folder gets no RMDIR bit.
TEST_F(ShellTest, ShellItemDeletion) {
  Touch(Path("file"));
  fs::create_directories(Path("folder/inner"));
  Touch(Path("folder/inner/f"));
  Touch(Path("target"));
  fs::create_symlink(Path("target"), Path("link"));

  EXPECT_TRUE(DeleteShellItem(U(Path("file")).c_str()));
  EXPECT_TRUE(DeleteShellItem(U(Path("folder")).c_str()));
  EXPECT_TRUE(DeleteShellItem(U(Path("link")).c_str()));
  // A failed deletion, and the null call after it, add no event to the list checked below.
  EXPECT_FALSE(DeleteShellItem(U(Path("file")).c_str())) << "already gone";
  EXPECT_FALSE(DeleteShellItem(nullptr));
  EXPECT_TRUE(fs::exists(Path("target")));
  EXPECT_FALSE(fs::exists(Path("folder")));
  using E = std::vector<std::pair<std::int32_t, std::string>>;
  EXPECT_EQ(Events(),
            (E{{kDelete, Path("file")}, {kDelete, Path("folder")}, {kDelete, Path("link")}}));
}

TEST_F(ShellTest, PlacementsPutAndRemoveTheProductsLaunchers) {
  const std::string home = Path("home");
  const std::string apps = home + "/.local/share/applications";
  const std::string quick = home + "/.config/Microsoft/Internet Explorer/Quick Launch";
  fs::create_directories(home + "/Desktop");
  fs::create_directories(apps);
  const char16_t* main = u"/opt/kelvane/main";
  const char16_t* name = u"凯尔文 Test";

  // The desktop launcher gets hot key 0x41, while the other launchers get 0.
  EXPECT_TRUE(CreateDesktopLink(main, name, 0x41));
  EXPECT_TRUE(CreateStartMenuLink(main, name, 0));
  // No quick-launch bar here: nothing is made, and that is no failure.
  EXPECT_TRUE(CreateQuickLaunchLink(main, name, 0));
  // The quick-launch call must not create HOME/.config on its way.
  EXPECT_FALSE(fs::exists(home + "/.config"));
  std::array<char16_t, kShellPathCapacity> folder{};
  ASSERT_TRUE(CreateProgramsFolder(name, folder.data()));
  EXPECT_EQ(Utf16ToUtf8(folder.data()), apps + "/凯尔文 Test");
  // The programs folder path comes back through the buffer and then serves as the parent for the
  // two links.
  EXPECT_TRUE(CreateLinkInFolder(main, folder.data(), name, 0));
  EXPECT_TRUE(CreateLinkInFolder(u"/opt/kelvane/uninstall", folder.data(), u"卸载凯尔文 Test", 0));
  const std::string desktopEntry = home + "/Desktop/凯尔文 Test.desktop";
  for (const std::string& entry :
       {desktopEntry, apps + "/凯尔文 Test.desktop", apps + "/凯尔文 Test/凯尔文 Test.desktop",
        apps + "/凯尔文 Test/卸载凯尔文 Test.desktop"}) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(fs::is_regular_file(entry));
    // The validator is optional, so the entries are only validated when it is installed.
    if (test::HaveDesktopFileValidate()) {
      EXPECT_EQ(test::ValidateDesktopFile(entry), "");
    }
  }
  std::ifstream in(desktopEntry);
  // Comment holds the target, Exec holds it quoted, and Path is the target's directory with a
  // trailing slash.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "[Desktop Entry]\nType=Application\nVersion=1.4\nName=凯尔文 Test\n"
            "Comment=/opt/kelvane/main\nExec=\"/opt/kelvane/main\"\nPath=/opt/kelvane/\n"
            "Icon=application-x-executable\nTerminal=false\n");
  // On the desktop a launcher must be executable to be started; in the menus not.
  struct stat st;
  ASSERT_EQ(stat(desktopEntry.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  ASSERT_EQ(stat((apps + "/凯尔文 Test.desktop").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);

  // An existing programs folder: success, its path, no announcement.
  platform::ClearShellChangeEvents();
  // The buffer is filled with '#' so that a stale value cannot pass. The call must overwrite it
  // and terminate it.
  folder.fill(u'#');
  EXPECT_TRUE(CreateProgramsFolder(name, folder.data()));
  EXPECT_EQ(Utf16ToUtf8(folder.data()), apps + "/凯尔文 Test");
  EXPECT_TRUE(Events().empty());
  // A null out-buffer is accepted when the caller does not need the path.
  EXPECT_TRUE(CreateProgramsFolder(name, nullptr));

  // Shell links an earlier version placed go with the entries.
  Touch(home + "/Desktop/凯尔文 Test.lnk");
  fs::create_directories(quick);
  Touch(quick + "/凯尔文 Test.lnk");
  EXPECT_TRUE(DeleteDesktopLink(name));
  EXPECT_TRUE(DeleteStartMenuLink(name));
  EXPECT_TRUE(DeleteQuickLaunchLink(name));
  EXPECT_TRUE(DeleteProgramsFolder(name));
  EXPECT_FALSE(DeleteDesktopLink(name)) << "already gone";
  EXPECT_FALSE(DeleteQuickLaunchLink(name)) << "already gone";
  EXPECT_TRUE(fs::is_empty(home + "/Desktop"));
  EXPECT_TRUE(fs::is_empty(apps));
  EXPECT_TRUE(fs::is_empty(quick));

  // Names are one level: nothing may be placed or removed elsewhere.
  Touch(home + "/Desktop/../victim.desktop");
  for (const char16_t* bad : {u"", u".", u"..", u"../victim", u"a/b"}) {
    SCOPED_TRACE(Utf16ToUtf8(bad));
    EXPECT_FALSE(CreateDesktopLink(main, bad, 0));
    EXPECT_FALSE(DeleteDesktopLink(bad));
    EXPECT_FALSE(CreateQuickLaunchLink(main, bad, 0));
    EXPECT_FALSE(CreateProgramsFolder(bad, nullptr));
    EXPECT_FALSE(DeleteProgramsFolder(bad));
    EXPECT_FALSE(CreateLinkInFolder(main, Utf8ToUtf16(apps).c_str(), bad, 0));
    EXPECT_FALSE(CreateAutostartEntry(main, bad, name));
    EXPECT_FALSE(DeleteAutostartEntry(bad));
  }
  EXPECT_TRUE(fs::exists(home + "/victim.desktop"));
  // Neither "." nor ".." may cause the applications folder itself, or its parent, to be removed.
  EXPECT_TRUE(fs::is_directory(apps));

  EXPECT_FALSE(CreateDesktopLink(nullptr, name, 0));
  EXPECT_FALSE(CreateStartMenuLink(main, nullptr, 0));
  EXPECT_FALSE(CreateQuickLaunchLink(nullptr, name, 0));
  EXPECT_FALSE(CreateLinkInFolder(main, nullptr, name, 0));
  EXPECT_FALSE(DeleteProgramsFolder(nullptr));
  // A name the file format cannot hold is refused, not written damaged.
  EXPECT_FALSE(CreateStartMenuLink(main, u"bell\a", 0));
  // The refused name must not leave a file behind either.
  EXPECT_FALSE(fs::exists(apps + "/bell\a.desktop"));
}

TEST_F(ShellTest, AutostartEntryIsMadeWithItsFolderAndRemoved) {
  // With XDG_CONFIG_HOME unset, the entry is expected at HOME/.config/autostart/<id>.desktop.
  const std::string entry = Path("home/.config/autostart/kelvane-test.desktop");
  EXPECT_FALSE(HasAutostartEntry(u"kelvane-test"));
  EXPECT_TRUE(DeleteAutostartEntry(u"kelvane-test")) << "nothing there: nothing left";
  ASSERT_TRUE(CreateAutostartEntry(u"/opt/kelvane/main", u"kelvane-test", u"凯尔文"));
  EXPECT_TRUE(HasAutostartEntry(u"kelvane-test"));
  struct stat st;
  ASSERT_EQ(stat(Path("home/.config/autostart").c_str(), &st), 0);
  // The autostart folder, created by the call, must be accessible to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::array<char16_t, kShellPathCapacity> path{};
  // The path reported for the id must match the one written.
  ASSERT_TRUE(GetAutostartEntryPath(u"kelvane-test", path.data()));
  EXPECT_EQ(Utf16ToUtf8(path.data()), entry);
  if (test::HaveDesktopFileValidate()) {
      EXPECT_EQ(test::ValidateDesktopFile(entry), "");
    }
  // After removal, both the file and HasAutostartEntry must report it gone.
  EXPECT_TRUE(DeleteAutostartEntry(u"kelvane-test"));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(HasAutostartEntry(u"kelvane-test"));
}

// Exec quoting as the freedesktop.org Desktop Entry format gives it: quoted in whole,
// '"' '`' '$' '\' escaped by a backslash, '%' doubled; then the file's own
// string escapes, so a literal backslash takes four.
TEST_F(ShellTest, DesktopEntriesQuoteTheirPrograms) {
  struct Case {
    std::u16string target;
    std::string exec;  // the line in the file
  };
  // Example: a"b becomes \"b by the Exec rule. The file escape then doubles the backslash to \\"b,
  // which is written as \\\\\"b in this C++ literal. Tab and newline get only the file escapes
  // (\t, \n). The shell characters in the seventh case need none, because the whole value is
  // quoted.
  const Case cases[] = {
      {u"/opt/a/main", "Exec=\"/opt/a/main\""},
      {u"/opt/漫 步/client.exe", "Exec=\"/opt/漫 步/client.exe\""},
      {u"/opt/a\"b/c", "Exec=\"/opt/a\\\\\"b/c\""},
      {u"/opt/$HOME/`id`", "Exec=\"/opt/\\\\$HOME/\\\\`id\\\\`\""},
      {u"/opt/a\\b", "Exec=\"/opt/a\\\\\\\\b\""},
      {u"/opt/100%/%f", "Exec=\"/opt/100%%/%%f\""},
      {u"/opt/it's;a&b|c*d?e#f(g)h<i>j~k", "Exec=\"/opt/it's;a&b|c*d?e#f(g)h<i>j~k\""},
      {u"/opt/tab\there", "Exec=\"/opt/tab\\there\""},
      {u"/opt/line\nbreak", "Exec=\"/opt/line\\nbreak\""},
  };
  fs::create_directories(Path("apps"));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.target));
    const std::string entry = Path("apps/e" + std::to_string(n++) + ".desktop");
    ASSERT_TRUE(CreateDesktopEntry(c.target.c_str(), U(entry).c_str(), u"Name", false));
    std::ifstream in(entry);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // The search includes the surrounding newlines so that it matches the whole Exec line, not
    // just a prefix of it.
    EXPECT_NE(text.find("\n" + c.exec + "\n"), std::string::npos) << text;
    if (test::HaveDesktopFileValidate()) {
      EXPECT_EQ(test::ValidateDesktopFile(entry), "");
    }
  }
  // Names get the string escapes; a leading space would be trimmed.
  const auto text = EncodeDesktopEntry(u" a\\b", u"/x");
  ASSERT_TRUE(text.has_value());
  // The leading space is written as \s and the backslash as \\.
  EXPECT_NE(text->find("\nName=\\sa\\\\b\n"), std::string::npos) << *text;
  // An empty name, a target holding a control character and a target with an unpaired surrogate
  // all give no text at all.
  EXPECT_FALSE(EncodeDesktopEntry(u"", u"/x").has_value());
  EXPECT_FALSE(EncodeDesktopEntry(u"x", u"/a\x1b[31m").has_value());
  EXPECT_FALSE(EncodeDesktopEntry(u"x", u"/a\xD800").has_value()) << "an unpaired surrogate";
}

}  // namespace
}  // namespace marrowby
