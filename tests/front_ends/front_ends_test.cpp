// One request, every front end: marrowby-card's options, a --batch row, the
// service's URL and the dialog's fields get the same answer in the same
// words, each framed as that front end frames a message (its name for the
// field, its exit status or HTTP status), and the same card.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "card/card_request.h"
#include "platform/base/percent_encoding.h"
#include "serve/card_service.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"

#if MARROWBY_WITH_DIALOG
#include "programs/marrowby/dialog_request.h"
#endif

namespace marrowby {
namespace {

using E = CardRequestError;
using F = CardField;

// Expected wording shared by every front end. `kOneLine` ends a control-character refusal, and
// `kModes` follows the front end's name for the mode. The last three are whole sentences that each
// front end passes on unchanged.
const std::string kOneLine = "; it is drawn as one line, without control characters";
const std::string kModes = "must be solo, duo or squad (in any case), or 单排, 双排 or 四排";
const std::string kTooLong = "Steam说了名字不能太长，不然就不像真的吃鸡图！";
const std::string kMissing = "击杀数不能为空！";
const std::string kTooLarge = "击杀数只能小于100！";

// A passing case expects field `Mode` and empty words, as a default check reports.
struct Case {
  const char* what;
  std::string mode;
  std::vector<std::string> names;  // as typed; the URL carries those the mode draws
  std::string kills;
  E error;
  F field;
  // After the front end's name for the field ("holds a line break ..."), or
  // the card's whole sentence for its rules.
  std::string words;
  // Single-quoted, with each control byte of the UTF-8 value shown as \xHH; U+2029 becomes the
  // three bytes E2 80 A9.
  std::string shown;  // a control character's value as marrowby-card quotes it
  // Solo draws 1 name, Duo 2, Squad 4; the service URL carries exactly this many name segments.
  int drawn = 1;      // names the mode draws
};

// Built once and shared, because `BatchRows` matches output line i to case i by index.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"solo", "solo", {"Ann"}, "7", E::Valid, F::Mode, "", "", 1},
      {"SOLO", "SOLO", {"Ann"}, "7", E::Valid, F::Mode, "", "", 1},
      {"单排", "单排", {"Ann"}, "7", E::Valid, F::Mode, "", "", 1},
      {"Duo", "Duo", {"甲", "乙"}, "12", E::Valid, F::Mode, "", "", 2},
      {"双排", "双排", {"甲", "乙"}, "12", E::Valid, F::Mode, "", "", 2},
      {"squad", "squad", {"a", "b", "c", "d"}, "3", E::Valid, F::Mode, "", "", 4},
      {"四排", "四排", {"a", "b", "c", "d"}, "3", E::Valid, F::Mode, "", "", 4},
      {"no such mode", "trio", {"a"}, "3", E::UnknownMode, F::Mode, kModes, "", 1},
      {"line break in the first name", "solo", {"a\nb"}, "3", E::ControlCharacter, F::Name1,
       "holds a line break (U+000A)" + kOneLine, "'a\\x0Ab'", 1},
      {"tab in the second name", "duo", {"a", "b\tc"}, "3", E::ControlCharacter, F::Name2,
       "holds a control character (U+0009)" + kOneLine, "'b\\x09c'", 2},
      {"bell in the third name", "squad", {"a", "b", "c\a", "d"}, "3", E::ControlCharacter,
       F::Name3, "holds a control character (U+0007)" + kOneLine, "'c\\x07'", 4},
      {"paragraph separator in the fourth name", "四排", {"a", "b", "c", "d\u2029"}, "3",
       E::ControlCharacter, F::Name4, "holds a line break (U+2029)" + kOneLine,
       "'d\\xE2\\x80\\xA9'", 4},
      {"next line in the kill text", "solo", {"a"}, "5\u0085", E::ControlCharacter, F::Kills,
       "holds a line break (U+0085)" + kOneLine, "'5\\xC2\\x85'", 1},
      {"a control before the name's length", "solo", {"abcdefghijklmn\r"}, "5",
       E::ControlCharacter, F::Name1, "holds a line break (U+000D)" + kOneLine,
       "'abcdefghijklmn\\x0D'", 1},
      {"a line break in a name the mode does not draw", "solo", {"a", "b\nc"}, "5", E::Valid,
       F::Mode, "", "", 1},
      {"first name of 14 units", "solo", {"abcdefghijklmn"}, "5", E::NameTooLong, F::Name1,
       kTooLong, "", 1},
      {"empty kill text", "duo", {"a", "b"}, "", E::KillCountMissing, F::Kills, kMissing, "", 2},
      {"kill text 0", "solo", {"a"}, "0", E::KillCountMissing, F::Kills, kMissing, "", 1},
      {"kill text of letters", "solo", {"a"}, "abc", E::KillCountMissing, F::Kills, kMissing, "",
       1},
      {"kill text 100", "solo", {"a"}, "100", E::KillCountTooLarge, F::Kills, kTooLarge, "", 1},
      {"negative, fullwidth and trailing text pass", "solo", {"a"}, "-3x", E::Valid, F::Mode, "",
       "", 1},
      {"fullwidth digits", "solo", {"a"}, "１２", E::Valid, F::Mode, "", "", 1},
  };
  return cases;
}

// Maps Name1 through Name4 to 0 through 3, relying on those enumerators being consecutive and in
// that order.
int NameIndex(F field) { return int(field) - int(F::Name1); }

class FrontEnds : public ::testing::Test {
 protected:
  // Runs in the scratch folder, so relative outputs such as card.jpg land there.
  test::ProgramRun Card(const std::vector<std::string>& args) {
    return test::RunProgram(MARROWBY_CARD_PROGRAM, folder_.path(), args);
  }
  const test::ScratchFolder folder_{"front-ends"};
};

// The plan's template for a card made at second 1, as each front end tells it.
constexpr std::int64_t kTime = 1;

// Exit status 0 prints the output path and its template. Status 2 covers an unknown mode or a
// control character and ends with the "Try --help" hint. Status 3 covers the card's own rules,
// which print their sentence with no hint.
TEST_F(FrontEnds, MarrowbyCardOptions) {
  static const char* const kOrdinals[] = {"first", "second", "third", "fourth"};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--mode", c.mode};
    // Every typed name is passed, including ones the mode does not draw; those must not cause a
    // refusal.
    for (const std::string& name : c.names) args.insert(args.end(), {"--name", name});
    args.insert(args.end(), {"--kills", c.kills, "--time", "1", "--output", "card.jpg"});
    const test::ProgramRun run = Card(args);
    const std::string tryHelp = "\nTry 'marrowby-card --help'.\n";
    if (c.error == E::Valid) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(run.out.starts_with("card.jpg template=")) << run.out;
    } else if (c.error == E::UnknownMode) {
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "marrowby-card: --mode " + c.words + ", not '" + c.mode + "'" + tryHelp);
    } else if (c.error == E::ControlCharacter) {
      const std::string option = c.field == F::Kills
                                     ? "--kills"
                                     : std::string("the ") + kOrdinals[NameIndex(c.field)] + " --name";
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err,
                "marrowby-card: the value of " + option + ", " + c.shown + ", " + c.words + tryHelp);
    } else {
      EXPECT_EQ(run.status, 3);
      EXPECT_EQ(run.err, "marrowby-card: " + c.words + "\n");
    }
  }
}

// All cases go into one JSON Lines file run with two jobs. Output lines are still matched to rows
// by position, so the answers must keep the row order.
TEST_F(FrontEnds, BatchRows) {
  std::string rows;
  for (const Case& c : Cases()) {
    rows += nlohmann::json{{"mode", c.mode}, {"names", c.names}, {"kills", c.kills},
                           {"time", kTime}, {"output", "row.jpg"}}
                .dump() +
            "\n";
  }
  std::ofstream(folder_.path() / "rows.jsonl", std::ios::binary) << rows;
  const test::ProgramRun run = Card({"--batch", "rows.jsonl", "--jobs", "2"});
  std::vector<nlohmann::json> lines;
  std::size_t at = 0;
  // Splits the output at each newline; any text after the last newline is not parsed.
  for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(nlohmann::json::parse(run.out.substr(at, end - at)));
  }
  ASSERT_EQ(lines.size(), Cases().size()) << run.out << run.err;
  static const char* const kColumns[] = {"name1", "name2", "name3", "name4"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Case& c = Cases()[i];
    SCOPED_TRACE(c.what);
    if (c.error == E::Valid) {
      EXPECT_TRUE(lines[i].contains("template")) << lines[i].dump();
      continue;
    }
    std::string expected = c.words;
    if (c.error == E::UnknownMode) expected = "mode " + c.words;
    if (c.error == E::ControlCharacter) {
      // Control-character errors are prefixed with the column name: name1 to name4, or kills.
      expected = (c.field == F::Kills ? "kills" : kColumns[NameIndex(c.field)]) + (" " + c.words);
    }
    EXPECT_EQ(lines[i].value("error", ""), expected);
  }
}

// The service's clock always returns `kTime`, and each URL asks for a .json answer. Only the names
// the mode draws become path segments, and absent ones are sent empty.
TEST_F(FrontEnds, ServiceUrls) {
  CardEngine engine;  // a .json answer makes no card
  serve::CardService service(engine, "test", nullptr, [] { return kTime; });
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::string target = "/card/" + platform::PercentEncode(c.mode);
    for (int i = 0; i < c.drawn; ++i) {
      target += "/" + platform::PercentEncode(i < int(c.names.size()) ? c.names[i] : "");
    }
    target += "/" + platform::PercentEncode(c.kills) + ".json?time=1";
    const serve::ServiceAnswer answer = service.Answer({"GET", target, ""});
    const std::string text(answer.bytes.begin(), answer.bytes.end());
    const auto body = nlohmann::json::parse(text, nullptr, false);
    if (c.error == E::Valid) {
      EXPECT_EQ(answer.status, 200) << text;
      EXPECT_TRUE(body.contains("template")) << text;
    } else if (c.error == E::UnknownMode) {
      EXPECT_EQ(answer.status, 404);  // the mode is part of the path: no card's path
    } else {
      // In the page's words as the dialog's, and in English beside them.
      static const char* const kLabels[] = {"游戏ID", "游戏ID2", "游戏ID4", "游戏ID3"};
      std::string expected = c.words;
      std::string english = c.words;
      // The Chinese error is the field's label plus the fixed control-character sentence.
      // `error_en` uses "the kill text" or "name N" with N counted from 1.
      if (c.error == E::ControlCharacter) {
        expected = std::string(c.field == F::Kills ? "击杀数" : kLabels[NameIndex(c.field)]) +
                   "不能含有换行符或其他控制字符！";
        english = (c.field == F::Kills ? std::string("the kill text")
                                       : "name " + std::to_string(NameIndex(c.field) + 1)) +
                  " " + c.words;
      }
      EXPECT_EQ(answer.status, 400);
      EXPECT_EQ(body.value("error", ""), expected);
      EXPECT_EQ(body.value("error_en", ""), english);
    }
  }
}

#if MARROWBY_WITH_DIALOG
TEST_F(FrontEnds, DialogFields) {
  static const char* const kLabels[] = {"游戏ID", "游戏ID2", "游戏ID4", "游戏ID3"};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Unfilled fields stay as empty strings, as in a dialog whose extra boxes were left blank.
    std::array<QString, 4> names;
    for (std::size_t i = 0; i < c.names.size(); ++i) names[i] = QString::fromStdString(c.names[i]);
    const dialog::DialogRequest read = dialog::ReadDialogRequest(
        QString::fromStdString(c.mode), names, QString::fromStdString(c.kills));
    std::string expected = c.words;
    // The dialog prefixes an unknown mode's words with "mode ", as batch rows do.
    if (c.error == E::UnknownMode) expected = "mode " + c.words;
    // The dialog speaks Chinese: the field's label, then the card's rule.
    if (c.error == E::ControlCharacter) {
      expected = std::string(c.field == F::Kills ? "击杀数" : kLabels[NameIndex(c.field)]) +
                 "不能含有换行符或其他控制字符！";
    }
    EXPECT_EQ(read.refusal.toStdString(), expected);
  }
}
#endif

// Every spelling of a mode makes the same card, from the options and from
// a batch row.
TEST_F(FrontEnds, EverySpellingMakesTheSameBytes) {
  const std::vector<std::string> names = {"--name", "Tavi_小明", "--name", "Rook", "--name",
                                          "夜行者",  "--name",    "Mika"};
  // Makes the card through the options, then reads back the written file's bytes for comparison.
  const auto cardBytes = [&](const std::string& mode) {
    std::vector<std::string> args = {"--mode", mode};
    args.insert(args.end(), names.begin(), names.end());
    args.insert(args.end(), {"--kills", "12", "--time", "1765843200", "--output", "card.jpg"});
    EXPECT_EQ(Card(args).status, 0) << mode;
    return test::ReadFileBytes(folder_.path() / "card.jpg");
  };
  const std::string squad = cardBytes("squad");
  // A real image is required before comparing, so two empty or failed outputs cannot match each
  // other.
  ASSERT_GT(squad.size(), 1000u);
  EXPECT_TRUE(cardBytes("四排") == squad);
  EXPECT_TRUE(cardBytes("SQUAD") == squad);

  // A CSV batch with a header row: two spellings of the squad mode, with the same names, kills and
  // time as the option runs, must produce the same bytes.
  std::ofstream(folder_.path() / "rows.csv", std::ios::binary)
      << "mode,name1,name2,name3,name4,kills,time,output\n"
         "四排,Tavi_小明,Rook,夜行者,Mika,12,1765843200,row1.jpg\n"
         "Squad,Tavi_小明,Rook,夜行者,Mika,12,1765843200,row2.jpg\n";
  const test::ProgramRun run = Card({"--batch", "rows.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(test::ReadFileBytes(folder_.path() / "row1.jpg") == squad);
  EXPECT_TRUE(test::ReadFileBytes(folder_.path() / "row2.jpg") == squad);
}

}  // namespace
}  // namespace marrowby
