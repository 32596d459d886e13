#pragma once
// The requests of a batch file's text (UTF-8, batch_text.h): CSV with a
// header row, or JSON Lines, told apart by their content (JSON Lines start
// with '{').
//
// CSV columns (the header names them, in any order, any case): mode, name1,
// kills, and optionally name2, name3, name4 (card order, as --name), time
// and output; or the dialog's labels for them, 模式, 游戏ID, 游戏ID2,
// 游戏ID4 (the third name), 游戏ID3 (the fourth), 游戏击杀数 or 击杀数, 时间
// and 文件. The separator is a comma, tab or semicolon, told from the header
// line, or what a first line "sep=X" names. Empty header cells at the end
// (a stray separator) name no column; their cells must be empty. JSON Lines: one object a line with "mode", "names" (up to four
// strings), "kills" (text or a whole number), and optionally "time" and
// "output". Blank lines, and CSV rows whose fields are all blank, are no rows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/card_request.h"
#include "platform/base/result.h"

namespace marrowby {

struct BatchRequest {
  CardRequest request;
  std::optional<std::int64_t> time;  // none: the batch's clock reading
  std::string output;                // a file name asked for; empty: the default
};

struct BatchRow {
  std::size_t line = 0;  // where the row starts in the file, from 1
  std::optional<BatchRequest> request;  // built and checked by the card's rules
  std::string error;  // why there is no request: the row is malformed or refused
};

// The rows in file order. A failure is the whole file's (a CSV header that
// lacks a column or names an unknown one); a malformed row, or one the
// card's checks refuse (ValidateCardRequest), is that row's.
platform::Result<std::vector<BatchRow>> ReadBatchRows(std::string_view text);

}  // namespace marrowby
