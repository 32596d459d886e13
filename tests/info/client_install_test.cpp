// The update check and installation flow against the real parts: a live
// HTTP server on 127.0.0.1, the SQLite registry store, desktop entries
// checked with desktop-file-validate, and real child processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "info/client_info.h"
#include "info/update_info.h"
#include "platform/base/utf.h"
#include "sysservices/module_path.h"
#include "sysservices/product_registry.h"
#include "sysservices/registry.h"
#include "sysservices/registry_store.h"
#include "sysservices/special_folder.h"
#include "tests/sysservices/desktop_file_validate.h"
#include "tests/sysservices/local_http_server.h"
#include "tests/sysservices/test_support.h"

namespace marrowby {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// Keys read back to check what RegisterInstall and SetAutorun stored in the registry store set up
// per test.
constexpr char16_t kUninstallKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvanetest";
constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Reads the whole file; a missing file gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Child processes write their report when they run; wait for it a while.
std::string WaitForFile(const std::string& path) {
  // Polls 250 times at 20 ms, about five seconds, and returns empty if the file never gets
  // content.
  for (int i = 0; i < 250; ++i) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it finish writing
      return Slurp(path);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

void WriteScript(const std::string& path, const std::string& body) {
  // The script must be executable so the client can start it as a program.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
}

// Builds a whole HTTP response whose body is a one-file update manifest for the given version, in
// plain or scrambled byte form.
std::string ServedManifest(const std::u16string& version, bool scramble) {
  CUpdateInfo manifest;
  manifest.SetVersion(version.c_str());
  manifest.AddFileItem(u"client.exe", 3, u"900150983CD24FB0D6963F7D28E17F72", u"http://h/c");
  // The buffer is sized from TextLength, then trimmed to the byte count SerializeBytes returns.
  std::vector<std::uint8_t> bytes(manifest.TextLength() * 2 + 10);
  bytes.resize(manifest.SerializeBytes(bytes.data(), std::uint32_t(bytes.size()), scramble));
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" +
         std::string(bytes.begin(), bytes.end());
}

std::string ProductValue(const char16_t* name) {
  char16_t value[300] = {};
  if (!ReadProductValue(u"Kelvane", u"test", name, value, 299)) return "<none>";
  return Utf16ToUtf8(value);
}

std::string UninstallValue(const char16_t* name) {
  char16_t value[300] = {};
  if (!RegReadText(kUninstallKey, name, value, 299)) return "<none>";
  return Utf16ToUtf8(value);
}

class ClientInstall : public ::testing::Test {
 protected:
  // Each test gets its own registry file and special-folder root inside the scratch folder, so
  // desktop, menu and autostart entries land there.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().string().empty());
    SetRegistryStorePath(dir_.File("registry.sqlite3"));
    SetSpecialFolderRoot(root_);
    for (const std::string& folder : {desktop_, menu_}) std::filesystem::create_directories(folder);
    std::filesystem::create_directories(install_);
    // The trailing '/' matters: the main path is the directory joined directly with the file name.
    client_.SetInstallDirectory(Utf8ToUtf16(install_ + "/").c_str());
  }
  void TearDown() override {
    // Clearing both undoes the redirection before the scratch folder is removed.
    SetRegistryStorePath("");
    SetSpecialFolderRoot("");
  }

  // Declared before the path members because they are initialised from it, in declaration order.
  test::ScratchFolder dir_;
  const std::string root_ = dir_.File("root");
  const std::string desktop_ = root_ + "/Desktop";
  const std::string menu_ = root_ + "/.local/share/applications";
  const std::string autostart_ = root_ + "/.config/autostart/test.desktop";
  const std::string install_ = dir_.File("inst");
  CClientInfo client_;
};

TEST_F(ClientInstall, MainPathJoinsOrRefuses) {
  struct Case {
    std::u16string dir, relative;
    bool fits;
    std::u16string expected;
  };
  const std::u16string long249(249, u'd');
  const Case cases[] = {
      {u"/P/", u"", true, u"/P/client.exe"},
      {u"/P/", u"bin/x", true, u"/P/bin/x"},
      {long249, u"", true, long249 + u"client.exe"},  // 259 characters
      {long249 + u"e", u"", false, u""},               // 260 do not fit
  };
  for (const Case& c : cases) {
    client_.SetInstallDirectory(c.dir.c_str());
    client_.SetMainRelativePath(c.relative.c_str());
    char16_t path[kClientPathCapacity];
    // An empty relative path falls back to the main file name, client.exe.
    EXPECT_EQ(client_.GetMainPath(path), c.fits);
    if (c.fits) {
      EXPECT_EQ(std::u16string(path), c.expected);
    }
  }
  // A null buffer is refused.
  EXPECT_FALSE(client_.GetMainPath(nullptr));
}

TEST_F(ClientInstall, UpdateIsDueUntilTheFetchedManifestIsRegistered) {
  test::LocalHttpServer server({{"/update.xml", {{ServedManifest(u"1.0", false)}}},
                                {"/changed.xml", {{ServedManifest(u"1.1", true)}}}});
  // Only config is set, so the manifest comes from /update.xml.
  client_.SetConfig(server.Url("/update.xml").c_str());

  CUpdateInfo fetched;
  ASSERT_TRUE(client_.FetchUpdateInfo(&fetched));
  EXPECT_EQ(std::u16string(fetched.GetVersion()), u"1.0");
  // Two cache-busters: the check's own and the manifest fetch's.
  const std::string target = server.Targets().back();
  // The last request starts with the 18-character "/update.xml?ts=800", and a second "?ts=800" is
  // searched from offset 18 on.
  ASSERT_EQ(target.rfind("/update.xml?ts=800", 0), 0u) << target;
  EXPECT_NE(target.find("?ts=800", 18), std::string::npos) << target;
  // A null output is refused.
  EXPECT_FALSE(client_.FetchUpdateInfo(nullptr));

  EXPECT_TRUE(client_.HasUpdate()) << "nothing registered yet";
  ASSERT_TRUE(client_.RegisterInstall(&fetched));
  EXPECT_FALSE(client_.HasUpdate()) << "the registered digest is the served one";

  // The stored digest is compared exactly: lower case differs.
  std::string lower = ProductValue(u"md5");
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  WriteProductValue(u"Kelvane", u"test", u"md5", Utf8ToUtf16(lower).c_str());
  // Changing only the case of the stored digest is enough to make an update due again; registering
  // stores the served digest back.
  EXPECT_TRUE(client_.HasUpdate());
  ASSERT_TRUE(client_.RegisterInstall(&fetched));

  client_.SetConfig(server.Url("/changed.xml").c_str());  // another text: another digest
  EXPECT_TRUE(client_.HasUpdate());
}

TEST_F(ClientInstall, Config2IsTriedOnlyWithItsStyleBit) {
  test::LocalHttpServer server({{"/update2.xml", {{ServedManifest(u"2.0", false)}}}});
  client_.SetConfig(server.Url("/gone.xml").c_str());
  client_.SetConfig2(server.Url("/update2.xml").c_str());

  // Without the style bit only the missing /gone.xml is tried, so no update is found and
  // /update2.xml is never requested.
  EXPECT_FALSE(client_.HasUpdate());
  for (const std::string& t : server.Targets()) EXPECT_EQ(t.find("/update2.xml"), std::string::npos);

  client_.AddStyle(kClientStyleTryConfig2);
  CUpdateInfo fetched;
  ASSERT_TRUE(client_.FetchUpdateInfo(&fetched));
  EXPECT_EQ(std::u16string(fetched.GetVersion()), u"2.0");
  EXPECT_TRUE(client_.HasUpdate());
  EXPECT_EQ(server.Targets().back().rfind("/update2.xml?ts=800", 0), 0u);

  client_.SetConfig2(server.Url("/gone2.xml").c_str());
  // With both sources missing no update is due.
  EXPECT_FALSE(client_.HasUpdate());
}

TEST_F(ClientInstall, RegisterWritesValuesAndLinksAndUnregisterRemovesThem) {
  CUpdateInfo manifest;
  // A manifest holding only a version is enough to register.
  ASSERT_TRUE(manifest.ParseText(u"<list version=\"3.2.1\">"));
  ASSERT_TRUE(client_.RegisterInstall(&manifest));
  EXPECT_FALSE(client_.RegisterInstall(nullptr));

  const std::string dir = install_ + "/";
  // Path keeps the directory's trailing '/', and main joins it with client.exe.
  EXPECT_EQ(ProductValue(u"path"), dir);
  EXPECT_EQ(ProductValue(u"md5"), Utf16ToUtf8(manifest.GetMd5()));
  EXPECT_EQ(ProductValue(u"version"), "3.2.1");
  EXPECT_EQ(ProductValue(u"main"), dir + "client.exe");
  // Uninstall values come from the record's name, publisher and file names.
  EXPECT_EQ(UninstallValue(u"DisplayName"), "测试");
  EXPECT_EQ(UninstallValue(u"DisplayVersion"), "3.2.1");
  EXPECT_EQ(UninstallValue(u"Publisher"), "Kelvane网络");
  EXPECT_EQ(UninstallValue(u"DisplayIcon"), dir + "client.exe");
  EXPECT_EQ(UninstallValue(u"UninstallString"), dir + "unins000.exe");

  // Desktop entries, not shell links; no quick-launch link on this platform.
  const std::pair<std::string, std::string> links[] = {
      {desktop_ + "/测试.desktop", dir + "client.exe"},
      {menu_ + "/测试.desktop", dir + "client.exe"},
      {menu_ + "/测试/测试.desktop", dir + "client.exe"},
      {menu_ + "/测试/卸载测试.desktop", dir + "unins000.exe"},
  };
  for (const auto& [link, target] : links) {
    SCOPED_TRACE(link);
    // Each entry must carry an Exec line quoting its target exactly.
    EXPECT_NE(Slurp(link).find("\nExec=\"" + target + "\"\n"), std::string::npos) << Slurp(link);
    // Validation runs only where the validator tool is installed; an empty report means no
    // complaints.
    if (test::HaveDesktopFileValidate()) {
      EXPECT_EQ(test::ValidateDesktopFile(link), "");
    }
  }
  // No quick-launch folder may be created under the root.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/.config/Microsoft"));

  ASSERT_TRUE(client_.SetAutorun(true));
  EXPECT_TRUE(client_.IsAutorunEnabled());
  EXPECT_NE(Slurp(autostart_).find("\nExec=\"" + dir + "client.exe\"\n"), std::string::npos);
  // Unregistering must remove the values, the autostart entry, the four desktop entries and the
  // emptied menu folder.
  ASSERT_TRUE(client_.UnregisterInstall());
  EXPECT_EQ(ProductValue(u"path"), "<none>");
  EXPECT_EQ(UninstallValue(u"DisplayName"), "<none>");
  EXPECT_FALSE(client_.IsAutorunEnabled());
  EXPECT_FALSE(std::filesystem::exists(autostart_));
  for (const auto& [link, target] : links) EXPECT_NE(access(link.c_str(), F_OK), 0) << link;
  EXPECT_NE(access((menu_ + "/测试").c_str(), F_OK), 0);
  EXPECT_TRUE(client_.UnregisterInstall()) << "nothing left to remove is no failure";
}

TEST_F(ClientInstall, MainPathThatDoesNotFitIsNeitherRecordedNorLinked) {
  // A 302-unit directory makes the main path too long: registering still succeeds, but the main
  // value, the two main links and autorun are refused, while the uninstaller entry is still made.
  client_.SetInstallDirectory((u"/" + std::u16string(300, u'p') + u"/").c_str());
  CUpdateInfo manifest;
  ASSERT_TRUE(client_.RegisterInstall(&manifest));
  EXPECT_EQ(ProductValue(u"main"), "<none>");
  EXPECT_NE(access((desktop_ + "/测试.desktop").c_str(), F_OK), 0);
  EXPECT_NE(access((menu_ + "/测试/测试.desktop").c_str(), F_OK), 0);
  EXPECT_EQ(access((menu_ + "/测试/卸载测试.desktop").c_str(), F_OK), 0);
  EXPECT_FALSE(client_.SetAutorun(true));
}

TEST_F(ClientInstall, AutorunHoldsTheWholeMainPathBuffer) {
  EXPECT_TRUE(client_.UnregisterInstall()) << "a clean machine";
  EXPECT_FALSE(client_.SetAutorun(true)) << "no product value \"main\" yet";
  EXPECT_FALSE(client_.IsAutorunEnabled());

  CUpdateInfo manifest;
  client_.RegisterInstall(&manifest);
  ASSERT_TRUE(client_.SetAutorun(true));
  EXPECT_TRUE(client_.IsAutorunEnabled());

  // 260 characters: the path, then NULs. One less does not hold it.
  char16_t value[262] = {};
  // The stored value is 260 units, so a room of 259 is refused.
  EXPECT_FALSE(RegReadText(kRunKey, u"测试", value, 259));
  ASSERT_TRUE(RegReadText(kRunKey, u"测试", value, 260));
  const std::u16string path = Utf8ToUtf16(install_ + "/client.exe");
  EXPECT_EQ(std::u16string(value), path);
  for (std::size_t i = path.size(); i < 260; ++i) ASSERT_EQ(value[i], 0) << i;

  ASSERT_TRUE(client_.SetAutorun(false));
  EXPECT_FALSE(client_.IsAutorunEnabled());

  // What starts the program at log-in is the autostart entry: without it
  // autorun is off, whatever the store says.
  ASSERT_TRUE(client_.SetAutorun(true));
  ASSERT_EQ(unlink(autostart_.c_str()), 0);
  EXPECT_FALSE(client_.IsAutorunEnabled());
}

class ClientLaunch : public ClientInstall {
 protected:
  void SetUp() override {
    ClientInstall::SetUp();
    char16_t here[kClientPathCapacity] = {};
    ASSERT_TRUE(GetModuleDirectory(here));
    // The process id keeps concurrent test runs from sharing one updater file.
    updater_ = Utf16ToUtf8(here) + "marrowby-test-updater-" + std::to_string(getpid());
    std::filesystem::create_directories(tmp_);
  }
  void TearDown() override {
    unlink(updater_.c_str());
    ClientInstall::TearDown();
  }

  std::string updater_;  // beside the running executable, where the updater lives
  const std::string tmp_ = dir_.File("tmp");
  const std::string report_ = dir_.File("report");
  // TMPDIR sends the updater's private copy into tmp_, and MARROWBY_TEST_REPORT tells the child
  // scripts where to write.
  test::ScopedEnv tmpdir_{"TMPDIR", tmp_.c_str()};
  test::ScopedEnv out_{"MARROWBY_TEST_REPORT", report_.c_str()};
};

TEST_F(ClientLaunch, UpdaterRunsFromItsOwnPrivateCopyWithSilent) {
  // The script reports $0, the path it ran from, then its arguments, one per line.
  WriteScript(updater_, "printf '%s\\n%s\\n' \"$0\" \"$*\" > \"$MARROWBY_TEST_REPORT\"");
  client_.SetUpdaterFileName(Utf8ToUtf16(updater_.substr(updater_.rfind('/') + 1)).c_str());
  // Somebody else's file under the copy's name in the shared folder is
  // never what runs.
  WriteScript(tmp_ + "/_test_update_.exe", "echo planted > \"$MARROWBY_TEST_REPORT\"");

  ASSERT_TRUE(client_.RunUpdater());
  const std::string report = WaitForFile(report_);
  const std::string ran = report.substr(0, report.find('\n'));
  // The only argument must be silent.
  EXPECT_EQ(report.substr(ran.size()), "\nsilent\n");
  // It must run as _test_update_.exe from a fresh marrowby-update- folder under TMPDIR with mode
  // 0700, and be a byte-identical copy of the updater.
  ASSERT_EQ(ran.rfind(tmp_ + "/marrowby-update-", 0), 0u) << ran;
  EXPECT_EQ(ran.substr(ran.rfind('/')), "/_test_update_.exe");
  struct stat folder;
  ASSERT_EQ(stat(ran.substr(0, ran.rfind('/')).c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(Slurp(ran), Slurp(updater_));
}

TEST_F(ClientLaunch, UpdaterIsNotStartedWhenItCannotBeCopied) {
  WriteScript(updater_, "echo ran > \"$MARROWBY_TEST_REPORT\"");
  client_.SetUpdaterFileName(Utf8ToUtf16(updater_.substr(updater_.rfind('/') + 1)).c_str());
  {
    // A TMPDIR that does not exist makes the copy fail, so nothing may start.
    test::ScopedEnv nowhere("TMPDIR", (dir_.File("no/such/folder")).c_str());
    EXPECT_FALSE(client_.RunUpdater());
  }
  client_.SetUpdaterFileName(u"no-such-updater");
  EXPECT_FALSE(client_.RunUpdater());
  client_.SetUpdaterFileName(std::u16string(255, u'u').c_str());  // too long a path
  EXPECT_FALSE(client_.RunUpdater());
  // Waiting 200 ms gives any child started by mistake time to write its report.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(access(report_.c_str(), F_OK), 0) << "something was started";
  EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "nothing is left behind";
}

TEST_F(ClientLaunch, MainProgramStartsWithoutParameters) {
  EXPECT_FALSE(client_.RunMain()) << "not installed yet";
  // The script writes its argument count, so "0" shows that no parameters were passed.
  WriteScript(install_ + "/client.exe", "echo \"$#\" > \"$MARROWBY_TEST_REPORT\"");
  ASSERT_TRUE(client_.RunMain());
  EXPECT_EQ(WaitForFile(report_), "0\n");
}

// With no installation directory the main path is a bare name: the file
// checked is the one in the current folder, and that one must start, not
// a program of the same name on PATH.
TEST_F(ClientLaunch, MainProgramIsTheFileThatWasChecked) {
  const std::string bin = dir_.File("bin");
  std::filesystem::create_directories(bin);
  WriteScript(bin + "/client.exe", "echo PATH > \"$MARROWBY_TEST_REPORT\"");
  WriteScript(install_ + "/client.exe", "echo here > \"$MARROWBY_TEST_REPORT\"");
  // bin comes first on PATH; its client.exe reports PATH if the bare name is looked up there.
  test::ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
  client_.SetInstallDirectory(u"");
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(install_);
  const bool started = client_.RunMain();
  // The working directory is restored before asserting, so a failure cannot leave it changed.
  std::filesystem::current_path(before);
  ASSERT_TRUE(started);
  EXPECT_EQ(WaitForFile(report_), "here\n");
}

}  // namespace
}  // namespace marrowby
