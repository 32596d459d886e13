#pragma once
// Replacing a file so that a failed write never destroys the old one.
#include <cstddef>

namespace marrowby {

// Writes the bytes to a new file beside the target (unique name, same
// folder), flushes it to disk and renames it over the target. On any failure
// the new file is removed, an existing target is left as it was, and the
// result is false with errno telling why. A new target gets the usual
// 0666 & ~umask permissions; a replaced one keeps its own. A symbolic link is
// followed: the file it names is replaced, the link stays. path is UTF-8.
bool WriteFileAtomically(const char* path, const void* data, std::size_t size);

}  // namespace marrowby
