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

std::atomic<int> binds{0};
std::thread::id bindingThread;

bool BindZlib(SharedLibrary& library, ZlibFunctions& functions) {
  ++binds;
  bindingThread = std::this_thread::get_id();
  return library.Bind(functions.version, "zlibVersion");
}

TEST(LateLibrary, LoadsOnceWhoeverAsksFirst) {
  struct Case {
    const char* what;
    bool background;
  };
  for (const Case c : {Case{"on first use", false}, Case{"in the background", true}}) {
    SCOPED_TRACE(c.what);
    binds = 0;
    LateLibrary<ZlibFunctions> zlib("libz.so.1", BindZlib);
    EXPECT_TRUE(zlib.Error().empty());
    if (c.background) zlib.LoadInBackground();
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
    if (c.background) {
      for (const std::thread& t : askers) EXPECT_NE(bindingThread, t.get_id());
      EXPECT_NE(bindingThread, std::this_thread::get_id());
    }
    zlib.LoadInBackground();  // loaded already: nothing more happens
    EXPECT_NE(zlib.Get(), nullptr);
    EXPECT_EQ(binds, 1);
  }
}

TEST(LateLibrary, AFailureInTheBackgroundIsGetsAnswer) {
  LateLibrary<ZlibFunctions> missing("libmarrowby-no-such-library.so.9", BindZlib);
  missing.LoadInBackground();
  EXPECT_EQ(missing.Get(), nullptr);
  EXPECT_NE(missing.Error().find("libmarrowby-no-such-library.so.9"), std::string::npos)
      << missing.Error();
}

}  // namespace
}  // namespace marrowby::platform
