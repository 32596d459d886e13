#pragma once
// Writing every byte to a descriptor, however the kernel splits the work.
#include <cstddef>
#include <span>

namespace marrowby::platform {

// Bytes that go out in order with others, without first being copied into
// one block (a card is its template's slices and its re-made pieces).
struct FilePiece {
  const void* data;
  std::size_t size;
};

// Writes the pieces one after the other, and goes on after a short write or
// EINTR until every byte is written. False with errno on a failure; a write
// that takes nothing is EIO. Bytes written before a failure stay written.
// POSIX: writev, as many pieces at a time as the kernel takes (IOV_MAX).
// Windows: WriteFile on the descriptor's handle, so the C runtime's text
// mode never turns "\n" into "\r\n" in a picture.
bool WriteAll(int fd, std::span<const FilePiece> pieces);
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace marrowby::platform
