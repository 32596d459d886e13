#pragma once
// The one reader of a whole file (or of standard input), bounded.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace marrowby::platform {

struct WholeFileOptions {
  // More bytes than this is a failure, with tooLarge as its reason.
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  std::string tooLarge = "too large";
  // When given, sees the first headSize bytes (fewer for a shorter file)
  // before more is read: a file that is not what is expected is refused
  // with its own reason before its size is.
  std::size_t headSize = 0;
  std::function<Result<>(std::span<const std::uint8_t> head)> checkHead;
  // Only a regular file: a folder, a FIFO or a device is refused without
  // waiting on it.
  bool regularFileOnly = false;
};

// The reason of a failure to open or read is the system's ("No such file or
// directory").
Result<std::vector<std::uint8_t>> ReadWholeFile(std::string_view path,
                                                const WholeFileOptions& options = {});
Result<std::vector<std::uint8_t>> ReadStandardInput(const WholeFileOptions& options = {});

}  // namespace marrowby::platform
