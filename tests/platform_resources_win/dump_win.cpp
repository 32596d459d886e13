// Writes one of the executable's own resources to stdout, found through
// platform/resources on Windows: dump TYPE ID (each a number or a name).
// Exit 1 when it is not found. The check script compares the bytes with
// the file the resource list names. A string (type 6) and an icon (type
// 14) are read in the form the system makes of them (system_form_win.h).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/resources/resources.h"
#include "system_form_win.h"

namespace {

using namespace marrowby::platform;

std::u16string Text(const wchar_t* arg) { return reinterpret_cast<const char16_t*>(arg); }

// A number names an integer resource, anything else a string one.
LPCWSTR NameOf(const std::u16string& text) {
  if (!text.empty() && text.find_first_not_of(u"0123456789") == std::u16string::npos) {
    return MAKEINTRESOURCEW(std::stoi(std::string(text.begin(), text.end())));
  }
  return text.c_str();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::u16string type = Text(argv[1]);
  const std::u16string id = Text(argv[2]);
  _setmode(_fileno(stdout), _O_BINARY);
  if ((type == u"6" || type == u"14") && !id.empty() &&
      id.find_first_not_of(u"0123456789") == std::u16string::npos) {
    const int n = std::stoi(std::string(id.begin(), id.end()));
    const std::string bytes = type == u"6" ? SystemString(n) : SystemIconFile(n);
    if (bytes.empty()) return 1;
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
  }
  const HRSRC found = FindResourceW(nullptr, NameOf(id), NameOf(type));
  if (found == nullptr) return 1;
  const DWORD size = SizeofResource(nullptr, found);
  const void* bytes = LockResource(LoadResource(nullptr, found));
  if (bytes == nullptr) return 1;
  return std::fwrite(bytes, 1, size, stdout) == size && std::fflush(stdout) == 0 ? 0 : 1;
}
