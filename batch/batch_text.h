#pragma once
// A batch file's bytes as text, the way people save sheets: UTF-8 with or
// without a byte-order mark, UTF-16 with one (a "Unicode text" export), or
// GB18030 (GBK), the encoding of Chinese-locale programs. GB18030 is never
// taken silently: the caller says so on standard error.
//
// Without a byte-order mark the bytes are UTF-8 when they are valid UTF-8,
// unless that is so only by accident: GBK's two-byte characters often pair
// up as two-byte UTF-8 sequences (志强 in GBK reads "־ǿ": a Hebrew mark
// beside a Latin letter). A file whose every non-ASCII word mixes unrelated
// scripts when read as UTF-8, while its GB18030 reading is CJK text, is
// GB18030. Bytes that are not UTF-8 are GB18030 when they read as such.
// Anything else is kept as it is, and the rows that are not UTF-8 fail.
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace marrowby {

enum class BatchEncoding { Detect, Utf8, Gb18030 };

// "utf-8", "utf8", "gb18030", "gbk", "gb2312", "cp936", in any case.
std::optional<BatchEncoding> BatchEncodingNamed(std::string_view name);

struct BatchText {
  std::string utf8;  // without a byte-order mark
  // Why the file was read as GB18030, for a line on standard error; empty
  // when it was not, or when --encoding asked for it.
  std::string gb18030Notice;
};

// The failure is what the bytes look like instead (a picture, a workbook,
// UTF-16 without a byte-order mark, binary data) and how to save the sheet.
platform::Result<BatchText> DecodeBatchText(std::string_view bytes, BatchEncoding encoding);

}  // namespace marrowby
