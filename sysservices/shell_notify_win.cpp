#include "sysservices/shell_notify.h"

// After our header: the shell's header defines SHCNE_* as macros.
#include <windows.h>
#include <shlobj.h>

namespace marrowby::platform {

void SHChangeNotify(std::int32_t eventId, std::uint32_t flags, const void* item1,
                    const void* item2) {
  RecordShellChange(eventId, flags, item1);
  ::SHChangeNotify(LONG(eventId), UINT(flags), item1, item2);
}

}  // namespace marrowby::platform
