#pragma once
// The records of a CSV file as RFC 4180 writes them and spreadsheets export
// them: fields split at a separator (a comma, or the tab or semicolon other
// exports use); a field in double quotes may hold commas,
// line breaks and doubled quotes (""); records end at CRLF, or at a lone LF
// or CR as other exports end them. A quote inside an unquoted field is kept
// as it is, as most readers do.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marrowby {

struct CsvRecord {
  std::size_t line = 0;  // where the record starts, from 1
  std::vector<std::string> fields;
  // Not empty when the record is malformed: text after a closing quote, or
  // a quote that is never closed (which takes the rest of the file).
  std::string error;
};

// Every record of the text, blank lines included (as one empty field).
// The text starts after any byte-order mark.
std::vector<CsvRecord> ReadCsvRecords(std::string_view text, char separator = ',');

}  // namespace marrowby
