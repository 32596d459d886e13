/*
 * Splits text into CSV records in a single pass with one cursor. It tracks the physical line so
 * each record knows where it starts, even when quoted fields span lines. A quote is special only
 * at the start of a field. Malformed quoting records an error on its record but still ends the
 * record at the usual place, and scanning goes on with the next record.
 */
#include "batch/csv_records.h"

namespace marrowby {
namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Steps over one line end (CRLF counts once) at text[i].
std::size_t SkipLineEnd(std::string_view text, std::size_t i) {
  // CRLF counts as one line end; a lone CR or a lone LF counts as one as well.
  if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') return i + 2;
  return i + 1;
}

}  // namespace

std::vector<CsvRecord> ReadCsvRecords(std::string_view text, char separator) {
  std::vector<CsvRecord> records;
  // This counts physical lines, including those inside quoted fields.
  std::size_t line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    bool recordEnds = false;
    while (!recordEnds) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        ++i;
        bool closed = false;
        while (i < text.size()) {
          const char c = text[i];
          if (c == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          // A line break inside quotes is kept byte for byte (CRLF keeps both bytes) and advances
          // the line count.
          if (IsLineEnd(c)) {
            const std::size_t next = SkipLineEnd(text, i);
            field.append(text.substr(i, next - i));
            i = next;
            ++line;
            continue;
          }
          field += c;
          ++i;
        }
        // An unclosed quote has already consumed the rest of the text, so this record ends the
        // file.
        if (!closed) {
          record.error = "a quoted field is not closed";
        } else if (i < text.size() && text[i] != separator && !IsLineEnd(text[i])) {
          if (record.error.empty()) {
            record.error = "field " + std::to_string(record.fields.size() + 1) +
                           " has text after its closing quote";
          }
          // The rest of the field is kept, so the record still has its shape.
          while (i < text.size() && text[i] != separator && !IsLineEnd(text[i])) field += text[i++];
        }
      } else {
        while (i < text.size() && text[i] != separator && !IsLineEnd(text[i])) field += text[i++];
      }
      // Empty fields are kept: "a,,b" gives three fields, a trailing separator gives an empty last
      // field, and a blank line gives one empty field.
      record.fields.push_back(std::move(field));
      if (i < text.size() && text[i] == separator) {
        ++i;
        continue;
      }
      recordEnds = true;
      // The last line needs no line end. A final newline adds no empty record, because the outer
      // loop stops at the end of the text.
      if (i < text.size()) {
        i = SkipLineEnd(text, i);
        ++line;
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace marrowby
