#pragma once
// Internal to platform/resources: lets the handle count see pending updates.
#include <cstddef>

namespace marrowby::platform {

std::size_t PendingResourceUpdateCount();

}  // namespace marrowby::platform
