// The update road from a shell: build a manifest, serve it, check, register,
// check again, switch autorun, unregister - against a live server on
// 127.0.0.1, a registry store and shell folders of the test's own.
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "tests/marrowby_client/client_tool_fixture.h"
#include "tests/sysservices/local_http_server.h"
#include "tests/sysservices/lnkinfo.h"
#include "tests/sysservices/test_support.h"

namespace marrowby {
namespace {

std::string Served(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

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
    return Write("client.txt", "app=road;\r\nname=漫步;\r\ncompany=Kelvane;\r\n"
                               "publisher=Kelvane网络;\r\nconfig=" +
                                   platform::Utf16ToUtf8(url) + ";\r\n");
  }
  ToolRun Placed(std::vector<std::string> args) {
    args.insert(args.begin(), {"--store", Path("reg.sqlite3").string(), "--root",
                               Path("desk").string()});
    return Tool(args);
  }
};

TEST_F(UpdateRoad, BuildPrintsTextAndWritesEitherByteForm) {
  const ToolRun text = Tool({"manifest", "build", "http://h/app", Path("product").string()});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.find('\0'), std::string::npos);
  EXPECT_EQ(text.out.rfind("<list style=\"0\" version=\"0.0.0.0\" text=\"\">\r\n", 0), 0u);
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
  Write("product/client.exe", "main program!");
  const ToolRun bad = Tool({"manifest", "verify", Path("m.xml").string(), Path("product").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("client.exe: size differs"), std::string::npos) << bad.err;
}

TEST_F(UpdateRoad, BuildRefusesNamesItCannotWrite) {
  Write("product/a\"b", "x");
  Write("product/c>d", "x");
  const ToolRun run = Tool({"manifest", "build", "http://h/app", Path("product").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("a\"b"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("c>d"), std::string::npos) << run.err;
}

TEST_F(UpdateRoad, CheckRegisterCheckAgainUnregister) {
  ASSERT_EQ(Tool({"manifest", "build", "--manifest-version", "1.2", "--text", "第一版", "--output",
                  Path("m1.xml").string(), "http://h/app", Path("product").string()})
                .status,
            0);
  Write("product/client.exe", "main program v2");
  ASSERT_EQ(Tool({"manifest", "build", "--scramble", "--output", Path("m2.xml").string(),
                  "http://h/app", Path("product").string()})
                .status,
            0);
  test::LocalHttpServer server({{"/m1.xml", {{Served(ReadFileBytes(Path("m1.xml")))}}},
                                {"/m2.xml", {{Served(ReadFileBytes(Path("m2.xml")))}}}});
  const std::string record = Client(server.Url("/m1.xml")).string();
  const std::string dir = Path("product").string();

  const ToolRun fetch = Tool({"manifest", "fetch", platform::Utf16ToUtf8(server.Url("/m1.xml"))});
  ASSERT_EQ(fetch.status, 0) << fetch.err;
  EXPECT_EQ(fetch.out.rfind("version: 1.2\ntext: 第一版\nitems: 3\nsize: 29\nmd5: ", 0), 0u)
      << fetch.out;

  EXPECT_EQ(Placed({"update", "check", record}).status, 0) << "nothing installed: due";
  EXPECT_EQ(Placed({"autorun", "on", record}).status, 1) << "not registered yet";
  const ToolRun reg = Placed({"install", "register", record, "--dir", dir});
  ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
  EXPECT_NE(reg.out.find("done: product value main = " + dir + "/client.exe"), std::string::npos)
      << reg.out;
  if (test::HaveLnkinfo()) {
    EXPECT_EQ(test::LnkinfoField(test::RunLnkinfo(Path("desk/Desktop/漫步.lnk").string()),
                                 "Local path"),
              dir + "/client.exe");
  }
  EXPECT_EQ(Placed({"update", "check", record}).status, 1) << "the served manifest is installed";
  EXPECT_EQ(Placed({"autorun", "on", record}).status, 0);
  EXPECT_EQ(Placed({"autorun", "status", record}).status, 0);

  const std::string changed = Client(server.Url("/m2.xml")).string();
  EXPECT_EQ(Placed({"update", "check", changed}).status, 0) << "another manifest: due";

  const ToolRun gone = Placed({"install", "unregister", record});
  EXPECT_EQ(gone.status, 0) << gone.err;
  EXPECT_EQ(Placed({"autorun", "status", record}).status, 1);
  EXPECT_FALSE(fs::exists(Path("desk/Desktop/漫步.lnk")));
  EXPECT_EQ(Placed({"install", "unregister", record}).status, 0) << "a clean machine";
}

TEST_F(UpdateRoad, StepsThatCannotHappenAreNamed) {
  Write("m.xml", "");
  ASSERT_EQ(Tool({"manifest", "build", "--output", Path("m.xml").string(), "http://h/app",
                  Path("product").string()})
                .status,
            0);
  test::LocalHttpServer server({{"/m.xml", {{Served(ReadFileBytes(Path("m.xml")))}}}});
  const std::string record = Client(server.Url("/m.xml")).string();
  // A home with menus but no desktop and no quick-launch folder: those links
  // cannot be made, and register says so.
  fs::create_directories(Path("home/.local/share/applications"));
  {
    test::ScopedEnv home("HOME", Path("home").c_str());
    test::ScopedEnv data("XDG_DATA_HOME", nullptr);
    test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const ToolRun run = Tool({"--store", Path("reg.sqlite3").string(), "install", "register",
                              record, "--dir", Path("product").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Desktop/漫步.lnk: not made: folder " + Path("home/Desktop").string() +
                           " does not exist"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Quick Launch/漫步.lnk: not made"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 step(s) did not happen"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("done: link " + Path("home/.local/share/applications/漫步.lnk").string()),
              std::string::npos);
  }
  // A root that cannot hold the folders.
  Write("file", "not a folder");
  EXPECT_EQ(Tool({"--store", Path("reg.sqlite3").string(), "--root", Path("file").string(),
                  "install", "unregister", record})
                .status,
            1);

  const std::string unreachable = Client(u"http://127.0.0.1:1/m.xml").string();
  const ToolRun check = Tool({"--store", Path("reg.sqlite3").string(), "update", "check",
                              unreachable});
  EXPECT_EQ(check.status, 3) << check.err;
  EXPECT_NE(check.err.find("cannot be fetched"), std::string::npos) << check.err;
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
  const std::string broken = "LD_LIBRARY_PATH=" + ShellQuote(Path("broken").string()) + " ";

  const ToolRun fetch = Tool({"manifest", "fetch", "http://127.0.0.1:1/m.xml"}, broken);
  EXPECT_EQ(fetch.status, 1);
  EXPECT_NE(fetch.err.find("broken/libcurl.so.4: "), std::string::npos) << fetch.err;

  Write("reg.sqlite3", "");  // a store that exists, so reading it needs SQLite
  const ToolRun status = Tool({"--store", Path("reg.sqlite3").string(), "autorun", "status",
                               Client(u"http://127.0.0.1:1/m.xml").string()},
                              broken);
  EXPECT_EQ(status.status, 1);
  EXPECT_NE(status.err.find("broken/libsqlite3.so.0: "), std::string::npos) << status.err;
  EXPECT_EQ(status.err.find("libcurl"), std::string::npos) << "not needed, so not loaded";
}

TEST_F(UpdateRoad, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"manifest", "build", "http://h"},
           {"manifest", "build", "--scramble", "http://h", "d"},
           {"manifest", "verify", "m"},
           {"update", "check"},
           {"install", "register", "c"},
           {"autorun", "status"},
           {"--store"},
       }) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 2) << args[0] << " " << args.back();
  }
}

}  // namespace
}  // namespace marrowby
