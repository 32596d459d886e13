// Record byte forms from outside (files, resources, downloads): both record
// kinds parse the same block, then write themselves into a buffer of a size
// taken from the input, so reads past the block and writes past the
// capacity both trip ASan.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "info/client_info.h"
#include "info/user_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowby;
  CUserInfo user;
  CClientInfo client;
  user.ParseBytes(data, size);
  client.ParseBytes(data, size);

  const std::uint32_t capacity = size > 0 ? data[size - 1] * 61u % 20000u : 0u;
  std::vector<std::uint8_t> buffer(capacity);
  for (bool scramble : {false, true}) {
    const std::uint32_t n = client.SerializeBytes(buffer.data(), capacity, scramble);
    if (n > capacity) __builtin_trap();
    CClientInfo back;
    // What we write we must read back (an empty scrambled body is refused).
    const bool empty = n == 0 || (scramble && n == 10);
    if (!empty && !back.ParseBytes(buffer.data(), n)) __builtin_trap();
    user.SerializeBytes(buffer.data(), capacity, scramble);
  }
  return 0;
}
