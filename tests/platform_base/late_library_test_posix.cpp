// POSIX only: the library it loads is the system's zlib (on Windows zlib is linked
// static; SharedLibrary there is covered by windows_primitives_test_win.cpp).
#include "platform/base/late_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace marrowby::platform {
namespace {

std::atomic<int> binds{0};

struct ZlibFunctions {
  const char* (*version)() = nullptr;
  template <class Bind>
  bool BindAll(Bind&& bind) {
    ++binds;
    return bind(version, "zlibVersion");
  }
};

// zlib has no such function: the library loads, the binding fails.
struct NotZlibFunctions {
  int (*missing)() = nullptr;
  template <class Bind>
  bool BindAll(Bind&& bind) {
    return bind(missing, "marrowby_no_such_function");
  }
};

TEST(LateLibrary, LoadsOnceWhoeverAsksFirst) {
  binds = 0;
  LateLibrary<ZlibFunctions> zlib("libz.so.1");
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
  LateLibrary<ZlibFunctions> missing("libmarrowby-no-such-library.so.9");
  EXPECT_EQ(missing.Get(), nullptr);
  EXPECT_EQ(missing.Get(), nullptr);
  EXPECT_EQ(binds, 0) << "nothing to bind from a library that did not load";
  EXPECT_NE(missing.Error().find("libmarrowby-no-such-library.so.9"), std::string::npos)
      << missing.Error();

  LateLibrary<NotZlibFunctions> lacking("libz.so.1");
  EXPECT_EQ(lacking.Get(), nullptr);
  EXPECT_NE(lacking.Error().find("marrowby_no_such_function"), std::string::npos)
      << lacking.Error();
}

}  // namespace
}  // namespace marrowby::platform
