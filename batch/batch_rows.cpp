/*
 * Turns a batch file into rows of card requests. A leading UTF-8 byte order mark is dropped, and a
 * first non-space '{' selects JSON Lines; anything else is read as CSV. For CSV, the separator is
 * found, the first non-blank record is read as the header, and every later non-blank record is
 * checked against it. Both forms end in BuildRowRequest, so a row is refused in the same words
 * either way. A bad header fails the whole read, while a bad row only carries its error in
 * BatchRow.
 */
#include "batch/batch_rows.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "card/card_request_builder.h"
#include "cli/program.h"
#include "cli/translation.h"
#include "platform/base/utf.h"
#include "batch/csv_records.h"

namespace marrowby {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Includes '\r' and '\n' because whole lines are tested; cells are trimmed by TrimSpaces, which
// strips only spaces and tabs.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return lower;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The field names a refusal uses, in CardField's order (mode, the four
// names in card order, kills, time): the CSV header's own spelling, or
// the JSON field's.
using FieldNames = std::array<std::string, 7>;
const FieldNames kEnglishFieldNames = {"mode",  "name1", "name2", "name3",
                                       "name4", "kills", "time"};

// The row's request from its texts, through the card's one builder and
// checks; empty, or why the row is refused in the card's words, naming the
// field as the file does. quoteValues: a bad mode or time quotes the value
// (CSV; in JSON the value is in plain sight).
std::string BuildRowRequest(const CardRequestFields& fields, bool quoteValues,
                            const FieldNames& fieldNames, BatchRequest& request) {
  // Two stages: building parses the texts, then ValidateCardRequest checks the built request.
  // Either can refuse, and either way the refusal names the field by fieldNames.
  const BuiltCardRequest built = BuildCardRequest(fields);
  CardRequestCheck check = built.check;
  if (!check.ok()) {
    std::string refusal = CardRequestRefusal(check, fieldNames[std::size_t(check.field)]);
    if (quoteValues) {
      refusal += ", not " + cli::Quoted(check.field == CardField::Mode ? fields.mode : *fields.time);
    }
    return refusal;
  }
  check = ValidateCardRequest(built.request);
  if (!check.ok()) return CardRequestRefusal(check, fieldNames[std::size_t(check.field)]);
  // The output request is written only once both checks pass.
  request.request = built.request;
  request.time = built.time;
  return {};
}

// ---- CSV

// The first seven in CardField's order.
enum Column { kMode, kName1, kName2, kName3, kName4, kKills, kTime, kOutput, kColumnCount };

// Header names, compared after ASCII letters are lowered and a trailing
// colon is dropped: the English ones, and the dialog's labels, each for the
// field it labels (the field labelled 游戏ID4 is the third name on the card,
// the one labelled 游戏ID3 the fourth).
struct ColumnName {
  std::string_view name;
  Column column;
};
// Keys are matched after HeaderKey, so "Mode", "mode:" and "游戏ID" all find their entry. Kills has
// two labels.
constexpr ColumnName kColumnNames[] = {
    {"mode", kMode},       {"name1", kName1},       {"name2", kName2},    {"name3", kName3},
    {"name4", kName4},     {"kills", kKills},       {"time", kTime},      {"output", kOutput},
    {"模式", kMode},       {"游戏id", kName1},      {"游戏id2", kName2},  {"游戏id4", kName3},
    {"游戏id3", kName4},   {"游戏击杀数", kKills},  {"击杀数", kKills},   {"时间", kTime},
    {"文件", kOutput}};
// Indexed by Column, and only read for kMode, kName1 and kKills, the required columns.
constexpr std::string_view kRequiredNames[] = {"mode", "name1", "", "", "", "kills"};
std::string ColumnList() {
  return cli::Fill(cli::Tr("mode, name1 to name4, kills, time and output, or the dialog's "
                           "labels {0}, {1}, {2}, {3}, {4}, {5} (or {6}), {7} and {8}"),
                   {"模式", "游戏ID", "游戏ID2", "游戏ID4", "游戏ID3", "游戏击杀数", "击杀数", "时间",
                    "文件"});
}

// For example, " Name1： " is trimmed to "Name1：", lowered to "name1：", and loses the full-width
// colon to become "name1".
std::string HeaderKey(std::string_view cell) {
  std::string key = Lowercase(TrimSpaces(cell));
  for (const std::string_view colon : {":", "："}) {
    if (key.ends_with(colon)) key.resize(key.size() - colon.size());
  }
  return key;
}

struct CsvHeader {
  std::array<int, kColumnCount> index;  // column -> place in the record, or -1
  FieldNames fieldNames = kEnglishFieldNames;
  std::size_t width = 0;  // fields a row has
  std::size_t named = 0;  // the first ones have names; the rest are empty
};

platform::Result<CsvHeader> ReadHeader(const CsvRecord& record) {
  if (!record.error.empty()) {
    return platform::Failure{cli::Fill(cli::Tr("the CSV header row: {0}"), {record.error})};
  }
  CsvHeader header;
  header.index.fill(-1);
  header.width = record.fields.size();
  // A stray separator at the end of the header line makes empty columns.
  header.named = header.width;
  while (header.named > 1 && TrimSpaces(record.fields[header.named - 1]).empty()) --header.named;
  for (std::size_t i = 0; i < header.named; ++i) {
    const std::string key = HeaderKey(record.fields[i]);
    const auto known = std::find_if(std::begin(kColumnNames), std::end(kColumnNames),
                                    [&](const ColumnName& c) { return c.name == key; });
    if (known == std::end(kColumnNames)) {
      return platform::Failure{
          cli::Fill(cli::Tr("unknown column {0} in the CSV header row; the columns are {1}"),
                    {cli::Quoted(record.fields[i]), ColumnList()})};
    }
    // A second header mapping to an already-filled slot is refused, naming the first column by its
    // 1-based place.
    int& slot = header.index[known->column];
    if (slot >= 0) {
      return platform::Failure{cli::Fill(
          cli::Tr("column {0} names the same field as column {1} in the CSV header row"),
          {cli::Quoted(TrimSpaces(record.fields[i])), std::to_string(slot + 1)})};
    }
    slot = int(i);
    // Only the seven card fields get a display name; output has none in FieldNames.
    if (known->column < 7) header.fieldNames[known->column] = std::string(TrimSpaces(record.fields[i]));
  }
  // Time, output and names two to four may be absent; their fields then read as empty.
  for (const Column required : {kMode, kName1, kKills}) {
    if (header.index[required] < 0) {
      return platform::Failure{
          cli::Fill(cli::Tr("the CSV header row has no {0} column; the columns are {1}"),
                    {cli::Quoted(kRequiredNames[required]), ColumnList()})};
    }
  }
  return header;
}

BatchRow ReadCsvRow(const CsvRecord& record, const CsvHeader& header) {
  BatchRow row;
  row.line = record.line;
  if (!record.error.empty()) {
    row.error = record.error;
    return row;
  }
  // Field counts must match the header exactly, including the unnamed trailing columns.
  if (record.fields.size() != header.width) {
    row.error = "the row has " + std::to_string(record.fields.size()) +
                " fields where the header has " + std::to_string(header.width);
    return row;
  }
  // Cells under unnamed trailing columns must be blank, so data is never silently dropped.
  for (std::size_t i = header.named; i < header.width; ++i) {
    if (!TrimSpaces(record.fields[i]).empty()) {
      row.error = "field " + std::to_string(i + 1) + " holds " + cli::Quoted(record.fields[i]) +
                  ", but its column has no name in the header row";
      return row;
    }
  }
  for (const std::string& field : record.fields) {
    if (!platform::IsValidUtf8(field)) {
      row.error = "the row is not UTF-8 text (save the sheet as CSV UTF-8)";
      return row;
    }
  }
  const auto field = [&](Column column) -> std::string_view {
    return header.index[column] >= 0
               ? std::string_view(record.fields[std::size_t(header.index[column])])
               : std::string_view();
  };

  BatchRequest request;
  // An empty time cell means no time, the same as a missing time column.
  CardRequestFields fields{field(kMode), {}, field(kKills), std::nullopt};
  for (int n = 0; n < 4; ++n) fields.names.push_back(field(Column(kName1 + n)));
  if (!field(kTime).empty()) fields.time = field(kTime);
  row.error = BuildRowRequest(fields, true, header.fieldNames, request);
  if (!row.error.empty()) return row;
  // The output name is taken as written and not checked here.
  request.output = std::string(field(kOutput));
  row.request = std::move(request);
  return row;
}

bool AllEmpty(const CsvRecord& record) {
  // A record with a reader error never counts as blank, so it reaches ReadHeader or ReadCsvRow and
  // is reported.
  return record.error.empty() &&
         std::all_of(record.fields.begin(), record.fields.end(),
                     [](const std::string& field) { return TrimSpaces(field).empty(); });
}

// The separator: the one a first line "sep=X" names (which is then no
// row), else whichever of comma, tab and semicolon the header line holds
// most of outside quotes (a comma when none, or on a tie).
struct CsvSeparator {
  char separator = ',';
  bool named = false;  // by a "sep=" line
};

CsvSeparator FindSeparator(std::string_view text) {
  std::string_view line;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    line = text.substr(0, end);
    // The next scan starts after the line break. A "\r\n" leaves an empty line, which the loop
    // skips as blank.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!std::all_of(line.begin(), line.end(), IsSpace)) break;
  }
  // Only exactly five characters count, as in "sep=;". A quote is never taken as the separator,
  // and such a line is then counted like any header.
  if (line.size() == 5 && Lowercase(line.substr(0, 4)) == "sep=" && line[4] != '"') {
    return {line[4], true};
  }
  std::size_t commas = 0, tabs = 0, semicolons = 0;
  bool quoted = false;
  for (const char c : line) {
    // Characters inside quotes are not counted, and a doubled quote toggles twice.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == ',';
    tabs += c == '\t';
    semicolons += c == ';';
  }
  // For example, "a;b;c,d" has 2 semicolons against 1 comma, so ';' wins. Any tie with commas
  // stays on ','.
  if (tabs > commas && tabs >= semicolons) return {'\t', false};
  if (semicolons > commas && semicolons > tabs) return {';', false};
  return {',', false};
}

platform::Result<std::vector<BatchRow>> ReadCsvRows(std::string_view text) {
  const CsvSeparator separator = FindSeparator(text);
  const std::vector<CsvRecord> records = ReadCsvRecords(text, separator.separator);
  const auto notBlank = [](const CsvRecord& r) { return !AllEmpty(r); };
  auto next = std::find_if(records.begin(), records.end(), notBlank);
  // Assumes the "sep=" line is the first non-blank record and skips it.
  if (separator.named && next != records.end()) next = std::find_if(next + 1, records.end(), notBlank);
  std::vector<BatchRow> rows;
  // Text that is empty or all blank gives no rows and no failure.
  if (next == records.end()) return rows;
  const platform::Result<CsvHeader> header = ReadHeader(*next);
  if (!header) return platform::Failure{header.reason()};
  for (++next; next != records.end(); ++next) {
    if (!AllEmpty(*next)) rows.push_back(ReadCsvRow(*next, header.value()));
  }
  return rows;
}

// ---- JSON Lines

using Json = nlohmann::json;

// The parser's message without its own prefix (every line is its line 1).
std::string JsonSyntaxError(const Json::parse_error& error) {
  std::string_view message = error.what();
  // Keeps the message from "column " on, since every parse sees one line and its line number says
  // nothing.
  if (const auto at = message.find("column "); at != std::string_view::npos) {
    message.remove_prefix(at);
  }
  return "not valid JSON: " + std::string(message);
}

std::string TextOrNumber(const Json& value, bool& ok) {
  ok = true;
  if (value.is_string()) return value.get<std::string>();
  // An integer such as 12 becomes the text "12". Floats, booleans and null are refused.
  if (value.is_number_integer()) return value.dump();
  ok = false;
  return {};
}

std::string ReadJsonObject(const Json& object, BatchRequest& request) {
  if (!object.is_object()) return "the line is not a JSON object";
  // Unknown keys are checked before the required ones, so a misspelled "kils" is named as unknown
  // rather than reported as missing kills.
  for (const auto& [key, value] : object.items()) {
    if (key != "mode" && key != "names" && key != "kills" && key != "time" && key != "output") {
      return "unknown field " + cli::Quoted(key) + "; the fields are mode, names, kills, time " +
             "and output";
    }
  }
  for (const char* required : {"mode", "names", "kills"}) {
    if (!object.contains(required)) return std::string("no \"") + required + "\" field";
  }

  const Json& mode = object.at("mode");
  // A mode that is not a string is refused as an unknown mode.
  if (!mode.is_string()) return CardRequestRefusal({CardRequestError::UnknownMode}, "mode");
  const Json& names = object.at("names");
  // Fewer than four names is allowed, so an empty list passes here.
  if (!names.is_array() || names.size() > 4 ||
      !std::all_of(names.begin(), names.end(), [](const Json& n) { return n.is_string(); })) {
    return "names must be a list of up to four texts";
  }
  bool ok = false;
  const std::string kills = TextOrNumber(object.at("kills"), ok);
  if (!ok) return "kills must be a text or a whole number";
  std::string time;
  // A null time is the same as no time.
  const bool timed = object.contains("time") && !object.at("time").is_null();
  if (timed) {
    if (!object.at("time").is_number_integer()) {
      return CardRequestRefusal({CardRequestError::BadTime, CardField::Time}, "time");
    }
    // The integer goes back in as decimal text, so JSON and CSV times pass through the same
    // builder.
    time = object.at("time").dump();
  }

  const std::string& modeText = mode.get_ref<const std::string&>();
  CardRequestFields fields{modeText, {}, kills, std::nullopt};
  for (const Json& name : names) fields.names.push_back(name.get_ref<const std::string&>());
  if (timed) fields.time = time;
  if (std::string refused = BuildRowRequest(fields, false, kEnglishFieldNames, request);
      !refused.empty()) {
    return refused;
  }
  // A null output is the same as none. The name itself is not checked here.
  if (object.contains("output") && !object.at("output").is_null()) {
    if (!object.at("output").is_string()) return "output must be a file name";
    request.output = object.at("output").get<std::string>();
  }
  return {};
}

std::vector<BatchRow> ReadJsonLines(std::string_view text) {
  std::vector<BatchRow> rows;
  std::size_t line = 0;
  while (!text.empty()) {
    // Only '\n' splits lines. The line counter also counts blank lines, so a row's number matches
    // the file.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view content = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++line;
    if (std::all_of(content.begin(), content.end(), IsSpace)) continue;

    BatchRow row;
    row.line = line;
    // The library throws on malformed input; that stays in here.
    Json object;
    // Parse errors become the row's error, and the read goes on with the next line.
    try {
      object = Json::parse(content);
    } catch (const Json::parse_error& error) {
      row.error = JsonSyntaxError(error);
    }
    if (row.error.empty()) {
      BatchRequest request;
      row.error = ReadJsonObject(object, request);
      if (row.error.empty()) row.request = std::move(request);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

platform::Result<std::vector<BatchRow>> ReadBatchRows(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const auto first = std::find_if_not(text.begin(), text.end(), IsSpace);
  // Leading spaces and newlines are skipped before looking for '{'. A CSV file that starts with
  // '{' would be read as JSON Lines.
  if (first != text.end() && *first == '{') return ReadJsonLines(text);
  return ReadCsvRows(text);
}

}  // namespace marrowby
