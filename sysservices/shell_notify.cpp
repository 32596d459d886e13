/*
 * Keeps a bounded, mutex-guarded log of shell change calls. RecordShellChange appends one event,
 * ShellChangeEvents copies the log out oldest first, and ClearShellChangeEvents empties it.
 */
#include "sysservices/shell_notify.h"

#include <deque>
#include <mutex>

namespace marrowby::platform {
namespace {

std::mutex g_mutex;
std::deque<ShellChangeEvent>& Events() {
  static auto* events = new std::deque<ShellChangeEvent>;  // outlives every static caller
  return *events;
}

}  // namespace

void RecordShellChange(std::int32_t eventId, std::uint32_t flags, const void* item1) {
  ShellChangeEvent event{eventId, flags, {}};
  // The low byte holds the item type, so 0x1005 (PATHW | FLUSH) masks to 5 and the path is copied;
  // any other type or a null item leaves the path empty.
  if ((flags & 0xFF) == SHCNF_PATHW && item1 != nullptr) {
    event.path = static_cast<const char16_t*>(item1);
  }
  std::lock_guard lock(g_mutex);
  auto& events = Events();
  events.push_back(std::move(event));
  // Once the cap is passed the oldest event is dropped, so the log holds at most
  // kMaxShellChangeEvents.
  if (events.size() > kMaxShellChangeEvents) events.pop_front();
}

std::vector<ShellChangeEvent> ShellChangeEvents() {
  std::lock_guard lock(g_mutex);
  return {Events().begin(), Events().end()};
}

void ClearShellChangeEvents() {
  std::lock_guard lock(g_mutex);
  Events().clear();
}

}  // namespace marrowby::platform
