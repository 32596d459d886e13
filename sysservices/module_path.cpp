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

const char16_t* FindLastChar(const char16_t* text, char16_t ch, int length) {
  if (text == nullptr || length == 0 || length < -1) return nullptr;
  std::size_t n = length == -1 ? std::char_traits<char16_t>::length(text) : std::size_t(length);
  while (n > 0) {
    --n;
    if (text[n] == ch) return text + n;
  }
  return nullptr;
}

char16_t* FindLastChar(char16_t* text, char16_t ch, int length) {
  return const_cast<char16_t*>(FindLastChar(static_cast<const char16_t*>(text), ch, length));
}

}  // namespace marrowby
