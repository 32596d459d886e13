#include "platform/base/console_output.h"

#include <cstdint>

namespace marrowby::platform {

std::size_t WholeUtf8Length(std::string_view text) {
  // Look back over at most three continuation bytes for the lead byte.
  std::size_t start = text.size();
  for (int back = 0; back < 4 && start > 0; ++back) {
    const auto byte = std::uint8_t(text[start - 1]);
    if ((byte & 0xC0) != 0x80) {
      --start;
      const std::size_t length = byte < 0x80             ? 1
                                 : (byte & 0xE0) == 0xC0 ? 2
                                 : (byte & 0xF0) == 0xE0 ? 3
                                 : (byte & 0xF8) == 0xF0 ? 4
                                                         : 1;
      return text.size() - start < length ? start : text.size();
    }
    --start;
  }
  return text.size();  // no lead byte near the end: malformed, taken whole
}

bool ConsoleOutput::Write(std::string_view text) {
  const FilePiece piece{text.data(), text.size()};
  return Write(std::span(&piece, 1));
}

}  // namespace marrowby::platform
