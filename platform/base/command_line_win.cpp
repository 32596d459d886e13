/*
 * Rebuilds the arguments from the wide command line, each converted to UTF-8; argv is used only
 * when that split fails.
 */
#include "platform/base/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/base/wide_path.h"

namespace marrowby::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    // Out of memory: the narrow arguments are better than none.
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
  }
  // count, not argc, bounds this loop; the wide array is freed once every argument is converted.
  for (int i = 0; i < count; ++i) arguments.push_back(NarrowFromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace marrowby::platform
