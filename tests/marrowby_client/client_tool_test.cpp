// Runs the built marrowby-client as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "info/client_info.h"
#include "platform/base/utf.h"
#include "tests/marrowby_client/client_tool_fixture.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;

// Client text as the tool reads it: key=value pairs, each ending in ';' and CRLF, after an
// optional UTF-8 byte-order mark. The notify value shows that a value may itself hold a CRLF line
// break.
const char kText[] =
    "\xEF\xBB\xBF"  // a byte-order mark is allowed
    "style=#00000400;\r\n"
    "app=demo;\r\n"
    "name=演示产品;\r\n"
    "notify=line one\r\nline two;\r\n"
    "config=http://127.0.0.1/demo/update.xml;\r\n"
    "interval=7;\r\n";

// Packs kText both plain and scrambled and checks each record against the library's own reading of
// the text. CClientInfo parses the text and writes it back, and that written text is what every
// packed record must yield.
TEST_F(ClientTool, PackedRecordsReadBackIdentically) {
  const fs::path text = Write("client.txt", kText);
  CClientInfo expected;
  // Skips the three byte-order-mark bytes before converting, because ParseText is given the text
  // itself.
  const std::u16string wide = platform::Utf8ToUtf16(std::string(kText + 3));
  ASSERT_TRUE(expected.ParseText(wide.c_str()));
  // WriteText returns how many characters it wrote into the 8192-character buffer, and the resize
  // trims the unused tail.
  std::u16string expectedText(8192, u'\0');
  expectedText.resize(expected.WriteText(expectedText.data(), 8192));

  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const bool scramble : {true, false}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    [&] {
      const fs::path out = Path(scramble ? "scrambled.rec" : "plain.rec");
      std::vector<std::string> args = {"record", "pack"};
      if (scramble) args.push_back("--scramble");
      args.insert(args.end(), {text.string(), out.string()});
      const ToolRun pack = Tool(args);
      ASSERT_EQ(pack.status, 0) << pack.err;

      const std::string bytes = ReadFileBytes(out);
      ASSERT_GE(bytes.size(), 4u);
      // A scrambled record starts with the four bytes FF FD FD FF and a plain one with FF FE. Only
      // the prefix of the form in use is compared.
      EXPECT_EQ(bytes.substr(0, scramble ? 4 : 2), scramble ? "\xFF\xFD\xFD\xFF" : "\xFF\xFE");

      CClientInfo back;
      ASSERT_TRUE(back.ParseBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      std::u16string backText(8192, u'\0');
      backText.resize(back.WriteText(backText.data(), 8192));
      EXPECT_EQ(backText, expectedText);

      const ToolRun show = Tool({"record", "show", out.string()});
      ASSERT_EQ(show.status, 0) << show.err;
      EXPECT_EQ(show.out, platform::Utf16ToUtf8(expectedText));

      // With --user, only the style line of this text is printed.
      const ToolRun user = Tool({"record", "show", "--user", out.string()});
      ASSERT_EQ(user.status, 0) << user.err;
      EXPECT_EQ(user.out, "style=#00000400;\r\n");
    }();
  }
}

// Embeds the same text twice into one program file: once scrambled under the named type CLIENT,
// once plain under the numeric type 10. Each is then read back through show with TYPE and ID.
TEST_F(ClientTool, EmbedStoresARecordThatShowReads) {
  const fs::path text = Write("client.txt", kText);
  const fs::path program = Write("program.bin", "program bytes");
  ASSERT_EQ(Tool({"record", "embed", "--scramble", text.string(), program.string(), "CLIENT", "7"})
                .status,
            0);
  ASSERT_EQ(Tool({"record", "embed", text.string(), program.string(), "10", "8"}).status, 0);
  // Embedding leaves the program's own leading bytes in place.
  EXPECT_EQ(ReadFileBytes(program).substr(0, 13), "program bytes");

  const ToolRun packed = Tool({"record", "pack", text.string(), Path("plain.rec").string()});
  ASSERT_EQ(packed.status, 0);
  const std::string expected = Tool({"record", "show", Path("plain.rec").string()}).out;
  // 'client' in lower case still finds the resource that was embedded as CLIENT.
  for (const auto& [type, id] : {std::pair{"client", "7"}, std::pair{"10", "8"}}) {
    SCOPED_TRACE(::testing::Message() << type << " " << id);
    // The lambda lets a failed ASSERT end only this resource's check.
    [&] {
      const ToolRun show = Tool({"record", "show", program.string(), type, id});
      ASSERT_EQ(show.status, 0) << show.err;
      EXPECT_EQ(show.out, expected);
    }();
  }

  // There is no resource with ID 9, so show fails with status 1 and names the program file.
  const ToolRun missing = Tool({"record", "show", program.string(), "CLIENT", "9"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("program.bin"), std::string::npos) << missing.err;
  // Embedding into a program that does not exist fails and must not create it.
  const ToolRun nowhere =
      Tool({"record", "embed", text.string(), Path("absent.bin").string(), "CLIENT", "7"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("absent.bin"), std::string::npos) << nowhere.err;
  EXPECT_FALSE(fs::exists(Path("absent.bin")));
}

TEST_F(ClientTool, Md5PrintsUpperCaseDigestsAndNames) {
  const fs::path a = Write("a.txt", "abc");
  const fs::path empty = Write("empty", "");
  const ToolRun run = Tool({"md5", a.string(), empty.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The well-known MD5 digests of 'abc' and of an empty file, in upper case, each followed by two
  // spaces and the name as it was given.
  EXPECT_EQ(run.out, "900150983CD24FB0D6963F7D28E17F72  " + a.string() + "\n" +
                         "D41D8CD98F00B204E9800998ECF8427E  " + empty.string() + "\n");

  // A missing file is reported and the others still digested.
  const ToolRun partly = Tool({"md5", Path("missing").string(), a.string()});
  EXPECT_EQ(partly.status, 1);
  EXPECT_NE(partly.err.find(Path("missing").string()), std::string::npos) << partly.err;
  EXPECT_NE(partly.out.find("900150983CD24FB0D6963F7D28E17F72"), std::string::npos);
}

TEST_F(ClientTool, ErrorsNameTheFileAndWriteNothing) {
  const fs::path text = Write("client.txt", kText);
  Write("bad.txt", "app=\xFF\xFE;\r\n");
  // The explicit length of 8 keeps the NUL and the 'x' after it, which a C string would cut off.
  Write("nul.txt", std::string("app=a;\0x", 8));
  Write("foreign.bin", "PK\x03\x04 not a record");
  // A scrambled record cut short, and one whose body was changed.
  ASSERT_EQ(Tool({"record", "pack", "--scramble", text.string(), Path("good.rec").string()}).status, 0);
  std::string good = ReadFileBytes(Path("good.rec"));
  // Dropping the last three bytes makes a record that is cut short.
  Write("cut.rec", good.substr(0, good.size() - 3));
  // Flipping the low bit of byte 20 makes a record of full length whose content no longer matches,
  // which show must also call damaged.
  good[20] = char(good[20] ^ 1);
  Write("changed.rec", good);
  // Only the damaged copies stay, so the listing taken below holds the inputs alone.
  fs::remove(Path("good.rec"));

  struct Case {
    std::vector<std::string> args;
    std::string named;  // the file the message must name
    std::string cause;  // part of the cause
  };
  const Case cases[] = {
      {{"record", "pack", Path("missing.txt").string(), Path("o.rec").string()}, "missing.txt",
       "No such file"},
      {{"record", "pack", Path("bad.txt").string(), Path("o.rec").string()}, "bad.txt", "UTF-8"},
      {{"record", "pack", Path("nul.txt").string(), Path("o.rec").string()}, "nul.txt", "NUL"},
      {{"record", "pack", text.string(), Path("no/such/dir/o.rec").string()}, "o.rec",
       "No such file"},
      {{"record", "show", Path("foreign.bin").string()}, "foreign.bin", "not a record"},
      {{"record", "show", Path("cut.rec").string()}, "cut.rec", "damaged"},
      {{"record", "show", Path("changed.rec").string()}, "changed.rec", "damaged"},
      {{"record", "show", Path("missing.rec").string()}, "missing.rec", "No such file"},
  };
  const std::vector<std::string> before = Listing();
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, 1) << c.named;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.named;
    EXPECT_EQ(Listing(), before) << c.named;  // no output file, no leftover scratch
  }
}

TEST_F(ClientTool, PackKeepsTheOldFileWhenTheTextIsBad) {
  const fs::path out = Write("keep.rec", "old content");
  // A UTF-8 lead byte with no continuation byte: parsing fails before keep.rec is touched.
  Write("bad.txt", "app=\xC3;");
  EXPECT_EQ(Tool({"record", "pack", Path("bad.txt").string(), out.string()}).status, 1);
  EXPECT_EQ(ReadFileBytes(out), "old content");
}

// Returns the permission bits of path, including setuid, setgid and sticky. If stat fails, the
// zero-initialised info yields 0.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// True only for root, and only when setpriv can switch to uid and gid 65534 and run true. It gates
// the unprivileged cases.
bool CanBecomeNobody() {
  return ::geteuid() == 0 &&
         std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true") == 0;
}

// Arguments -> exit status, standard output, standard error, and the files
// afterwards.
TEST_F(ClientTool, Runs) {
  // The shell prefix that runs the tool as uid and gid 65534 with no supplementary groups.
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  // The bytes a plain pack of kText gives, made once in the test folder. They are used below both
  // as the input to show and as the expected output of pack.
  const std::string plainRecord = [this] {
    Write("t", kText);
    Tool({"record", "pack", "t", "r"});
    return ReadFileBytes(Path("r"));
  }();
  // An app value of 1000 characters, longer than the 127 characters the record's field holds.
  const std::string longApp = "app=" + std::string(1000, 'a') + ";\r\n";
  // none is the after-check for cases with nothing to check. no is an empty string, standing for
  // no shell prefix, no output redirection or empty output.
  const auto none = [] {};
  const std::string no;
  const auto text = [this] { Write("t", kText); };
  const auto textAndProgram = [this] {
    Write("t", kText);
    Write("p", "program bytes");
  };
  // Each case gives, in order: a name, its setup, the arguments, a shell prefix, where standard
  // output goes, the exit status, standard output, standard error, the folder listing afterwards
  // and a last check. /dev/full makes every write to it fail with No space left on device.
  test::RunProgramCases(MARROWBY_CLIENT_TOOL, folder_, {
      {"md5 to a full standard output", text, {"md5", "t"}, no, "/dev/full", 1, no,
       "marrowby-client: cannot write to standard output: No space left on device\n", {"t"}, none},
      {"show to a full standard output", [&] { Write("r", plainRecord); }, {"record", "show", "r"},
       no, "/dev/full", 1, no,
       "marrowby-client: cannot write to standard output: No space left on device\n", {"r"}, none},
      {"pack to standard output", text, {"record", "pack", "t", "-"}, no, no, 0, plainRecord, "",
       {"t"}, none},
      // "-" is standard input, as for md5sum; "./-" the file of that name.
      {"md5 of standard input", [&] { Write("-", "a file"); }, {"md5", "-", "./-"},
       "printf abc | ", no, 0,
       "900150983CD24FB0D6963F7D28E17F72  -\nD6D0C756FB8ABFB33E652A20E85B70BC  ./-\n", "", {"-"},
       none},
      {"md5 of an empty standard input", none, {"md5", "-"}, "true | ", no, 0,
       "D41D8CD98F00B204E9800998ECF8427E  -\n", "", {}, none},
      {"pack through a link", [&] { text(); Write("real.bin", "old"); fs::create_symlink("real.bin", Path("link.bin")); },
       {"record", "pack", "t", "link.bin"}, no, no, 0, "", "", {"link.bin -> real.bin", "real.bin", "t"},
       [&] { EXPECT_EQ(ReadFileBytes(Path("real.bin")), plainRecord); }},
      {"pack keeps the mode", [&] { text(); Write("r", "old"); ::chmod(Path("r").c_str(), 0600); },
       {"record", "pack", "t", "r"}, no, no, 0, "", "", {"r", "t"},
       [&] { EXPECT_EQ(ModeOf(Path("r")), 0600u); EXPECT_EQ(ReadFileBytes(Path("r")), plainRecord); }},
      {"pack tells of cut values", [&] { Write("t", longApp); }, {"record", "pack", "t", "r"}, no,
       no, 0, "",
       "marrowby-client: t: the value of 'app' was cut to 127 of its 1000 characters (the size "
       "of the record's field)\n",
       {"r", "t"}, none},
      {"embed into a folder", [&] { text(); fs::create_directory(Path("dir")); },
       {"record", "embed", "t", "dir", "CLIENT", "1"}, no, no, 1, "",
       "marrowby-client: dir: Is a directory\n", {"dir", "t"}, none},
      {"embed into a FIFO", [&] { text(); ::mkfifo(Path("fifo").c_str(), 0644); },
       {"record", "embed", "t", "fifo", "CLIENT", "1"}, no, no, 1, "",
       "marrowby-client: fifo: not a regular file\n", {"fifo", "t"}, none},
      {"embed under a file size limit", [&] { text(); Write("p", std::string(200000, 'x')); },
       {"record", "embed", "t", "p", "CLIENT", "1"}, "ulimit -f 100; ", no, 1, "",
       "marrowby-client: p: cannot store resource CLIENT 1: File too large\n", {"p", "t"},
       [&] { EXPECT_EQ(ReadFileBytes(Path("p")), std::string(200000, 'x')); }},
      {"show refuses a big file by its first bytes",
       [&] { Write("big", "PK"); fs::resize_file(Path("big"), 200u << 20); },
       {"record", "show", "big"}, no, no, 1, "",
       "marrowby-client: big: not a record: it starts with neither FF FE nor FF FD FD FF\n",
       {"big"}, none},
      {"show reads no more than a record can be",
       [&] { Write("big", "\xFF\xFE"); fs::resize_file(Path("big"), 200u << 20); },
       {"record", "show", "big"}, no, no, 1, "",
       "marrowby-client: big: not a record: larger than a record can be (2 MiB)\n", {"big"}, none},
  });

  // As a user without privileges: what a plain write refuses is refused.
  if (!CanBecomeNobody()) GTEST_SKIP() << "cannot run as nobody here (not root, or no setpriv)";
  // The folder is opened to everyone, so the only thing refused to the unprivileged user is
  // writing the read-only p.
  fs::permissions(dir_, fs::perms::all);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"record", "pack", "t", "p"}, {"record", "embed", "t", "p", "CLIENT", "1"}}) {
    SCOPED_TRACE(args[1]);
    // Each case starts from an empty folder that then holds only t and p.
    folder_.Clear();
    textAndProgram();
    ::chmod(Path("p").c_str(), 0444);
    const ToolRun run = Tool(args, asNobody);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("marrowby-client: p: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
    // The refused write leaves p's content and the folder listing as they were.
    EXPECT_EQ(ReadFileBytes(Path("p")), "program bytes");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"p", "t"}));
  }
}

// md5sum -c reads back what md5 writes, whatever the names hold.
TEST_F(ClientTool, Md5ListsAreCheckedByMd5sum) {
  // Names holding a backslash, a newline and a carriage return; each file holds its own name.
  for (const char* name : {"plain", "back\\slash", "new\nline", "carriage\rreturn"}) Write(name, name);
  const ToolRun run = Tool({"md5", "plain", "back\\slash", "new\nline", "carriage\rreturn"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  // An escaped name marks its line with a leading backslash.
  const std::string names[] = {"  plain", "  back\\\\slash", "  new\\nline", "  carriage\\rreturn"};
  for (std::size_t i = 0; i < 4; ++i) {
    // Each line is 32 hex digits plus the two spaces and the name held in names[i]. An escaped
    // line has one more character, its leading backslash, so 'plain' makes 32 + 7 = 39.
    EXPECT_EQ(lines[i].size(), (i == 0 ? 32 : 33) + names[i].size()) << lines[i];
    EXPECT_EQ(lines[i][0] == '\\', i != 0) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(names[i])) << lines[i];
  }
  Write("sums", run.out);
  // The system's md5sum, run in the test folder, must accept every line of the list.
  EXPECT_EQ(test::ShellStatus("cd " + ShellQuote(dir_.string()) + " && md5sum --quiet -c sums"), 0);
}

TEST_F(ClientTool, UsageErrorsAreOneLineAndPointToHelp) {
  const std::string tryHelp = "Try 'marrowby-client --help'.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;  // without the "Try" line
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"--frob"}, "unknown option '--frob'"},
      {{"--version=1"}, "option --version takes no value"},
      {{"record"}, "'record' needs one of: show, pack, embed"},
      {{"md5"}, "md5: needs at least one FILE"},
      {{"md5", "--bogus", "x"}, "md5: unknown option '--bogus'"},
      {{"record", "show"}, "record show: needs FILE, or FILE TYPE ID"},
      {{"record", "pack", "only-one"}, "record pack: needs TEXT_FILE and OUT_FILE"},
      {{"record", "embed", "t", "f", "CLIENT", "0"},
       "record embed: ID must be a number from 1 to 65535, not '0'"},
      {{"record", "embed", "t", "f", "CLIENT", "70000"},
       "record embed: ID must be a number from 1 to 65535, not '70000'"},
      {{"record", "embed", "t", "f", "0", "7"},
       "record embed: a numeric TYPE must be from 1 to 65535, not '0'"},
      {{"record", "embed", "t", "f", "65536", "7"},
       "record embed: a numeric TYPE must be from 1 to 65535, not '65536'"},
      {{"record", "show", "f", "", "7"}, "record show: TYPE must not be empty"},
      {{"md5", "ab\xFF\xFE"}, "argument 2, 'ab\\xFF\\xFE', is not valid UTF-8"},
      // An empty store or root would quietly be the real one.
      {{"--store", "", "autorun", "status", "c"}, "option --store needs a non-empty DB"},
      {{"--store=", "autorun", "status", "c"}, "option --store needs a non-empty DB"},
      {{"--root", "", "install", "unregister", "c"}, "option --root needs a non-empty DIR"},
  };
  // Status 2 sets usage errors apart from the 1 of a command that failed.
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    const std::string where = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(run.status, 2) << where;
    EXPECT_EQ(run.err, "marrowby-client: " + c.err + "\n" + tryHelp) << where;
    EXPECT_EQ(run.out, "") << where;
  }
}

TEST_F(ClientTool, HelpReachesEveryCommand) {
  const ToolRun full = Tool({"--help"});
  ASSERT_EQ(full.status, 0);
  EXPECT_EQ(full.err, "");
  // rfind at position 0 only matches at the start, so this checks that the output begins with the
  // usage line.
  EXPECT_EQ(full.out.rfind("Usage: marrowby-client [OPTION]... COMMAND [ARG]...\n", 0), 0u);
  for (const char* text : {"\nmarrowby-client md5 FILE...\n",
                           "\nmarrowby-client record show [--user] FILE [TYPE ID]\n",
                           "\nmarrowby-client record pack [--scramble] TEXT_FILE OUT_FILE\n",
                           "\nmarrowby-client record embed [--scramble] TEXT_FILE FILE TYPE ID\n",
                           "Exit status:\n"}) {
    EXPECT_NE(full.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(Tool({"help"}).out, full.out);

  // One command's help is its part of the whole.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"record", "pack", "--help"}, {"help", "record", "pack"}, {"record", "pack", "x", "--help"}}) {
    const ToolRun one = Tool(args);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out.rfind("Usage: marrowby-client record pack [--scramble]", 0), 0u) << one.out;
    // Dropping 'Usage: ' leaves the command's own lines, which must appear word for word in the
    // full help.
    EXPECT_NE(full.out.find(one.out.substr(std::string("Usage: ").size())), std::string::npos);
  }
  const ToolRun group = Tool({"record", "--help"});
  EXPECT_EQ(group.status, 0);
  EXPECT_NE(group.out.find("Usage: marrowby-client record embed"), std::string::npos);
  // Help for the record group shows its own commands and not md5.
  EXPECT_EQ(group.out.find("marrowby-client md5"), std::string::npos);

  const ToolRun version = Tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("marrowby-client ", 0), 0u);
}

}  // namespace
}  // namespace marrowby
