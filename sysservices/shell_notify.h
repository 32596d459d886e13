#pragma once
// SHChangeNotify. On Windows the shell is told; Linux desktops watch their
// folders themselves, so there nothing is sent anywhere. On both systems
// each call is recorded, so that callers (and tests) can see which changes
// were announced for which paths.
#include <cstdint>
#include <string>
#include <vector>

namespace marrowby::platform {

inline constexpr std::int32_t SHCNE_CREATE = 0x2;
inline constexpr std::int32_t SHCNE_DELETE = 0x4;
inline constexpr std::int32_t SHCNE_MKDIR = 0x8;
inline constexpr std::int32_t SHCNE_RMDIR = 0x10;
inline constexpr std::uint32_t SHCNF_PATHW = 0x5;
inline constexpr std::uint32_t SHCNF_FLUSH = 0x1000;

struct ShellChangeEvent {
  std::int32_t eventId = 0;
  std::uint32_t flags = 0;
  std::u16string path;  // the first item, read as a UTF-16 path (SHCNF_PATHW)
};

// item1 is read as a NUL-terminated UTF-16 path when flags name SHCNF_PATHW;
// item2 is ignored (the callers pass none).
void SHChangeNotify(std::int32_t eventId, std::uint32_t flags, const void* item1,
                    const void* item2);

// Records one call, as SHChangeNotify does before anything else.
void RecordShellChange(std::int32_t eventId, std::uint32_t flags, const void* item1);

// The recorded calls, oldest first. Only the latest kMaxShellChangeEvents
// are kept, so a long-running process does not grow without bound.
inline constexpr std::size_t kMaxShellChangeEvents = 1024;
std::vector<ShellChangeEvent> ShellChangeEvents();
void ClearShellChangeEvents();

}  // namespace marrowby::platform
