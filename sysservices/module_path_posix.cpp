#include "sysservices/module_path.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/base/utf.h"

namespace marrowby {
namespace {

constexpr std::size_t kCapacity = 260;

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || std::size_t(n) >= path.size()) return {};
  path.resize(std::size_t(n));
  return path;
}

std::string ModulePath(const void* module) {
  if (module == nullptr) return ExecutablePath();
  Dl_info info{};
  if (dladdr(module, &info) == 0 || info.dli_fname == nullptr) return {};
  // The loader names the main program as it was started (argv[0], possibly
  // relative or empty); shared objects carry the path they were found at.
  if (info.dli_fname[0] != '/') return ExecutablePath();
  return info.dli_fname;
}

}  // namespace

bool GetModuleDirectory(char16_t* buffer, const void* module) {
  if (buffer == nullptr) return false;
  const std::u16string path = platform::Utf8ToUtf16(ModulePath(module));
  if (path.empty() || path.size() >= kCapacity) return false;
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = u'\0';
  char16_t* slash = FindLastChar(buffer, u'/', -1);
  if (slash == nullptr) return false;
  slash[1] = u'\0';
  return true;
}

}  // namespace marrowby
