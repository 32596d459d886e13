/*
 * Names and recognises the temporary files WriteFileAtomically makes beside a target. The short
 * overloads all end in the pieces-and-flush form with DiskFlush::Always.
 */
#include "platform/base/atomic_file.h"

#include <algorithm>

namespace marrowby::platform {
namespace {

constexpr std::string_view kTemporaryTag = ".marrowby-tmp-";

}  // namespace

std::string TemporaryFilePrefix(std::string_view targetName) {
  // The stem keeps the temporary name within 255 bytes whatever the
  // target's length.
  std::string prefix = ".";
  // For target "m.xml" the prefix is ".m.xml.marrowby-tmp-".
  prefix.append(targetName.substr(0, 120));
  prefix.append(kTemporaryTag);
  return prefix;
}

bool IsWritersTemporaryFileName(std::string_view name) {
  const std::size_t tag = name.rfind(kTemporaryTag);
  // rfind takes the last tag. A tag at 0 means there is no target part between the leading '.' and
  // the tag, so ".marrowby-tmp-1-2-a" is refused.
  if (!name.starts_with('.') || tag == std::string_view::npos || tag == 0) return false;
  // PID-N-HEX: two decimal numbers and a hexadecimal one.
  std::string_view rest = name.substr(tag + kTemporaryTag.size());
  for (int part = 0; part < 3; ++part) {
    // The hex part takes lower-case digits only, so ".x.marrowby-tmp-12-3-ff" passes and
    // ".x.marrowby-tmp-12-3-FF" does not.
    const std::string_view digits = part < 2 ? "0123456789" : "0123456789abcdef";
    const std::size_t end = std::min(rest.find_first_not_of(digits), rest.size());
    if (end == 0) return false;
    rest.remove_prefix(end);
    if (part < 2) {
      if (!rest.starts_with('-')) return false;
      rest.remove_prefix(1);
    }
  }
  return rest.empty();
}

bool IsTemporaryFileOf(std::string_view name, std::string_view targetName) {
  const std::string prefix = TemporaryFilePrefix(targetName);
  // Only the prefix is checked, not the -PID-N-HEX tail, and the length test needs at least one
  // character after the prefix.
  return name.size() > prefix.size() && name.starts_with(prefix);
}

Result<> WriteFileAtomically(const char* path, std::span<const FilePiece> pieces) {
  return WriteFileAtomically(path, pieces, DiskFlush::Always);
}

Result<> WriteFileAtomically(const char* path, const FilePiece& bytes) {
  return WriteFileAtomically(path, std::span(&bytes, 1));
}

bool WriteFileAtomically(const char* path, const void* data, std::size_t size) {
  return WriteFileAtomically(path, FilePiece{data, size}).ok();
}

}  // namespace marrowby::platform
