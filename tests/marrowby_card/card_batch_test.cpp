// marrowby-card --batch as a user runs it: a CSV or JSON Lines file ->
// exit status, one JSON line per row, standard error and the cards made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using test::FolderListing;
using test::ProgramRun;
using test::ReadFileBytes;
using test::ShellQuote;

// The figures of the card's rules for two clock readings: seed 0 gives
// 58, 143, 80 (reward 281) and an odd coin (duo 147, squad 148); seed 1
// gives 61, 185, 100 (346) and an even one (duo 146, squad 144).
std::string Made(int row, int line, const std::string& file, int templateId, int time) {
  // Only the clock reading picks the figures: time 0 selects the seed-0 set and any other value
  // the seed-1 set. The rows that use Made here only ever give 0 or 1.
  const std::string figures =
      time == 0 ? R"("kill_score":58,"rank_score":143,"health_score":80,"reward":281})"
                : R"("kill_score":61,"rank_score":185,"health_score":100,"reward":346})";
  return "{\"row\":" + std::to_string(row) + ",\"line\":" + std::to_string(line) +
         ",\"file\":\"" + file + "\",\"template\":" + std::to_string(templateId) + "," + figures +
         "\n";
}

// A made row's line with the fields that did not fit: `fits` is what goes
// before its closing brace, such as "\"clipped\":[\"kills\"]".
std::string Fitted(std::string made, const std::string& fits) {
  // Drops the last two characters, the closing brace and newline, and appends the extra fields
  // before a new brace: "...\"reward\":281}\n" becomes
  // "...\"reward\":281,\"clipped\":[\"kills\"]}\n".
  return made.substr(0, made.size() - 2) + "," + fits + "}\n";
}

// The line for a refused row: the error takes the place of the file, template and figures.
std::string Failed(int row, int line, const std::string& error) {
  return "{\"row\":" + std::to_string(row) + ",\"line\":" + std::to_string(line) +
         ",\"error\":\"" + error + "\"}\n";
}

// The matching standard-error message for a refused row; in these expectations, made rows add
// nothing to standard error.
std::string Complaint(int row, int line, const std::string& error) {
  return "marrowby-card: row " + std::to_string(row) + " (line " + std::to_string(line) + "): " +
         error + "\n";
}

class CardBatch : public ::testing::Test {
 protected:
  // The prefix is shell text put before the command, so a case can redirect input, set locale
  // variables or run a command such as mkdir first.
  ProgramRun Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    return test::RunProgram(MARROWBY_CARD_PROGRAM, dir_, args, prefix);
  }

  // Binary mode writes the bytes exactly, so CR LF pairs, byte-order marks and NUL bytes in the
  // test data reach the file unchanged.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // folder_ is declared before dir_, so it is built first and dir_ refers to a path that lives as
  // long as the fixture.
  const test::ScratchFolder folder_{"marrowby-card-batch"};
  const fs::path& dir_ = folder_.path();
};

TEST_F(CardBatch, Runs) {
  using namespace std::string_view_literals;
  // no is the empty text for case fields that are left unset.
  const std::string no;
  // rows(text) returns a case's setup step, a callable that writes text to the file 'rows' when
  // the case runs rather than when the table is built.
  const auto rows = [this](std::string text) { return [this, text] { Put("rows", text); }; };
  // Messages used by several expectations are kept in one place so that the standard output and
  // standard error checks agree.
  const char* kLineBreakInName2 =
      "name2 holds a line break (U+000D); it is drawn as one line, without control characters";
  const char* kNotAMode =
      "mode must be solo, duo or squad (in any case), or 单排, 双排 or 四排, not 'trio'";
  const char* kBadOutput =
      ": it must be a plain file name ending in .jpg or .jpeg, made inside the output folder";
  // Each case gives a name, a setup step or nullptr, the arguments, a shell prefix, the exit
  // status, the expected standard output and error, and the folder's listing afterwards in sorted
  // order. The statuses seen here are 0 when every row made a card, 1 when some failed, 4 when
  // none was made, and 2 for usage errors and unreadable input.
  test::RunProgramCases(MARROWBY_CARD_PROGRAM, folder_, {
      // A quoted field holds its line break, and the row is refused for it:
      // a name is drawn as one line.
      {"CSV from a spreadsheet: byte-order mark, CRLF, quotes, commas, Chinese names",
       rows("\xEF\xBB\xBF" "Mode,name1,name2,name3,name4,kills,time\r\n"
            "squad,\"Tavi, \"\"Fox\"\"\",Rook,夜行者,Mika,12,0\r\n"
            "duo,小明,\"two\r\nlines\",,,5,1\r\n"
            "solo,\"a,b\",,,,\"7\",1\r\n"),
       {"--batch", "rows"}, no, no, 1,
       Made(1, 2, "Tavi, \\\"Fox\\\"_12.jpg", 148, 0) + Failed(2, 3, kLineBreakInName2) +
           Made(3, 5, "a,b_7.jpg", 145, 1),
       Complaint(2, 3, kLineBreakInName2) + "marrowby-card: 2 of 3 cards made\n",
       {"Tavi, \"Fox\"_12.jpg", "a,b_7.jpg", "rows"}, nullptr},
      {"JSON Lines from standard input",
       rows("{\"mode\":\"solo\",\"names\":[\"Zoë\"],\"kills\":7,\"time\":1}\n\n"
            "{\"mode\":\"squad\",\"names\":[\"甲\",\"乙\",\"丙\",\"丁\"],\"kills\":\"12\","
            "\"time\":0,\"output\":\"team.JPEG\"}\n"),
       {"--batch", "-", "--jobs", "1"}, "<rows ", no, 0,
       Made(1, 1, "Zoë_7.jpg", 145, 1) + Made(2, 3, "team.JPEG", 148, 0), "",
       {"Zoë_7.jpg", "rows", "team.JPEG"}, nullptr},
      {"texts too wide for their place are named in their row's line",
       rows("mode,name1,name2,kills,time\n"
            "solo,ok,,5 kills lol,1\n"
            "duo,ok,VeryLongTeammateName_01,5 kills lol,1\n"
            "duo,ok,Rook,3,1\n"),
       {"--batch", "rows"}, no, no, 0,
       Fitted(Made(1, 2, "ok_5 kills lol.jpg", 145, 1), "\"clipped\":[\"kills\"]") +
           Fitted(Made(2, 3, "ok_5 kills lol_2.jpg", 146, 1),
                  "\"condensed\":[\"name2\"],\"clipped\":[\"kills\"]") +
           Made(3, 4, "ok_3.jpg", 146, 1),
       "", {"ok_3.jpg", "ok_5 kills lol.jpg", "ok_5 kills lol_2.jpg", "rows"}, nullptr},
      {"good and bad rows keep their order; each of the card's messages",
       rows("mode,name1,kills,time,output\n"
            "solo,ok,3,1,\n"
            "solo,12345678901234,3,1,\n"
            "solo,ok,0,1,\n"
            "solo,ok,100,1,\n"
            "trio,ok,3,1,\n"
            "solo,ok,3,soon,\n"
            "solo,ok,3,1,../up.jpg\n"
            "solo,ok,3,1,.hidden.jpg\n"
            "solo,ok,3,1,card.png\n"
            "solo,ok,4,1\n"
            "solo,\"ok\"x,3,1,\n"
            "solo,last,9,1,\n"),
       {"--batch", "rows"}, no, no, 1,
       Made(1, 2, "ok_3.jpg", 145, 1) +
           Failed(2, 3, "Steam说了名字不能太长，不然就不像真的吃鸡图！") +
           Failed(3, 4, "击杀数不能为空！") + Failed(4, 5, "击杀数只能小于100！") +
           Failed(5, 6, kNotAMode) +
           Failed(6, 7, "time must be a whole number of seconds, not 'soon'") +
           Failed(7, 8, std::string("output '../up.jpg' has a '/'") + kBadOutput) +
           Failed(8, 9, std::string("output '.hidden.jpg' starts with '.'") + kBadOutput) +
           Failed(9, 10, std::string("output 'card.png' does not end in .jpg or .jpeg") +
                             kBadOutput) +
           Failed(10, 11, "the row has 4 fields where the header has 5") +
           Failed(11, 12, "field 2 has text after its closing quote") +
           Made(12, 13, "last_9.jpg", 145, 1),
       Complaint(2, 3, "Steam说了名字不能太长，不然就不像真的吃鸡图！") +
           Complaint(3, 4, "击杀数不能为空！") + Complaint(4, 5, "击杀数只能小于100！") +
           Complaint(5, 6, kNotAMode) +
           Complaint(6, 7, "time must be a whole number of seconds, not 'soon'") +
           Complaint(7, 8, std::string("output '../up.jpg' has a '/'") + kBadOutput) +
           Complaint(8, 9, std::string("output '.hidden.jpg' starts with '.'") + kBadOutput) +
           Complaint(9, 10, std::string("output 'card.png' does not end in .jpg or .jpeg") +
                                kBadOutput) +
           Complaint(10, 11, "the row has 4 fields where the header has 5") +
           Complaint(11, 12, "field 2 has text after its closing quote") +
           "marrowby-card: 2 of 12 cards made\n",
       {"last_9.jpg", "ok_3.jpg", "rows"}, nullptr},
      {"a quote never closed takes the rest of the file",
       rows("mode,name1,kills,time\nsolo,a,1,1\nsolo,\"b,2,1\nsolo,c,3,1\n"), {"--batch", "rows"},
       no, no, 1, Made(1, 2, "a_1.jpg", 145, 1) + Failed(2, 3, "a quoted field is not closed"),
       Complaint(2, 3, "a quoted field is not closed") + "marrowby-card: 1 of 2 cards made\n",
       {"a_1.jpg", "rows"}, nullptr},
      {"JSON lines the batch cannot read",
       rows("{\"mode\":\"solo\",\"names\":[\"a\"],\"kills\":3,\"time\":1}\n"
            "{\"mode\":\"solo\",\"names\":[\"a\"]}\n"
            "{\"mode\":\"solo\",\"names\":\"a\",\"kills\":3}\n"
            "{\"mode\":\"solo\",\"names\":[],\"kills\":3,\"team\":1}\n"
            "[1]\n"),
       {"--batch", "rows"}, no, no, 1,
       Made(1, 1, "a_3.jpg", 145, 1) + Failed(2, 2, "no \\\"kills\\\" field") +
           Failed(3, 3, "names must be a list of up to four texts") +
           Failed(4, 4, "unknown field 'team'; the fields are mode, names, kills, time and output") +
           Failed(5, 5, "the line is not a JSON object"),
       Complaint(2, 2, "no \"kills\" field") +
           Complaint(3, 3, "names must be a list of up to four texts") +
           Complaint(4, 4, "unknown field 'team'; the fields are mode, names, kills, time and output") +
           Complaint(5, 5, "the line is not a JSON object") + "marrowby-card: 1 of 5 cards made\n",
       {"a_3.jpg", "rows"}, nullptr},
      {"two rows never share a file",
       rows("mode,name1,kills,time,output\n"
            "solo,a,1,1,\n"
            "solo,a,1,1,\n"
            "solo,x,2,1,a_1.jpg\n"
            "solo,a,1,1,a_1_2.jpg\n"),
       {"--batch", "rows", "--output-dir", "."}, no, no, 0,
       Made(1, 2, "./a_1.jpg", 145, 1) + Made(2, 3, "./a_1_2.jpg", 145, 1) +
           Made(3, 4, "./a_1_3.jpg", 145, 1) + Made(4, 5, "./a_1_2_2.jpg", 145, 1),
       "", {"a_1.jpg", "a_1_2.jpg", "a_1_2_2.jpg", "a_1_3.jpg", "rows"}, nullptr},
      // Names that GBK encodes as valid UTF-8 (志强 reads "־ǿ"), a Chinese
      // spreadsheet program's header and rows.
      {"GBK that is UTF-8 by accident",
       rows("\xC4\xA3\xCA\xBD,\xD3\xCE\xCF\xB7ID,\xBB\xF7\xC9\xB1\xCA\xFD,time\r\n"
            "solo,\xD6\xBE\xC7\xBF,3,1\r\n"),
       {"--batch", "rows"}, no, no, 0, Made(1, 2, "志强_3.jpg", 145, 1),
       "marrowby-card: 'rows': not UTF-8, so read as GB18030 (GBK)\n", {"rows", "志强_3.jpg"},
       nullptr},
      {"GBK names under an English header",
       rows("mode,name1,kills,time\nsolo,\xD6\xBE\xC7\xBF,3,1\nsolo,\xC3\xB7\xD3\xA2,5,1\n"),
       {"--batch", "rows"}, no, no, 0,
       Made(1, 2, "志强_3.jpg", 145, 1) + Made(2, 3, "梅英_5.jpg", 145, 1),
       "marrowby-card: 'rows': read as GB18030 (GBK): as UTF-8 its text would be letters of "
       "unrelated scripts ('־ǿ' for '志强'); --encoding utf-8 reads it as UTF-8\n",
       {"rows", "志强_3.jpg", "梅英_5.jpg"}, nullptr},
      {"--encoding utf-8 reads them as UTF-8",
       rows("mode,name1,kills,time\nsolo,\xD6\xBE\xC7\xBF,3,1\n"),
       {"--batch", "rows", "--encoding", "UTF-8"}, no, no, 0, Made(1, 2, "־ǿ_3.jpg", 145, 1), "",
       {"rows", "־ǿ_3.jpg"}, nullptr},
      {"a \"Unicode text\" export: UTF-16LE with its mark, tabs",
       rows(std::string("\xFF\xFE" "m\0o\0d\0e\0\t\0n\0a\0m\0e\0" "1\0\t\0k\0i\0l\0l\0s\0\t\0"
                        "t\0i\0m\0e\0\r\0\n\0" "s\0o\0l\0o\0\t\0\x0F\x5C\t\0" "3\0\t\0" "1\0\r\0\n\0"sv)),
       {"--batch", "rows"}, no, no, 0, Made(1, 2, "小_3.jpg", 145, 1), "", {"rows", "小_3.jpg"},
       nullptr},
      {"a picture given as the batch file", rows("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00"),
       {"--batch", "rows"}, no, no, 2, "",
       "marrowby-card: 'rows': this looks like a picture (JPEG), not a CSV or JSON Lines file; "
       "save the sheet as CSV UTF-8\n",
       {"rows"}, nullptr},
      // A card half-written by a batch killed outright (kill -9), an hour ago.
      {"a killed run's half-written card goes; other hidden files stay",
       [this] {
         Put("rows", "mode,name1,kills,time\nsolo,a,1,1\n");
         // The name has the shape of the batch's own temporary files; its body is 1000 bytes of
         // filler, not a picture.
         Put(".a_1.jpg.marrowby-tmp-4242-0-5d1e", std::string(1000, 'x'));
         // This file shares the card's prefix but not the temporary pattern, so the expected
         // listing keeps it.
         Put(".a_1.jpg.tmp-notes", "mine");
         // It is backdated an hour so that it looks like the leftover of a dead run rather than a
         // file in use; the expected listing shows it removed.
         fs::last_write_time(dir_ / ".a_1.jpg.marrowby-tmp-4242-0-5d1e",
                             fs::file_time_type::clock::now() - std::chrono::hours(1));
       },
       {"--batch", "rows"}, no, no, 0, Made(1, 2, "a_1.jpg", 145, 1), "",
       {".a_1.jpg.tmp-notes", "a_1.jpg", "rows"}, nullptr},
      {"an empty file", rows(""), {"--batch", "rows"}, no, no, 4, "",
       "marrowby-card: 'rows' is empty: no card made\n", {"rows"}, nullptr},
      {"a byte-order mark and blank lines", rows("\xEF\xBB\xBF\r\n \r\n"), {"--batch", "-"},
       "<rows ", no, 4, "", "marrowby-card: standard input is empty: no card made\n", {"rows"},
       nullptr},
      // The programs' own messages follow the locale; the card's rules' do not change.
      {"a Chinese locale", rows("mode,name1,kills,time\nsolo,a,0,1\n"), {"--batch", "rows"},
       "LC_ALL= LC_MESSAGES= LANG=zh_CN.UTF-8 ", no, 4, Failed(1, 2, "击杀数不能为空！"),
       "marrowby-card: 第 1 行（文件第 2 行）：击杀数不能为空！\n"
       "marrowby-card: 已生成 0 张战绩图，共 1 张\n",
       {"rows"}, nullptr},
      {"a Chinese locale, an empty file", rows(""), {"--batch", "rows"},
       "LC_ALL= LANG=C LC_MESSAGES=zh_TW ", no, 4, "",
       "marrowby-card: 'rows' 是空的：未生成战绩图\n", {"rows"}, nullptr},
      {"LC_ALL over LANG", rows(""), {"--batch", "rows"}, "LC_ALL=C.UTF-8 LANG=zh_CN.UTF-8 ", no,
       4, "", "marrowby-card: 'rows' is empty: no card made\n", {"rows"}, nullptr},
      {"a Chinese usage error", nullptr, {"--kills", "3", "--jobs", "2"},
       "LC_ALL=zh_CN.UTF-8 ", no, 2, "",
       "marrowby-card: --jobs 只能与 --batch 一起使用\n请运行 'marrowby-card --help' 查看用法。\n",
       {}, nullptr},
      {"a header only", rows("mode,name1,kills\r\n"), {"--batch", "rows"}, no, no, 4, "",
       "marrowby-card: 'rows' has a header row but no rows: no card made\n", {"rows"}, nullptr},
      {"--encoding without --batch", nullptr, {"--kills", "3", "--encoding", "gbk"}, no, no, 2, "",
       "marrowby-card: --encoding goes with --batch\nTry 'marrowby-card --help'.\n", {}, nullptr},
      {"an encoding the batch does not read", rows(""), {"--batch", "rows", "--encoding", "big5"},
       no, no, 2, "",
       "marrowby-card: --encoding must be utf-8 or gb18030 (gbk), not 'big5'\n"
       "Try 'marrowby-card --help'.\n",
       {"rows"}, nullptr},
      {"no such batch file", nullptr, {"--batch", "missing.csv"}, no, no, 2, "",
       "marrowby-card: cannot read 'missing.csv': No such file or directory\n", {}, nullptr},
      {"a header with an unknown column", rows("mode,name1,kill\nsolo,a,1\n"), {"--batch", "rows"}, no, no,
       2, "",
       "marrowby-card: 'rows': unknown column 'kill' in the CSV header row; the columns are "
       "mode, name1 to name4, kills, time and output, or the dialog's labels 模式, 游戏ID, "
       "游戏ID2, 游戏ID4, 游戏ID3, 游戏击杀数 (or 击杀数), 时间 and 文件\n",
       {"rows"}, nullptr},
      {"no such output folder", rows("mode,name1,kills\nsolo,a,1\n"),
       {"--batch", "rows", "--output-dir", "nowhere"}, no, no, 2, "",
       "marrowby-card: the output folder 'nowhere': No such file or directory\n", {"rows"}, nullptr},
      {"a request option with a batch", rows(""), {"--batch", "rows", "--name", "a"}, no, no, 2,
       "",
       "marrowby-card: --name cannot be given with --batch: the batch file holds the requests\n"
       "Try 'marrowby-card --help'.\n",
       {"rows"}, nullptr},
  });
}

// The batch can enter the output folder but cannot write in it: each row fails with the system's
// message, and status 4 says no card was made.
TEST_F(CardBatch, AnUnwritableFolderMakesNoCard) {
  // Root writes anywhere: the batch runs as nobody then.
  std::string prefix;
  if (::geteuid() == 0) {
    // The drop is tried with a harmless command first, so a missing setpriv or missing privileges
    // skips the test instead of failing it.
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true") != 0) {
      GTEST_SKIP() << "setpriv cannot drop to nobody here";
    }
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  // The scratch folder is opened to everyone so that an unprivileged run can still read rows and
  // enter ro.
  fs::permissions(dir_, fs::perms::all);
  Put("rows", "mode,name1,kills\nsolo,a,1\nsolo,b,2\n");
  fs::create_directory(dir_ / "ro");
  // Read and search but no write for anyone, so entering ro works while creating a card in it
  // fails.
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const ProgramRun run = Run({"--batch", "rows", "--output-dir", "ro"}, prefix);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, Failed(1, 2, "cannot write 'ro/a_1.jpg': Permission denied") +
                         Failed(2, 3, "cannot write 'ro/b_2.jpg': Permission denied"));
  EXPECT_EQ(run.err, Complaint(1, 2, "cannot write 'ro/a_1.jpg': Permission denied") +
                         Complaint(2, 3, "cannot write 'ro/b_2.jpg': Permission denied") +
                         "marrowby-card: 0 of 2 cards made\n");
  // The listing includes hidden names, so this also shows that no partial or temporary file was
  // left in ro.
  EXPECT_TRUE(FolderListing(dir_ / "ro").empty());
}

// The batch makes the very card that a run of its own makes at that second.
TEST_F(CardBatch, EveryCardIsTheCardOfItsOwnRun) {
  struct Request {
    std::string mode;
    std::vector<std::string> names;
    std::string kills;
    std::string time;
    std::string file;
  };
  // The rows carry unusual input: a large clock reading, kills with a trailing letter, full-width
  // digits and a negative count. Each must still make a card, because the batch must exit 0.
  const Request requests[] = {
      {"solo", {"Tavi_小明"}, "12", "1765843200", "solo.jpg"},
      {"duo", {"Rook", "夜行者"}, "5x", "7", "duo.jpg"},
      {"squad", {"星河守望者", "雪落无声", "孤狼", "夜行"}, "１２", "0", "squad.jpg"},
      {"squad", {"Alpha", "Bravo", "Charlie", "Delta"}, "-3", "1", "ascii.jpg"},
  };
  // Absent names are padded with empty fields, so every row has the header's eight fields.
  std::string csv = "mode,name1,name2,name3,name4,kills,time,output\n";
  for (const Request& r : requests) {
    csv += r.mode;
    for (std::size_t i = 0; i < 4; ++i) csv += "," + (i < r.names.size() ? r.names[i] : "");
    csv += "," + r.kills + "," + r.time + "," + r.file + "\n";
  }
  Put("rows.csv", csv);
  // Two workers write into a fresh folder, batch, which the shell prefix creates before the
  // program starts.
  const ProgramRun batch = Run({"--batch", "rows.csv", "--output-dir", "batch", "--jobs", "2"},
                               "mkdir batch && ");
  ASSERT_EQ(batch.status, 0) << batch.err;
  for (const Request& r : requests) {
    SCOPED_TRACE(r.file);
    // The same request as single-run options, one --name per name, written into the scratch folder
    // itself so it does not overwrite the batch's copy.
    std::vector<std::string> args = {"--mode", r.mode, "--kills", r.kills, "--time", r.time,
                                     "--output", r.file};
    for (const std::string& name : r.names) args.insert(args.end(), {"--name", name});
    ASSERT_EQ(Run(args).status, 0);
    const std::string alone = ReadFileBytes(dir_ / r.file);
    // The size floor shows that both runs produced a real picture before their bytes are compared.
    EXPECT_GT(alone.size(), 100000u);
    // EXPECT_TRUE on == rather than EXPECT_EQ keeps two large binary files out of the failure
    // message.
    EXPECT_TRUE(alone == ReadFileBytes(dir_ / "batch" / r.file)) << "the cards differ";
  }
}

// Ctrl-C reaches the whole foreground process group, workers included, as
// from a terminal. The batch stops handing out rows; every card in the
// folder is whole, no temporary file is left, and every row is accounted
// for. Bounded: the run is killed if it does not end in time.
TEST_F(CardBatch, CtrlCLeavesOnlyWholeCards) {
  // There are enough rows that the run is still going when the signal comes. Kills cycle from 1 to
  // 99, so every row is valid; row 399 has 399 % 99 + 1 = 4.
  constexpr int kRows = 400;
  std::string csv = "mode,name1,name2,name3,name4,kills,time\n";
  for (int i = 0; i < kRows; ++i) {
    csv += "squad,p" + std::to_string(i) + ",b,c,d," + std::to_string(i % 99 + 1) + "," +
           std::to_string(i) + "\n";
  }
  Put("rows.csv", csv);
  fs::create_directory(dir_ / "cards");
  const fs::path out = dir_ / "out", err = dir_ / "err";

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child leads a new process group. The parent sets the group too, so it exists whichever
  // side runs first, and kill(-pid) then reaches the program and all its workers but not the test.
  if (pid == 0) {
    ::setpgid(0, 0);
    // Any setup failure exits with 127, which the signal assertion below then reports.
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    // Standard output and error go to files so that their lines can be counted after the run.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) {
      ::_exit(127);
    }
    ::execl(MARROWBY_CARD_PROGRAM, "marrowby-card", "--batch", "rows.csv", "--output-dir",
            "cards", "--jobs", "2", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);

  // One deadline bounds both the wait for cards and the wait for the run to end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  const auto cardsMade = [&] { return FolderListing(dir_ / "cards").size(); };
  // The loop waits for at least three entries, temporary files included, so the interrupt lands
  // mid-run. If the deadline passes first, SIGINT is sent anyway.
  while (cardsMade() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(-pid, SIGINT);
  int status = 0;
  // WNOHANG lets the loop poll so the deadline can still fire; a return of 0 means the child has
  // not ended yet.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    // After the deadline the whole group is killed and reaped before the test fails, so no worker
    // outlives it.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the batch did not stop in time";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // WIFSIGNALED rules out any normal exit, even one with status 130.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
      << "it ends by the signal, as a shell expects; status " << status << "\n"
      << ReadFileBytes(err);

  const std::vector<std::string> cards = FolderListing(dir_ / "cards");
  // Fewer cards than rows shows that the signal arrived before the batch finished.
  ASSERT_LT(cards.size(), std::size_t(kRows)) << "the batch was not interrupted";
  for (const std::string& card : cards) {
    // A hidden name here would be a leftover temporary file.
    EXPECT_TRUE(card.ends_with(".jpg") && !card.starts_with(".")) << card;
    const std::string bytes = ReadFileBytes(dir_ / "cards" / card);
    // The JPEG start and end markers, together with the size floor, show that each card was fully
    // written rather than cut off.
    EXPECT_TRUE(bytes.starts_with("\xFF\xD8") && bytes.ends_with("\xFF\xD9") &&
                bytes.size() > 100000)
        << card << " is not whole";
  }
  // One line per row: the cards in the folder, the rest not made.
  std::ifstream lines(out);
  std::size_t made = 0, notMade = 0, total = 0;
  // total counts every line, including lines that match neither pattern, so a stray line makes
  // total differ from made + notMade.
  for (std::string line; std::getline(lines, line); ++total) {
    made += line.find("\"file\":") != std::string::npos;
    notMade += line.find("\"error\":\"not made: interrupted\"") != std::string::npos;
  }
  // Every row gets exactly one line, the made lines match the cards on disk in number, and all the
  // others say interrupted.
  EXPECT_EQ(total, std::size_t(kRows));
  EXPECT_EQ(made, cards.size());
  EXPECT_EQ(made + notMade, std::size_t(kRows));
  EXPECT_NE(ReadFileBytes(err).find("marrowby-card: interrupted: rows "), std::string::npos)
      << ReadFileBytes(err);
}

// The progress line goes to a terminal only; script(1) gives the program one.
TEST_F(CardBatch, ProgressOnATerminal) {
  // Two rows give the progress text a count to reach, 2/2.
  Put("rows.csv", "mode,name1,kills,time\nsolo,a,1,1\nsolo,b,2,1\n");
  const fs::path shown = dir_ / "shown";
  // The program runs inside script's pseudo-terminal with standard output discarded. Standard
  // error stays on the terminal, and script copies the terminal's text into shown.
  const std::string inner = "cd " + ShellQuote(dir_.string()) + " && " +
                            ShellQuote(MARROWBY_CARD_PROGRAM) + " --batch rows.csv >/dev/null";
  const int status = test::ShellStatus("script -qec " + ShellQuote(inner) + " /dev/null >" +
                                       ShellQuote(shown.string()) + " 2>&1");
  // 127 is the shell's status for a command that was not found.
  if (status == 127) GTEST_SKIP() << "no script(1) here";
  EXPECT_EQ(status, 0);
  const std::string text = ReadFileBytes(shown);
  EXPECT_NE(text.find("2/2 cards"), std::string::npos) << text;
  // A carriage return followed by the erase-to-end-of-line sequence clears the progress line
  // before the program ends.
  EXPECT_NE(text.find("\r\x1b[K"), std::string::npos) << "the line is taken away: " << text;
}

}  // namespace
}  // namespace marrowby
