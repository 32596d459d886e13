#include "batch/batch_rows.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "card/card_request_builder.h"
#include "cli/program.h"
#include "platform/base/utf.h"
#include "batch/csv_records.h"

namespace marrowby {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

// The row's request from its texts, through the card's one builder and
// checks; empty, or why the row is refused in the card's words, naming the
// field as the CSV header does. quoteValues: a bad mode or time quotes the
// value (CSV; in JSON the value is in plain sight).
std::string BuildRowRequest(const CardRequestFields& fields, bool quoteValues,
                            BatchRequest& request) {
  static constexpr std::string_view kFieldNames[] = {"mode",  "name1", "name2", "name3",
                                                     "name4", "kills", "time"};
  const BuiltCardRequest built = BuildCardRequest(fields);
  CardRequestCheck check = built.check;
  if (!check.ok()) {
    std::string refusal = CardRequestRefusal(check, kFieldNames[int(check.field)]);
    if (quoteValues) {
      refusal += ", not " + cli::Quoted(check.field == CardField::Mode ? fields.mode : *fields.time);
    }
    return refusal;
  }
  check = ValidateCardRequest(built.request);
  if (!check.ok()) return CardRequestRefusal(check, kFieldNames[int(check.field)]);
  request.request = built.request;
  request.time = built.time;
  return {};
}

// ---- CSV

enum Column { kMode, kName1, kName2, kName3, kName4, kKills, kTime, kOutput, kColumnCount };
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "mode", "name1", "name2", "name3", "name4", "kills", "time", "output"};
constexpr char kColumnList[] = "mode, name1 to name4, kills, time and output";

// Column -> index in the record, or -1.
using ColumnIndex = std::array<int, kColumnCount>;

platform::Result<ColumnIndex> ReadHeader(const CsvRecord& header) {
  if (!header.error.empty()) return platform::Failure{"the CSV header row: " + header.error};
  ColumnIndex index;
  index.fill(-1);
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string name = Lowercase(TrimSpaces(header.fields[i]));
    const auto known = std::find(kColumnNames.begin(), kColumnNames.end(), name);
    if (known == kColumnNames.end()) {
      return platform::Failure{"unknown column " + cli::Quoted(header.fields[i]) +
                               " in the CSV header row; the columns are " + kColumnList};
    }
    int& slot = index[std::size_t(known - kColumnNames.begin())];
    if (slot >= 0) {
      return platform::Failure{"column " + cli::Quoted(name) + " appears twice in the CSV header row"};
    }
    slot = int(i);
  }
  for (const Column required : {kMode, kName1, kKills}) {
    if (index[required] < 0) {
      return platform::Failure{"the CSV header row has no " +
                               cli::Quoted(kColumnNames[required]) + " column; the columns are " +
                               kColumnList};
    }
  }
  return index;
}

BatchRow ReadCsvRow(const CsvRecord& record, const ColumnIndex& index, std::size_t width) {
  BatchRow row;
  row.line = record.line;
  if (!record.error.empty()) {
    row.error = record.error;
    return row;
  }
  if (record.fields.size() != width) {
    row.error = "the row has " + std::to_string(record.fields.size()) +
                " fields where the header has " + std::to_string(width);
    return row;
  }
  for (const std::string& field : record.fields) {
    if (!platform::IsValidUtf8(field)) {
      row.error = "the row is not UTF-8 text (save the sheet as CSV UTF-8)";
      return row;
    }
  }
  const auto field = [&](Column column) -> std::string_view {
    return index[column] >= 0 ? std::string_view(record.fields[std::size_t(index[column])])
                              : std::string_view();
  };

  BatchRequest request;
  CardRequestFields fields{field(kMode), {}, field(kKills), std::nullopt};
  for (int n = 0; n < 4; ++n) fields.names.push_back(field(Column(kName1 + n)));
  if (!field(kTime).empty()) fields.time = field(kTime);
  row.error = BuildRowRequest(fields, true, request);
  if (!row.error.empty()) return row;
  request.output = std::string(field(kOutput));
  row.request = std::move(request);
  return row;
}

bool AllEmpty(const CsvRecord& record) {
  return record.error.empty() &&
         std::all_of(record.fields.begin(), record.fields.end(),
                     [](const std::string& field) { return field.empty(); });
}

platform::Result<std::vector<BatchRow>> ReadCsvRows(std::string_view text) {
  const std::vector<CsvRecord> records = ReadCsvRecords(text);
  auto next = std::find_if(records.begin(), records.end(),
                           [](const CsvRecord& r) { return !AllEmpty(r); });
  std::vector<BatchRow> rows;
  if (next == records.end()) return rows;
  const platform::Result<ColumnIndex> index = ReadHeader(*next);
  if (!index) return platform::Failure{index.reason()};
  const std::size_t width = next->fields.size();
  for (++next; next != records.end(); ++next) {
    if (!AllEmpty(*next)) rows.push_back(ReadCsvRow(*next, index.value(), width));
  }
  return rows;
}

// ---- JSON Lines

using Json = nlohmann::json;

// The parser's message without its own prefix (every line is its line 1).
std::string JsonSyntaxError(const Json::parse_error& error) {
  std::string_view message = error.what();
  if (const auto at = message.find("column "); at != std::string_view::npos) {
    message.remove_prefix(at);
  }
  return "not valid JSON: " + std::string(message);
}

std::string TextOrNumber(const Json& value, bool& ok) {
  ok = true;
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  ok = false;
  return {};
}

std::string ReadJsonObject(const Json& object, BatchRequest& request) {
  if (!object.is_object()) return "the line is not a JSON object";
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
  if (!mode.is_string()) return CardRequestRefusal({CardRequestError::UnknownMode}, "mode");
  const Json& names = object.at("names");
  if (!names.is_array() || names.size() > 4 ||
      !std::all_of(names.begin(), names.end(), [](const Json& n) { return n.is_string(); })) {
    return "names must be a list of up to four texts";
  }
  bool ok = false;
  const std::string kills = TextOrNumber(object.at("kills"), ok);
  if (!ok) return "kills must be a text or a whole number";
  std::string time;
  const bool timed = object.contains("time") && !object.at("time").is_null();
  if (timed) {
    if (!object.at("time").is_number_integer()) {
      return CardRequestRefusal({CardRequestError::BadTime, CardField::Time}, "time");
    }
    time = object.at("time").dump();
  }

  const std::string& modeText = mode.get_ref<const std::string&>();
  CardRequestFields fields{modeText, {}, kills, std::nullopt};
  for (const Json& name : names) fields.names.push_back(name.get_ref<const std::string&>());
  if (timed) fields.time = time;
  if (std::string refused = BuildRowRequest(fields, false, request); !refused.empty()) {
    return refused;
  }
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
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view content = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++line;
    if (std::all_of(content.begin(), content.end(), IsSpace)) continue;

    BatchRow row;
    row.line = line;
    // The library throws on malformed input; that stays in here.
    Json object;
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

platform::Result<std::vector<BatchRow>> ReadBatchRows(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  const auto first = std::find_if_not(bytes.begin(), bytes.end(), IsSpace);
  if (first != bytes.end() && *first == '{') return ReadJsonLines(bytes);
  return ReadCsvRows(bytes);
}

}  // namespace marrowby
