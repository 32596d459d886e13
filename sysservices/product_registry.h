#pragma once
// The client framework's registry entries: the product key, its entry in the
// list of installed programs, and the autostart key. Each operation builds
// its key path and calls one primitive of registry.h.
#include <cstdint>

namespace marrowby {

// Key paths longer than this many characters are refused (false).
inline constexpr int kMaxKeyPathLength = 259;

bool ReadProductValue(const char16_t* company, const char16_t* app, const char16_t* valueName,
                      char16_t* buffer, std::uint32_t capacity);
bool WriteProductValue(const char16_t* company, const char16_t* app, const char16_t* valueName,
                       const char16_t* text, int length = -1);
bool DeleteProductKey(const char16_t* company, const char16_t* app);

bool WriteUninstallValue(const char16_t* company, const char16_t* app,
                         const char16_t* valueName, const char16_t* text, int length = -1);
bool DeleteUninstallKey(const char16_t* company, const char16_t* app);

bool ReadAutorunValue(const char16_t* valueName, char16_t* buffer, std::uint32_t capacity);
bool WriteAutorunValue(const char16_t* valueName, const char16_t* text, int length = -1);
bool DeleteAutorunValue(const char16_t* valueName);

}  // namespace marrowby
