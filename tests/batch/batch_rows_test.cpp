// The rows of a batch file's text: separators told from the header line,
// the dialog's Chinese labels as headers, a stray separator at the end of
// the header line.
#include "batch/batch_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/utf.h"

namespace marrowby {
namespace {

// A row as "line: mode name1|name2|name3|name4 kills" or "line: error".
std::string Describe(const BatchRow& row) {
  std::string text = std::to_string(row.line) + ": ";
  if (!row.request) return text + row.error;
  const CardRequest& request = row.request->request;
  text += std::to_string(int(request.mode)) + " ";
  for (int n = 0; n < 4; ++n) {
    text += (n ? "|" : "") + platform::Utf16ToUtf8(request.playerNames[n]);
  }
  return text + " " + platform::Utf16ToUtf8(request.killText);
}

TEST(BatchRows, ReadsSheetsAsPeopleSaveThem) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> rows;  // empty with failure set: the file fails
    const char* failure = nullptr;
  } const cases[] = {
      {"tabs", "mode\tname1\tkills\nsolo\ta,b\t3\n", {"2: 0 a,b||| 3"}},
      {"semicolons, with commas in a name", "mode;name1;kills\nsolo;a,b;3\n", {"2: 0 a,b||| 3"}},
      {"commas win a tie", "mode,name1;kills\nsolo,a;3\n", {}, "unknown column 'name1;kills'"},
      {"sep= names the separator; its line is no row",
       "sep=|\r\nmode|name1|kills\r\nsolo|a;b,c|3\r\n", {"3: 0 a;b,c||| 3"}},
      {"SEP= in capitals, after a blank line", "\nSEP=;\nmode;name1;kills\nsolo;a;3\n",
       {"4: 0 a||| 3"}},
      {"a stray separator ends the header",
       "mode,name1,kills,,\nsolo,a,3,,\nsolo,b,4,, \nsolo,c,5,,x\nsolo,d,6\n",
       {"2: 0 a||| 3", "3: 0 b||| 4",
        "4: field 5 holds 'x', but its column has no name in the header row",
        "5: the row has 3 fields where the header has 5"}},
      {"an empty header cell inside is no column", "mode,,name1,kills\nsolo,,a,3\n", {},
       "unknown column ''"},
      // The dialog's fields: 游戏ID4 sits right of 游戏ID2 and is the third name.
      {"the dialog's labels, in card order",
       "模式,游戏ID,游戏ID2,游戏ID3,游戏ID4,游戏击杀数,时间\n四排,一,二,四,三,9,1\n",
       {"2: 2 一|二|三|四 9"}},
      {"labels with their colons, 击杀数, lower case id",
       "模式：,游戏id:,击杀数\n双排,小明,5\n", {"2: 1 小明||| 5"}},
      {"a refusal names the field as the header does",
       "模式,游戏ID,游戏ID4,击杀数\n四排,a,\"b\nc\",3\n",
       {"2: 游戏ID4 holds a line break (U+000A); it is drawn as one line, without control "
        "characters"}},
      {"two spellings of one field", "mode,name1,kills,击杀数\nsolo,a,1,2\n", {},
       "column '击杀数' names the same field as column 3"},
      {"blank lines and blank rows", "\n  \nmode,name1,kills\n \t\n , ,\nsolo,a,3\n\n",
       {"6: 0 a||| 3"}},
      {"a header only", "mode,name1,kills\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::Result<std::vector<BatchRow>> rows = ReadBatchRows(c.text);
    if (c.failure != nullptr) {
      ASSERT_FALSE(rows.ok());
      EXPECT_NE(rows.reason().find(c.failure), std::string::npos) << rows.reason();
      continue;
    }
    ASSERT_TRUE(rows.ok()) << rows.reason();
    std::vector<std::string> described;
    for (const BatchRow& row : rows.value()) described.push_back(Describe(row));
    EXPECT_EQ(described, c.rows);
  }
}

}  // namespace
}  // namespace marrowby
