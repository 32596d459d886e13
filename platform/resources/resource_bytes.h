#pragma once
// GetResourceBytes: the size of a resource (null buffer) or a copy of its
// first bytes. Loaders first ask the size, then copy into an XData buffer of
// size + 1 capacity, so the bytes end up followed by two zero bytes.
#include <cstdint>

#include "platform/resources/resources.h"

namespace marrowby {

// 0 when the module or type is null or the resource is missing. Only the low
// 16 bits of id count. With a buffer: copies min(size, bufferSize) bytes and
// returns that count.
std::uint32_t GetResourceBytes(void* buffer, std::uint32_t bufferSize,
                               platform::HMODULE module, const char16_t* type, int id);

}  // namespace marrowby
