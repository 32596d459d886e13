#pragma once
// Records and manifests from files given on the command line.
#include <string>
#include <string_view>

#include "info/info.h"
#include "platform/base/result.h"

namespace marrowby::client_tool {

// Loads record from file: either byte form (plain FF FE ..., scrambled
// FF FD FD FF ...), or otherwise the record's attribute text in UTF-8 (what
// the tool prints; an optional byte-order mark is skipped). Fails for a file
// that cannot be read, is larger than 64 MiB, is damaged, or is neither.
platform::Result<> LoadRecordFile(std::string_view path, IInfo& record);

}  // namespace marrowby::client_tool
