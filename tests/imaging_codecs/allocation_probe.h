#pragma once

// Watches what the process asks of the C allocator, to show that a decoder
// refuses a hostile file without first asking for the memory it claims.

#include <cstddef>

#include "fixtures.h"

namespace marrowby::test {

class AllocationProbe {
 public:
  // Starts watching; the largest request seen so far is forgotten.
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // The largest single malloc, calloc or realloc request since construction.
  std::size_t LargestRequest() const;

  // False in sanitizer builds, whose own allocator must not be replaced.
  static bool Available();
};

// Expects `decode` to refuse `stream`, leaving its outputs alone, without a
// single request of 1 MiB or more (where the probe is available).
void ExpectRefusedWithoutTheMemory(DecodeFunction decode, const Bytes& stream);

}  // namespace marrowby::test
