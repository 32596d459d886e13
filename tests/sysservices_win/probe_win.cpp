// A small Windows program that drives the system services one call at a
// time, so that a script on the Linux side can read the results back with
// the system's own readers: `wine reg query` for the registry, lnkinfo for
// shell links, a local HTTP server for WinINet. Prints what it got as
// UTF-8 on stdout; exit 0 when the call succeeded, 1 when it failed, 2 for
// a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/utf.h"
#include "sysservices/file_operations.h"
#include "sysservices/internet.h"
#include "sysservices/module_path.h"
#include "sysservices/process_locale.h"
#include "sysservices/product_registry.h"
#include "sysservices/registry.h"
#include "sysservices/registry_store.h"
#include "sysservices/shell_link.h"
#include "sysservices/shell_places.h"
#include "sysservices/special_folder.h"

namespace {

using marrowby::platform::Utf16ToUtf8;
using marrowby::platform::Utf8ToUtf16;

// Writes the bytes as given and then a newline, so the script reads one value per line.
void Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// Maps success to exit 0 and failure to 1, and on failure prints the registry store's error text
// to stderr when there is one; commands outside the registry use ok ? 0 : 1 directly.
int Result(bool ok) {
  if (!ok) {
    const std::string why = marrowby::RegistryStoreError();
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
  }
  return ok ? 0 : 1;
}

int Run(const std::vector<std::u16string>& a) {
  using namespace marrowby;
  const std::u16string none;
  // Returns an empty string past the end, so a command can be named and read safely before its
  // count is checked.
  auto arg = [&](std::size_t i) -> const std::u16string& { return i < a.size() ? a[i] : none; };
  const std::string command = Utf16ToUtf8(arg(0));
  // Each command matches only with its exact argument count, the command included; anything else
  // falls through to the usage message and exit 2.
  if (command == "product-write" && a.size() == 5) {  // company app name text
    return Result(WriteProductValue(arg(1).c_str(), arg(2).c_str(), arg(3).c_str(), arg(4).c_str()));
  }
  if (command == "product-read" && a.size() == 4) {
    // Capacity 260 is passed for 261 characters, so the last one stays zero for Print.
    char16_t buffer[261] = {};
    const bool ok = ReadProductValue(arg(1).c_str(), arg(2).c_str(), arg(3).c_str(), buffer, 260);
    if (ok) Print(Utf16ToUtf8(buffer));
    return Result(ok);
  }
  if (command == "product-delete" && a.size() == 3) {
    return Result(DeleteProductKey(arg(1).c_str(), arg(2).c_str()));
  }
  if (command == "uninstall-write" && a.size() == 5) {
    return Result(WriteUninstallValue(arg(1).c_str(), arg(2).c_str(), arg(3).c_str(), arg(4).c_str()));
  }
  if (command == "uninstall-delete" && a.size() == 3) {
    return Result(DeleteUninstallKey(arg(1).c_str(), arg(2).c_str()));
  }
  if (command == "autorun-write" && a.size() == 3) {  // name path, in a 260-character buffer
    char16_t buffer[260] = {};
    // Copies at most 259 characters, so the 260-character buffer always ends in zero.
    arg(2).copy(buffer, 259);
    return Result(WriteAutorunValue(arg(1).c_str(), buffer, 260));
  }
  if (command == "autorun-read" && a.size() == 2) {
    char16_t buffer[261] = {};
    const bool ok = ReadAutorunValue(arg(1).c_str(), buffer, 260);
    if (ok) Print(Utf16ToUtf8(buffer));
    return Result(ok);
  }
  if (command == "autorun-delete" && a.size() == 2) return Result(DeleteAutorunValue(arg(1).c_str()));
  if (command == "value-write" && a.size() == 4) {  // key name text
    return Result(RegWriteText(arg(1).c_str(), arg(2).c_str(), arg(3).c_str()));
  }
  if (command == "value-delete" && a.size() == 3) {
    return Result(RegRemoveValue(arg(1).c_str(), arg(2).c_str()));
  }
  if (command == "key-delete" && a.size() == 2) return Result(RegRemoveKey(arg(1).c_str()));
  if (command == "check-write" && a.size() == 1) {
    std::string why;
    // Only StoreState::Usable counts as success; otherwise why holds the reason.
    const bool ok = CheckRegistryStore(true, why) == StoreState::Usable;
    if (!ok) std::fprintf(stderr, "%s\n", why.c_str());
    return ok ? 0 : 1;
  }
  if (command == "link" && a.size() == 4) {  // target link-path hotkey-key
    // wcstoul with base 0 reads "0x41" as hex, a leading 0 as octal and anything else as decimal;
    // the cast keeps the low byte.
    return Result(CreateShellLink(arg(1).c_str(), arg(2).c_str(),
                                  std::uint8_t(std::wcstoul(reinterpret_cast<const wchar_t*>(arg(3).c_str()), nullptr, 0))));
  }
  if (command == "folder" && a.size() == 2) {  // CSIDL number
    char16_t buffer[261] = {};
    const bool ok = GetSpecialFolder(buffer, int(std::wcstol(reinterpret_cast<const wchar_t*>(arg(1).c_str()), nullptr, 0)));
    if (ok) Print(Utf16ToUtf8(buffer));
    return ok ? 0 : 1;
  }
  if (command == "place" && a.size() == 3) {  // name target: every launcher of an installation
    char16_t folder[kShellPathCapacity] = {};
    // The argument order is swapped: the link functions take the target, arg(2), first. The chain
    // stops at the first failing step; CreateProgramsFolder fills folder, which CreateLinkInFolder
    // then uses, and folder is printed only if all four succeed.
    const bool ok = CreateDesktopLink(arg(2).c_str(), arg(1).c_str(), 0) &&
                    CreateStartMenuLink(arg(2).c_str(), arg(1).c_str(), 0) &&
                    CreateProgramsFolder(arg(1).c_str(), folder) &&
                    CreateLinkInFolder(arg(2).c_str(), folder, arg(1).c_str(), 0);
    if (ok) Print(Utf16ToUtf8(folder));
    return ok ? 0 : 1;
  }
  if (command == "unplace" && a.size() == 2) {
    // Also stops at the first deletion that fails.
    return DeleteDesktopLink(arg(1).c_str()) && DeleteStartMenuLink(arg(1).c_str()) &&
                   DeleteProgramsFolder(arg(1).c_str())
               ? 0
               : 1;
  }
  if (command == "chain" && a.size() == 2) return CreateDirectoryChain(arg(1).c_str(), u'\\') ? 0 : 1;
  if (command == "tree-delete" && a.size() == 2) return DeleteDirectoryTree(arg(1).c_str()) ? 0 : 1;
  if (command == "fetch" && a.size() == 2) {  // prints the length, then the body
    CInternet internet;
    // On success this prints the byte count on its own line, then exactly that many bytes of the
    // body with no newline, so the script can split at the first newline.
    if (!internet.FetchUrl(arg(1).c_str())) {
      Print("failed: " + internet.LastFailureText());
      return 1;
    }
    Print(std::to_string(internet.received));
    std::fwrite(internet.buffer, 1, internet.received, stdout);
    return 0;
  }
  if (command == "module-dir" && a.size() == 1) {
    char16_t buffer[260] = {};
    const bool ok = GetModuleDirectory(buffer);
    if (ok) Print(Utf16ToUtf8(buffer));
    return ok ? 0 : 1;
  }
  if (command == "locale" && a.size() == 1) {
    const XLocale locale;
    Print(locale.currentLocale);
    return 0;
  }
  std::fprintf(stderr, "usage: probe COMMAND ARGUMENTS (see probe_win.cpp)\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> args;
  // Skips the program name; on Windows wchar_t is 16-bit UTF-16, which is why the cast to char16_t
  // holds.
  for (int i = 1; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  const int status = Run(args);
  // A failed flush of stdout turns even a successful command into exit 1, since the script would
  // otherwise read truncated output.
  return std::fflush(stdout) == 0 ? status : 1;
}
