#include "platform/base/atomic_file.h"

namespace marrowby::platform {

std::string TemporaryFilePrefix(std::string_view targetName) {
  // The stem keeps the temporary name within 255 bytes whatever the
  // target's length.
  std::string prefix = ".";
  prefix.append(targetName.substr(0, 120));
  prefix.append(".tmp-");
  return prefix;
}

bool IsTemporaryFileOf(std::string_view name, std::string_view targetName) {
  const std::string prefix = TemporaryFilePrefix(targetName);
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
