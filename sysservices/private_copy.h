#pragma once
// A copy of a program file that nobody else can swap before it is started:
// made in a new folder of its own under the temporary folder (Linux: $TMPDIR
// when absolute, else /tmp, the folder mode 0700 and the copy executable by
// us only; Windows: GetTempPathW, the user's own temporary folder, with a
// folder name never used before, and CopyFileW refusing to overwrite).
#include <cstddef>
#include <string_view>

namespace marrowby {

// Copies source to <new folder>/<fileName>; outTarget (capacity characters)
// receives the copy's path, terminated. fileName must be one level. On
// failure nothing is left behind and false is returned.
bool CopyToPrivateFolder(const char16_t* source, std::u16string_view fileName,
                         char16_t* outTarget, std::size_t capacity);

}  // namespace marrowby
