/*
 * Checks that LateLibrary defers loading and binding until the first Get, binds exactly once when
 * four threads call Get at the same time, and keeps a failed load as its final answer. Error stays
 * empty until something fails.
 */
#include "platform/base/late_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace marrowby::platform {
namespace {

struct ZlibFunctions {
  const char* (*version)() = nullptr;
};

// Counts BindZlib calls across the asking threads, so it is atomic; each test sets it to zero
// first.
std::atomic<int> binds{0};

bool BindZlib(SharedLibrary& library, ZlibFunctions& functions) {
  ++binds;
  return library.Bind(functions.version, "zlibVersion");
}

TEST(LateLibrary, LoadsOnceWhoeverAsksFirst) {
  binds = 0;
  LateLibrary<ZlibFunctions> zlib("libz.so.1", BindZlib);
  EXPECT_TRUE(zlib.Error().empty());
  std::vector<std::thread> askers;
  std::atomic<int> answered{0};
  for (int k = 0; k < 4; ++k) {
    askers.emplace_back([&] {
      const ZlibFunctions* f = zlib.Get();
      if (f != nullptr && std::string(f->version()) == ZLIB_VERSION) ++answered;
    });
  }
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(answered, 4);
  EXPECT_EQ(binds, 1);
  EXPECT_TRUE(zlib.Error().empty());
}

TEST(LateLibrary, AFailureIsFinalAndNamesTheLibrary) {
  binds = 0;
  LateLibrary<ZlibFunctions> missing("libmarrowby-no-such-library.so.9", BindZlib);
  EXPECT_EQ(missing.Get(), nullptr);
  EXPECT_EQ(missing.Get(), nullptr);
  // The bind function still runs once for a library that did not load (its Bind just fails), and
  // the second Get does not try again.
  EXPECT_EQ(binds, 1);
  EXPECT_NE(missing.Error().find("libmarrowby-no-such-library.so.9"), std::string::npos)
      << missing.Error();
}

}  // namespace
}  // namespace marrowby::platform
