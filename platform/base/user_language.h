#pragma once
// The language the user reads the programs' messages in.
#include <optional>
#include <string>

namespace marrowby::platform {

// The messages locale as POSIX orders the variables: LC_ALL, else
// LC_MESSAGES, else LANG, the first that is set and not empty.
std::optional<std::string> MessagesLocaleVariable();

// Whether that locale is Chinese ("zh", "zh_CN.UTF-8", "zh_TW"...). On
// Windows, where those variables are rarely set, the user's interface
// language decides when none is.
bool UserReadsChinese();

}  // namespace marrowby::platform
