/*
 * Replaces malloc, calloc, realloc and free with wrappers that hand each call on to glibc's
 * __libc_ functions, and that record the largest single request while an AllocationProbe is alive.
 * Two process-wide atomics carry the state: the constructor clears the running maximum and then
 * turns watching on, and the destructor turns it off. Where a sanitizer is active or the library
 * is not glibc, nothing is replaced: Available() is false and LargestRequest() stays 0.
 * ExpectRefusedWithoutTheMemory joins this to RunDecoder to check that a refused stream never
 * asked for 1 MiB or more.
 */
#include "allocation_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

// Only glibc's allocator has the __libc_ names to hand requests on to.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    defined(__SANITIZE_MEMORY__) || !defined(__GLIBC__)
#define MARROWBY_PROBE_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
// Compilers that report sanitizers only through __has_feature are caught here.
#define MARROWBY_PROBE_ALLOCATOR 0
#endif
#endif
#ifndef MARROWBY_PROBE_ALLOCATOR
// Reached only when neither branch above chose 0.
#define MARROWBY_PROBE_ALLOCATOR 1
#endif

namespace {

// Gates recording, so requests made while no probe is alive are ignored.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

// Keeps a lock-free running maximum: on failure compare_exchange_weak reloads seen, and the loop
// ends once largest holds bytes or more. With largest at 100, a request of 4096 stores 4096 and a
// later request of 50 changes nothing.
[[maybe_unused]] void Note(std::size_t bytes) {
  if (!watching.load(std::memory_order_relaxed)) {
    return;
  }
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (bytes > seen && !largest.compare_exchange_weak(seen, bytes)) {
  }
}

}  // namespace

#if MARROWBY_PROBE_ALLOCATOR
// glibc's allocator under its own names: the replacements below count, then
// hand every request on unchanged.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept {
  Note(size);
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  std::size_t bytes = 0;
  // An overflowing count times size is recorded as SIZE_MAX, so it exceeds any bound, while
  // __libc_calloc still gets the request unchanged.
  Note(__builtin_mul_overflow(count, size, &bytes) ? SIZE_MAX : bytes);
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  Note(size);
  return __libc_realloc(block, size);
}

// Releases are not counted.
void free(void* block) noexcept { __libc_free(block); }
}
#endif

namespace marrowby::test {

// The reset comes before watching starts, so an earlier probe's maximum never leaks into this one.
AllocationProbe::AllocationProbe() {
  largest = 0;
  watching = true;
}

AllocationProbe::~AllocationProbe() { watching = false; }

std::size_t AllocationProbe::LargestRequest() const { return largest; }

bool AllocationProbe::Available() { return MARROWBY_PROBE_ALLOCATOR != 0; }

// The probe is built before the decode, so every allocation the decoder makes is counted; the 1
// MiB bound is checked only where the probe works.
void ExpectRefusedWithoutTheMemory(DecodeFunction decode, const Bytes& stream) {
  AllocationProbe probe;
  Decoded decoded = RunDecoder(decode, stream);
  EXPECT_FALSE(decoded.ok);
  EXPECT_TRUE(decoded.outputsUntouched);
  if (AllocationProbe::Available()) {
    EXPECT_LT(probe.LargestRequest(), std::size_t{1} << 20);
  }
}

}  // namespace marrowby::test
