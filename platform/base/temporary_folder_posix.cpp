/*
 * Builds "<base>/<prefix>XXXXXX" and lets mkdtemp replace the X's and create the folder with mode
 * 0700. The base is TMPDIR when it is absolute, else /tmp.
 */
#include "platform/base/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "platform/base/environment.h"

namespace marrowby::platform {

Result<TemporaryFolder> TemporaryFolder::Make(std::string_view prefix) {
  std::string base = EnvironmentVariable("TMPDIR").value_or("");
  if (base.empty() || base[0] != '/') base = "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string path = base + "/" + std::string(prefix) + "XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) {
    return Failure{"cannot make a folder in " + base + ": " + std::strerror(errno)};
  }
  return TemporaryFolder(std::move(path));
}

}  // namespace marrowby::platform
