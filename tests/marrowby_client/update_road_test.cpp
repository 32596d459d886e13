// The update road from a shell: build a manifest, serve it, check, register,
// check again, switch autorun, unregister - against a live server on
// 127.0.0.1, a registry store and shell folders of the test's own.
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "tests/marrowby_client/client_tool_fixture.h"
#include "tests/sysservices/desktop_file_validate.h"
#include "tests/sysservices/local_http_server.h"
#include "tests/sysservices/test_support.h"

namespace marrowby {
namespace {

// Wraps body in a minimal HTTP/1.1 200 reply whose Content-Length is the body's byte count.
std::string Served(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Adds a product tree to the client fixture. It holds three files with content, one of them in a
// folder with a Chinese name, and one empty file, which manifests leave out.
class UpdateRoad : public ClientTool {
 protected:
  void SetUp() override {
    ClientTool::SetUp();
    fs::create_directories(Path("product/数据"));
    Write("product/client.exe", "main program");
    Write("product/unins000.exe", "uninstaller");
    Write("product/数据/问候.txt", "你好");
    Write("product/empty.log", "");
  }
  // The client text for a product whose manifest is at url.
  fs::path Client(const std::u16string& url) {
    // Always writes client.txt, so each call replaces the record made by the call before. The app
    // value road names the autostart entry, and the name 漫步 names the launchers.
    return Write("client.txt", "app=road;\r\nname=漫步;\r\ncompany=Kelvane;\r\n"
                               "publisher=Kelvane网络;\r\nconfig=" +
                                   platform::Utf16ToUtf8(url) + ";\r\n");
  }
  ToolRun Placed(std::vector<std::string> args, const std::string& prefix = "") {
    // Points the registry store and the shell folders into the test folder, so the real ones are
    // not touched.
    args.insert(args.begin(), {"--store", Path("reg.sqlite3").string(), "--root",
                               Path("desk").string()});
    return Tool(args, prefix);
  }
  // The manifest of product/, in the plain byte form.
  std::string BuiltManifest() {
    // Builds into a file rather than standard output, so the plain byte form is what comes back.
    // The file is then removed so it does not linger.
    const ToolRun run = Tool({"manifest", "build", "--output", Path("built.xml").string(),
                              "http://h/app", Path("product").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = ReadFileBytes(Path("built.xml"));
    fs::remove(Path("built.xml"));
    return bytes;
  }
};

TEST_F(UpdateRoad, BuildPrintsTextAndWritesEitherByteForm) {
  const ToolRun text = Tool({"manifest", "build", "http://h/app", Path("product").string()});
  ASSERT_EQ(text.status, 0) << text.err;
  // Printed, the manifest is text with no NUL bytes, unlike the UTF-16 byte form written with
  // --output.
  EXPECT_EQ(text.out.find('\0'), std::string::npos);
  EXPECT_EQ(text.out.rfind("<list style=\"0\" version=\"0.0.0.0\" text=\"\">\r\n", 0), 0u);
  // size 6 is the UTF-8 length of 你好, and the URL appends the percent-encoded UTF-8 path to the
  // base URL given.
  EXPECT_NE(text.out.find("file=\"数据/问候.txt\" size=\"6\" md5=\"7ECA689F0D3389D9DEA66AE112E5CFD7\" "
                          "url=\"http://h/app/%E6%95%B0%E6%8D%AE/%E9%97%AE%E5%80%99.txt\"/>"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("empty.log"), std::string::npos) << "empty files are not listed";

  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const auto& [scramble, magic] :
       {std::pair<bool, std::string>{false, "\xFF\xFE"}, {true, "\xFF\xFD\xFD\xFF"}}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    [&] {
      std::vector<std::string> args = {"manifest", "build", "--output", Path("m.xml").string()};
      if (scramble) args.push_back("--scramble");
      args.insert(args.end(), {"http://h/app", Path("product").string()});
      const ToolRun run = Tool(args);
      ASSERT_EQ(run.status, 0) << run.err;
      // The byte form is told by its first bytes: FF FE for plain, FF FD FD FF for scrambled.
      EXPECT_EQ(ReadFileBytes(Path("m.xml")).substr(0, magic.size()), magic);
      // Either form, and the printed text, verify the tree.
      const ToolRun verify = Tool({"manifest", "verify", Path("m.xml").string(),
                                   Path("product").string()});
      EXPECT_EQ(verify.status, 0) << verify.err;
    }();
  }
  Write("text.xml", text.out);
  EXPECT_EQ(Tool({"manifest", "verify", Path("text.xml").string(), Path("product").string()})
                .status,
            0);
  // One more byte in client.exe, 12 becoming 13, makes verify fail with status 1 and name the
  // file.
  Write("product/client.exe", "main program!");
  const ToolRun bad = Tool({"manifest", "verify", Path("m.xml").string(), Path("product").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("client.exe: size differs"), std::string::npos) << bad.err;
}

TEST_F(UpdateRoad, BuildRefusesNamesItCannotWrite) {
  Write("product/a\"b", "x");
  Write("product/c>d", "x");
  // Build fails on both names at once: status 1, no output, and each name given in the error.
  const ToolRun run = Tool({"manifest", "build", "http://h/app", Path("product").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("a\"b"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("c>d"), std::string::npos) << run.err;
}

TEST_F(UpdateRoad, CheckRegisterCheckAgainUnregister) {
  // Two manifests to tell apart. m1 carries version 1.2 and a text; m2 is built after client.exe
  // changed, in the scrambled form.
  ASSERT_EQ(Tool({"manifest", "build", "--manifest-version", "1.2", "--text", "第一版", "--output",
                  Path("m1.xml").string(), "http://h/app", Path("product").string()})
                .status,
            0);
  Write("product/client.exe", "main program v2");
  ASSERT_EQ(Tool({"manifest", "build", "--scramble", "--output", Path("m2.xml").string(),
                  "http://h/app", Path("product").string()})
                .status,
            0);
  // Each path is served its scripted reply, here the manifests exactly as built.
  test::LocalHttpServer server({{"/m1.xml", {{Served(ReadFileBytes(Path("m1.xml")))}}},
                                {"/m2.xml", {{Served(ReadFileBytes(Path("m2.xml")))}}}});
  const std::string record = Client(server.Url("/m1.xml")).string();
  const std::string dir = Path("product").string();

  const ToolRun fetch = Tool({"manifest", "fetch", platform::Utf16ToUtf8(server.Url("/m1.xml"))});
  ASSERT_EQ(fetch.status, 0) << fetch.err;
  // 3 items, because empty.log is left out, and 29 bytes: 12 for client.exe, 11 for unins000.exe
  // and 6 for 问候.txt.
  EXPECT_EQ(fetch.out.rfind("version: 1.2\ntext: 第一版\nitems: 3\nsize: 29\nmd5: ", 0), 0u)
      << fetch.out;

  // For update check, 0 means an update is due and 1 means the served manifest is already
  // installed.
  EXPECT_EQ(Placed({"update", "check", record}).status, 0) << "nothing installed: due";
  EXPECT_EQ(Placed({"autorun", "on", record}).status, 1) << "not registered yet";
  // An ordinary desktop: every step is done, the quick-launch link skipped.
  const ToolRun reg = Placed({"install", "register", record, "--dir", dir});
  ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
  EXPECT_EQ(reg.err, "");
  EXPECT_NE(reg.out.find("done: product value main = " + dir + "/client.exe"), std::string::npos)
      << reg.out;
  EXPECT_NE(reg.out.find("skipped: quick-launch link"), std::string::npos) << reg.out;
  for (const char* entry : {"desk/Desktop/漫步.desktop", "desk/.local/share/applications/漫步.desktop",
                                   "desk/.local/share/applications/漫步/漫步.desktop",
                                   "desk/.local/share/applications/漫步/卸载漫步.desktop"}) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(fs::is_regular_file(Path(entry)));
    // The desktop files are validated only where desktop-file-validate is present.
    if (test::HaveDesktopFileValidate()) {
      EXPECT_EQ(test::ValidateDesktopFile(Path(entry).string()), "");
    }
  }
  // The launcher runs the recorded main program, with its path in double quotes.
  EXPECT_NE(ReadFileBytes(Path("desk/Desktop/漫步.desktop")).find("\nExec=\"" + dir + "/client.exe\"\n"),
            std::string::npos);
  EXPECT_EQ(Placed({"update", "check", record}).status, 1) << "the served manifest is installed";
  const std::string autostart = Path("desk/.config/autostart/road.desktop").string();
  const ToolRun on = Placed({"autorun", "on", record});
  EXPECT_EQ(on.status, 0) << on.err;
  // The autostart entry is named after the app value, road, while the announcement uses the name
  // value.
  EXPECT_EQ(on.out, "autorun on: 漫步\nautostart entry: " + autostart + "\n");
  if (test::HaveDesktopFileValidate()) {
    EXPECT_EQ(test::ValidateDesktopFile(autostart), "");
  }
  EXPECT_EQ(Placed({"autorun", "status", record}).status, 0);
  // Status reads the entry back: without it nothing starts at log-in.
  const std::string entry = ReadFileBytes(autostart);
  // Removing only the entry leaves the Run value in place, so status must report this half state
  // with 1. The entry is then restored for the steps that follow.
  fs::remove(autostart);
  const ToolRun half = Placed({"autorun", "status", record});
  EXPECT_EQ(half.status, 1);
  EXPECT_NE(half.err.find(autostart + ": missing, though the Run value is there"),
            std::string::npos)
      << half.err;
  Write("desk/.config/autostart/road.desktop", entry);

  const std::string changed = Client(server.Url("/m2.xml")).string();
  // The record now points at m2, whose contents differ from what was registered, so an update is
  // due again.
  EXPECT_EQ(Placed({"update", "check", changed}).status, 0) << "another manifest: due";

  const ToolRun gone = Placed({"install", "unregister", record});
  EXPECT_EQ(gone.status, 0) << gone.err;
  EXPECT_EQ(Placed({"autorun", "status", record}).status, 1);
  EXPECT_FALSE(fs::exists(Path("desk/Desktop/漫步.desktop")));
  EXPECT_FALSE(fs::exists(autostart));
  EXPECT_EQ(Placed({"install", "unregister", record}).status, 0) << "a clean machine";
  // Between runs the store is one file: nothing of SQLite's log is left.
  for (const char* left : {"reg.sqlite3-wal", "reg.sqlite3-shm"}) {
    EXPECT_FALSE(fs::exists(Path(left))) << left;
  }
}

// A relative --dir is recorded as the absolute folder it names, so the
// record means the same from any folder.
TEST_F(UpdateRoad, InstallDirectoryIsRecordedAbsolute) {
  test::LocalHttpServer server({{"/m.xml", {{Served(BuiltManifest())}}}});
  const std::string record = Client(server.Url("/m.xml")).string();
  // './product/../product' is resolved against the tool's working folder, which is the test
  // folder. The path value ends in '/', and main joins client.exe to it.
  const ToolRun reg = Placed({"install", "register", record, "--dir", "./product/../product"});
  ASSERT_EQ(reg.status, 0) << reg.err;
  EXPECT_NE(reg.out.find("done: product value path = " + Path("product").string() + "/\n"),
            std::string::npos)
      << reg.out;
  EXPECT_NE(reg.out.find("done: product value main = " + Path("product").string() + "/client.exe\n"),
            std::string::npos);
}

TEST_F(UpdateRoad, StepsThatCannotHappenAreNamed) {
  // An empty m.xml already in place is replaced by the built manifest.
  Write("m.xml", "");
  ASSERT_EQ(Tool({"manifest", "build", "--output", Path("m.xml").string(), "http://h/app",
                  Path("product").string()})
                .status,
            0);
  test::LocalHttpServer server({{"/m.xml", {{Served(ReadFileBytes(Path("m.xml")))}}}});
  const std::string record = Client(server.Url("/m.xml")).string();
  // A home with menus but no desktop folder: that launcher cannot be made,
  // and register says so. No quick-launch folder is no failure.
  fs::create_directories(Path("home/.local/share/applications"));
  {
    // No --root is given and both XDG variables are cleared for the run, so HOME alone decides
    // where the shell folders are.
    test::ScopedEnv home("HOME", Path("home").c_str());
    test::ScopedEnv data("XDG_DATA_HOME", nullptr);
    test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const ToolRun run = Tool({"--store", Path("reg.sqlite3").string(), "install", "register",
                              record, "--dir", Path("product").string()});
    // One step failed, the desktop launcher, so register ends with 1 and counts that step. The
    // menu launcher is still made.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Desktop/漫步.desktop: not made: folder " +
                           Path("home/Desktop").string() + " does not exist"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Quick Launch"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 step(s) did not happen"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("done: launcher " +
                           Path("home/.local/share/applications/漫步.desktop").string()),
              std::string::npos);
  }
  // A root that cannot hold the folders (only install register makes them).
  Write("file", "not a folder");
  // The root is a plain file, so the shell folders cannot be made under it.
  EXPECT_EQ(Tool({"--store", Path("reg.sqlite3").string(), "--root", Path("file").string(),
                  "install", "register", record, "--dir", "product"})
                .status,
            1);

  const std::string unreachable = Client(u"http://127.0.0.1:1/m.xml").string();
  const ToolRun check = Tool({"--store", Path("reg.sqlite3").string(), "update", "check",
                              unreachable});
  EXPECT_EQ(check.status, 3) << check.err;
  EXPECT_NE(check.err.find("http://127.0.0.1:1/m.xml: the manifest cannot be fetched: "
                           "connection failed: "),
            std::string::npos)
      << check.err;
  EXPECT_EQ(Tool({"--store", Path("reg.sqlite3").string(), "install", "register", unreachable,
                  "--dir", "/x"})
                .status,
            3);
}

// libcurl and SQLite are loaded by the first fetch or store access. One that
// cannot be loaded fails the command as a network or store failure would,
// and the message names the library and why.
TEST_F(UpdateRoad, ALibraryThatCannotBeLoadedIsNamed) {
  fs::create_directories(Path("broken"));
  Write("broken/libcurl.so.4", "not a library");
  Write("broken/libsqlite3.so.0", "not a library");
  // LD_LIBRARY_PATH is searched before the system folders, so each library is found in broken and
  // fails to load.
  const std::string broken = "LD_LIBRARY_PATH=" + ShellQuote(Path("broken").string()) + " ";

  const ToolRun fetch = Tool({"manifest", "fetch", "http://127.0.0.1:1/m.xml"}, broken);
  // A library that cannot be loaded fails fetch with 1, as a network failure does, and the message
  // names the file the loader tried.
  EXPECT_EQ(fetch.status, 1);
  EXPECT_NE(fetch.err.find("broken/libcurl.so.4: "), std::string::npos) << fetch.err;

  Write("reg.sqlite3", "");  // a store that exists, so reading it needs SQLite
  // autorun status reads the store but fetches nothing. Only SQLite is loaded, and its failure
  // takes the store's status, 4.
  const ToolRun status = Tool({"--store", Path("reg.sqlite3").string(), "autorun", "status",
                               Client(u"http://127.0.0.1:1/m.xml").string()},
                              broken);
  EXPECT_EQ(status.status, 4) << "the store cannot be read";
  EXPECT_NE(status.err.find("reg.sqlite3: SQLite cannot be loaded"), std::string::npos)
      << status.err;
  EXPECT_NE(status.err.find("broken/libsqlite3.so.0: "), std::string::npos) << status.err;
  EXPECT_EQ(status.err.find("libcurl"), std::string::npos) << "not needed, so not loaded";
}

// A manifest cut short or altered on its way is read by the reader as a
// shorter list; the tool refuses it before verifying, comparing or
// recording anything.
TEST_F(UpdateRoad, DamagedManifestsAreRefusedBeforeAnything) {
  const std::string whole = BuiltManifest();
  std::string flipped = whole;
  // Attribute names in the plain form are UTF-16LE, each character followed by a zero byte, so the
  // search keys are built the same way.
  const std::string version = std::string("v\0e\0r\0s\0i\0o\0n\0", 14);
  // One flipped bit in the version attribute's text is enough for the reader to find no version.
  flipped[flipped.find(version) + 14] ^= 0x20;  // "versioN": the version is not found
  // The first 100 bytes hold no whole item, so item 1 fails with none read before it.
  const std::string cut = whole.substr(0, 100);
  // Cuts 30 bytes into the last '<item' tag. The first two items stay whole, and item 3 is the one
  // that cannot be read.
  std::string twoCut = whole.substr(0, whole.rfind(std::string("<\0i\0t\0e\0m\0", 10)) + 30);
  // A value the writer never writes, in an otherwise whole manifest: the
  // first item's md5 with a 'Z' for its first digit, its size with an 'x'.
  const auto altered = [&whole](const char* attribute, char to) {
    std::string text = whole;
    std::string key;
    // Each character of the attribute name and of '="' is followed by a zero byte, matching the
    // UTF-16LE form.
    for (const char c : std::string(attribute) + "=\"") key += {c, '\0'};
    // Replaces the first character of the first value of that attribute, which belongs to item 1.
    text[text.find(key) + key.size()] = to;
    return text;
  };
  const std::string badDigest = altered("md5", 'Z');
  const std::string badSize = altered("size", 'x');
  Write("cut.xml", cut);
  Write("flipped.xml", flipped);
  Write("bad-size.xml", badSize);
  test::LocalHttpServer server({{"/cut.xml", {{Served(cut)}}},
                                {"/flipped.xml", {{Served(flipped)}}},
                                {"/two-cut.xml", {{Served(twoCut)}}},
                                {"/bad-digest.xml", {{Served(badDigest)}}},
                                {"/bad-size.xml", {{Served(badSize)}}}});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string named;   // what the message names
    std::string damage;  // after "damaged manifest: "
  };
  // Client always writes client.txt, so each record is renamed before the next call would
  // overwrite it. The two-cut record is made last and keeps its name.
  const std::string cutRecord = Client(server.Url("/cut.xml")).string();
  fs::rename(cutRecord, Path("cut-client.txt"));
  const std::string badSizeRecord = Client(server.Url("/bad-size.xml")).string();
  fs::rename(badSizeRecord, Path("bad-size-client.txt"));
  const std::string twoCutRecord = Client(server.Url("/two-cut.xml")).string();
  const Case cases[] = {
      {"verify, cut", {"manifest", "verify", "cut.xml", "product"}, "cut.xml",
       "item 1 cannot be read (0 read before it)"},
      {"verify, flipped", {"manifest", "verify", "flipped.xml", "product"}, "flipped.xml",
       "the list has no version"},
      {"fetch, cut", {"manifest", "fetch", platform::Utf16ToUtf8(server.Url("/cut.xml"))},
       "/cut.xml", "item 1 cannot be read (0 read before it)"},
      {"check, cut", {"update", "check", "cut-client.txt"}, "/cut.xml",
       "item 1 cannot be read (0 read before it)"},
      {"register, an item cut",
       {"install", "register", twoCutRecord, "--dir", "product"}, "/two-cut.xml",
       "item 3 cannot be read (2 read before it)"},
      {"fetch, an md5 holding a Z",
       {"manifest", "fetch", platform::Utf16ToUtf8(server.Url("/bad-digest.xml"))},
       "/bad-digest.xml", "item 1 has md5=\"Z"},
      {"verify, a size holding an x", {"manifest", "verify", "bad-size.xml", "product"},
       "bad-size.xml", "item 1 has size=\"x"},
      {"check, a size holding an x", {"update", "check", "bad-size-client.txt"}, "/bad-size.xml",
       "item 1 has size=\"x"},
  };
  // Every command here, run through Placed, must stop with status 5 before writing anything.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = Placed(c.args);
    EXPECT_EQ(run.status, 5) << "a damaged manifest, told from up to date (1)";
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.named + ": damaged manifest: " + c.damage), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(Path("reg.sqlite3"))) << "nothing recorded";
    EXPECT_FALSE(fs::exists(Path("desk/Desktop/漫步.desktop")));
  }
}

// The reason of a failed fetch, whatever it is, reaches the person.
TEST_F(UpdateRoad, FetchFailuresSayWhy) {
  const std::string head = "HTTP/1.1 ";
  // Each path serves one scripted reply that the fetch must refuse for a reason of its own.
  test::LocalHttpServer server({
      {"/404", {{head + "404 Not Found\r\nContent-Length: 0\r\n\r\n"}}},
      {"/500", {{head + "500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"}}},
      {"/chunked", {{head + "200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nbody\r\n0\r\n\r\n"}}},
      {"/loop", {{head + "302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"}}},
      {"/huge", {{head + "200 OK\r\nContent-Length: 3221225472\r\n\r\n" + std::string(65536, 'x')}}},
      {"/html", {{Served("<html><body>moved</body></html>")}}},
  });
  const auto url = [&](const char* path) { return platform::Utf16ToUtf8(server.Url(path)); };
  struct Case {
    std::string url;
    std::string why;
  };
  // /huge declares 3221225472 bytes (3 GiB), over the 33554432-byte (32 MiB) limit, while sending
  // only 65536, so it is refused on its header. The HTML body is 31 bytes, and the message quotes
  // its first 24, up to '</body>', then '...'.
  const Case cases[] = {
      {"http://127.0.0.1:1/m.xml", "connection failed: Failed to connect to 127.0.0.1 port 1"},
      {url("/404"), "the server answered with status 404 (only 200 is taken)"},
      {url("/500"), "the server answered with status 500 (only 200 is taken)"},
      {url("/chunked"),
       "the reply is sent with a Transfer-Encoding (chunked) instead of a Content-Length"},
      {url("/loop"), "more than 5 redirects"},
      {url("/huge"), "the reply declares 3221225472 bytes, more than the 33554432 a manifest "
                     "can need"},
      {url("/html"), "not a manifest in either byte form: 31 bytes starting with "
                     "\"<html><body>moved</body>...\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const ToolRun run = Tool({"manifest", "fetch", c.url});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.url + ": " + c.why), std::string::npos) << run.err;
  }
}

// A store that cannot be used stops the command before its first step,
// with SQLite's reason and an exit status of its own.
TEST_F(UpdateRoad, AStoreThatCannotBeUsedStopsBeforeTheFirstStep) {
  // Store failures exit with 4 and name the store along with SQLite's reason.
  test::LocalHttpServer server({{"/m.xml", {{Served(BuiltManifest())}}}});
  const std::string record = Client(server.Url("/m.xml")).string();
  // A folder where the store should be cannot be opened. 4096 bytes of 'T' make a file that SQLite
  // does not take as a database.
  fs::create_directories(Path("folder.sqlite3"));
  Write("text.sqlite3", std::string(4096, 'T'));
  struct Case {
    std::string store;
    std::vector<std::string> args;
    std::string why;
  };
  const Case cases[] = {
      {"folder.sqlite3", {"update", "check", record}, "unable to open database file"},
      {"text.sqlite3", {"update", "check", record}, "file is not a database"},
      {"text.sqlite3", {"install", "register", record, "--dir", "product"},
       "file is not a database"},
      {"text.sqlite3", {"install", "unregister", record}, "file is not a database"},
      {"text.sqlite3", {"autorun", "status", record}, "file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store + " " + c.args[0] + " " + c.args[1]);
    // The relative store and root are resolved in the test folder, where the tool runs.
    std::vector<std::string> args = {"--store", c.store, "--root", "desk"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.store + ": " + c.why), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("desk/Desktop/漫步.desktop")));
  }

  // A store in a folder its user cannot write: no value, no launcher.
  if (::geteuid() != 0 || test::ShellStatus("setpriv --reuid=65534 --regid=65534 --clear-groups true") != 0) {
    GTEST_SKIP() << "cannot run as nobody here (not root, or no setpriv)";
  }
  // Everyone may write the test folder and desk, but ro grants only read and enter. The store file
  // is therefore the one thing that cannot be created.
  fs::permissions(dir_, fs::perms::all);
  fs::create_directories(Path("ro"));
  fs::create_directories(Path("desk"));
  fs::permissions(Path("desk"), fs::perms::all);
  fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const ToolRun run = Tool({"--store", "ro/reg.sqlite3", "--root", "desk", "install", "register",
                            record, "--dir", "product"},
                           "setpriv --reuid=65534 --regid=65534 --clear-groups ");
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "marrowby-client: ro/reg.sqlite3: it cannot be made in its folder: "
                     "Permission denied: the registry store cannot be written\n");
  // Stopped before its first step, it made not even the folders.
  for (const char* folder : {"desk/Desktop", "desk/.local/share/applications"}) {
    // A folder that was never created, or that was left empty, both count as nothing made.
    EXPECT_TRUE(!fs::exists(Path(folder)) || fs::is_empty(Path(folder))) << folder;
  }
}

// The manifest written into the tree it lists is not one of its files.
TEST_F(UpdateRoad, BuildLeavesItsOwnOutputOut) {
  for (int round = 0; round < 2; ++round) {  // the second finds the first's output there
    SCOPED_TRACE(round);
    // The output is written inside product itself. verify counting 3 files shows that update.xml
    // was never listed among them.
    const ToolRun build = Tool({"manifest", "build", "--output", "product/update.xml",
                                "http://h/app", "product"});
    ASSERT_EQ(build.status, 0) << build.err;
    const ToolRun verify = Tool({"manifest", "verify", "product/update.xml", "product"});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(verify.out, "OK 3 files\n");
  }
  // A name holding a backslash is refused, and the message gives its path.
  Write("product/back\\slash", "x");
  const ToolRun refused = Tool({"manifest", "build", "http://h/app", "product"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("product/back\\slash: a name holding"), std::string::npos)
      << refused.err;
}

// A server that sends a byte now and then is given up on at the floor or
// the deadline (set low here), the cause named; the same settings let a
// good server through.
TEST_F(UpdateRoad, SlowServersAreGivenUpOnWithTheCauseNamed) {
  const std::string manifest = BuiltManifest();
  const std::string served = Served(manifest);
  // The first piece is the headers alone: the served reply without the manifest's bytes at its
  // end.
  test::ScriptedResponse trickle{{served.substr(0, served.size() - manifest.size())}};
  // Then come 100 single bytes, 100 ms apart: about 10 bytes a second for some 10 seconds, so both
  // limits below trip first.
  for (std::size_t i = 0; i < 100; ++i) trickle.pieces.push_back(manifest.substr(i, 1));
  trickle.pauseMs = 100;
  test::LocalHttpServer server({{"/trickle.xml", trickle}, {"/m.xml", {{served}}}});
  const std::string trickleUrl = platform::Utf16ToUtf8(server.Url("/trickle.xml"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // --min-rate N/S gives up when under N bytes/s for S seconds. '0' turns that floor off, so only
  // --deadline, in seconds, ends the trickle. The whole reply sent at once passes both limits.
  const Case cases[] = {
      {{"--min-rate", "100/1", "manifest", "fetch", trickleUrl}, 1,
       trickleUrl + ": under 100 bytes/s for 1 s ("},
      {{"--min-rate", "0", "--deadline", "1", "manifest", "fetch", trickleUrl}, 1,
       trickleUrl + ": not done within 1 s; the fetch was ended"},
      {{"--min-rate", "100/1", "--deadline", "1", "manifest", "fetch",
        platform::Utf16ToUtf8(server.Url("/m.xml"))},
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
}

// Commands that only read make nothing: no --root folders, no store.
TEST_F(UpdateRoad, ReadOnlyCommandsCreateNothing) {
  // Each of these commands only reads. It may exit with 0 or 1, but must not create desk or the
  // store file.
  test::LocalHttpServer server({{"/m.xml", {{Served(BuiltManifest())}}}});
  const std::string record = Client(server.Url("/m.xml")).string();
  Write("m.xml", BuiltManifest());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"update", "check", record},
           {"autorun", "status", record},
           {"install", "unregister", record},
           {"manifest", "verify", "m.xml", "product"},
           {"manifest", "fetch", platform::Utf16ToUtf8(server.Url("/m.xml"))},
           {"record", "show", record},
           {"md5", record},
       }) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ToolRun run = Placed(args);
    EXPECT_LT(run.status, 2) << run.err;
    EXPECT_FALSE(fs::exists(Path("desk")));
    EXPECT_FALSE(fs::exists(Path("reg.sqlite3")));
  }
}

TEST_F(UpdateRoad, UsageErrors) {
  // Each of these exits with 2: missing arguments, --scramble without --output, and a bare
  // --store. So does a --min-rate with no '/SECONDS', with 0 seconds or with a non-number, and a
  // --deadline that is negative or carries a unit.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"manifest", "build", "http://h"},
           {"manifest", "build", "--scramble", "http://h", "d"},
           {"manifest", "verify", "m"},
           {"update", "check"},
           {"install", "register", "c"},
           {"autorun", "status"},
           {"--store"},
           {"--min-rate", "1024", "manifest", "fetch", "http://h/m"},
           {"--min-rate", "1024/0", "manifest", "fetch", "http://h/m"},
           {"--min-rate", "x/30", "manifest", "fetch", "http://h/m"},
           {"--deadline", "-1", "manifest", "fetch", "http://h/m"},
           {"--deadline", "5s", "manifest", "fetch", "http://h/m"},
       }) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 2) << args[0] << " " << args.back();
  }
}

}  // namespace
}  // namespace marrowby
