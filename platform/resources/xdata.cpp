/*
 * Implements a byte buffer that owns one heap block of capacity plus two zero bytes, and loads or
 * saves it whole through stdio streams. Resize and ReadStream get their blocks from AllocateBlock,
 * and their failure paths leave the buffer cleared. Clear frees the block and sets capacity, size
 * and data to zero. The file readers clear first, open a stream and hand it to ReadStream, which
 * closes it; WriteStream closes the stream it is given, while WriteFileW goes through the atomic
 * file writer instead.
 */
#include "platform/resources/xdata.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/base/atomic_file.h"
#include "platform/base/stdio_file.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

// The largest block whose size, two zero bytes included, still fits 32 bits:
// files and resources of the formats that use XData never come near it.
constexpr std::int64_t kMaxReadCount = 0xFFFFFFFDll;

// capacity + 2 bytes, the last two zero. Null when out of memory.
std::uint8_t* AllocateBlock(std::uint32_t capacity) {
  const std::size_t bytes = std::size_t(capacity) + 2;
  auto* block = new (std::nothrow) std::uint8_t[bytes];
  if (block != nullptr) {
    // Only the two tail bytes are zeroed; the capacity bytes before them stay uninitialised, so
    // size, not capacity, marks the valid content.
    block[capacity] = 0;
    block[capacity + std::size_t(1)] = 0;
  }
  return block;
}

// Closes the stream when ReadStream returns, on success and on each early return alike.
struct StreamCloser {
  std::FILE* stream;
  ~StreamCloser() {
    if (stream != nullptr) std::fclose(stream);
  }
};

std::FILE* OpenUtf16(const char16_t* path, const char* mode) {
  // A null path gives a null stream, which ReadFileW reports as a failed read.
  if (path == nullptr) return nullptr;
  return platform::OpenStdioFile(platform::Utf16ToUtf8(path), mode);
}

}  // namespace

// A zero max means no limit. Example: length 5000 with max 4096 gives 4096; with max 0 it gives
// 5000; length -1 (not known) gives -1; length 0x100000000 with max 0 exceeds kMaxReadCount and
// gives -1.
std::int64_t StreamReadCount(std::int64_t length, std::uint32_t max) {
  if (length < 0) return -1;
  const std::int64_t count = (max != 0 && length >= max) ? std::int64_t(max) : length;
  return count > kMaxReadCount ? -1 : count;
}

XData::~XData() { Clear(); }

// The source is left empty, so its own destructor's Clear frees nothing.
XData::XData(XData&& other) noexcept
    : capacity(std::exchange(other.capacity, 0)),
      size(std::exchange(other.size, 0)),
      data(std::exchange(other.data, nullptr)) {}

XData& XData::operator=(XData&& other) noexcept {
  // Without this guard a self-move would free the block in Clear and then take back a null
  // pointer.
  if (this != &other) {
    Clear();
    capacity = std::exchange(other.capacity, 0);
    size = std::exchange(other.size, 0);
    data = std::exchange(other.data, nullptr);
  }
  return *this;
}

void XData::Clear() {
  delete[] data;
  data = nullptr;
  capacity = 0;
  size = 0;
}

bool XData::Resize(std::uint32_t n, bool discard) {
  if (n == 0) {
    Clear();
    return true;
  }
  // Same capacity: the block is kept, and nothing is allocated or copied.
  if (n == capacity && data != nullptr) {
    if (discard) size = 0;
    return true;
  }
  std::uint8_t* block = AllocateBlock(n);
  if (block == nullptr) {
    Clear();
    return false;
  }
  // Example: size 10 resized to 4 keeps 4 bytes; resized to 20 keeps all 10; with discard both
  // keep 0.
  const std::uint32_t kept = (data == nullptr || discard) ? 0 : std::min(size, n);
  if (kept != 0) std::memcpy(block, data, kept);
  delete[] data;
  data = block;
  capacity = n;
  size = kept;
  return true;
}

bool XData::EnsureCapacity(std::uint32_t n, bool discard) {
  // Never shrinks: a smaller n leaves the block and size as they are.
  return capacity >= n ? true : Resize(n, discard);
}

std::uint32_t XData::SetSize(std::uint32_t n) {
  // Growing size exposes whatever bytes the block already holds past the old size.
  size = std::min(n, capacity);
  return size;
}

bool XData::ReadStream(std::FILE* stream, std::uint32_t max) {
  if (stream == nullptr) return false;
  StreamCloser closer{stream};
  // Cleared after the closer is set up, so the stream is closed even when the length check fails.
  Clear();
  const std::int64_t count = StreamReadCount(platform::StdioFileLength(stream), max);
  if (count < 0) return false;
  const auto n = static_cast<std::uint32_t>(count);
  std::uint8_t* block = AllocateBlock(n);
  if (block == nullptr) return false;
  // data is set before the read so that Clear frees the block on a short read; capacity and size
  // are set only once the read succeeded.
  data = block;
  // An empty stream skips fread and leaves a block of just the two zero bytes, with size 0.
  if (n != 0 && std::fread(data, 1, n, stream) != n) {
    Clear();
    return false;
  }
  capacity = n;
  size = n;
  return true;
}

bool XData::WriteStream(std::FILE* stream, std::uint32_t max) {
  if (stream == nullptr) return false;
  const std::uint32_t count = max != 0 ? std::min(max, size) : size;
  // A zero count skips fwrite, so a buffer with a null data pointer can still write nothing
  // successfully.
  const bool written = count == 0 || std::fwrite(data, 1, count, stream) == count;
  // Buffered bytes reach the file only at fclose; a failure there is a
  // failed write too.
  const bool closed = std::fclose(stream) == 0;
  return written && closed;
}

bool XData::ReadFileA(const char* path, std::uint32_t max) {
  Clear();
  if (path == nullptr) return false;
  std::FILE* stream = platform::OpenStdioFile(path, "rb");  // narrow paths are UTF-8
  // ReadStream runs only for an opened stream and closes it itself.
  return stream != nullptr && ReadStream(stream, max);
}

bool XData::ReadFileW(const char16_t* path, std::uint32_t max) {
  Clear();
  std::FILE* stream = OpenUtf16(path, "rb");
  return stream != nullptr && ReadStream(stream, max);
}

bool XData::WriteFileW(const char16_t* path, std::uint32_t max) {
  // A cleared buffer (data null) fails here rather than writing an empty file.
  if (data == nullptr || path == nullptr) return false;
  // Replaced whole through the one file writer, never truncated first.
  const std::uint32_t count = max != 0 ? std::min(max, size) : size;
  return platform::WriteFileAtomically(platform::Utf16ToUtf8(path).c_str(), data, count);
}

}  // namespace marrowby
