#include "sysservices/shell_notify.h"

namespace marrowby::platform {

// Linux desktops watch their folders themselves: the call is only recorded.
void SHChangeNotify(std::int32_t eventId, std::uint32_t flags, const void* item1, const void*) {
  RecordShellChange(eventId, flags, item1);
}

}  // namespace marrowby::platform
