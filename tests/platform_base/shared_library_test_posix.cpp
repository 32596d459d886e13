/*
 * Checks SharedLibrary against the system zlib. Open loads by name and Bind fills a function
 * pointer from a named symbol. Failures come back as values, with Error naming the library or
 * symbol. Moving a handle passes ownership, so the library is unmapped only when its last owner is
 * destroyed.
 */
#include "platform/base/shared_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>

namespace marrowby::platform {
namespace {

// zlib: installed wherever the build is, and not linked into this test.
constexpr const char* kLibrary = "libz.so.1";

// RTLD_NOLOAD finds a library only if it is already mapped, without loading it. A found handle
// holds a reference, so it is closed again at once.
bool MappedInProcess(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

int NotFromTheLibrary() { return 1; }

TEST(SharedLibrary, BindsFunctionsThatWork) {
  SharedLibrary zlib = SharedLibrary::Open(kLibrary);
  ASSERT_TRUE(zlib.IsLoaded()) << zlib.Error();
  const char* (*version)() = nullptr;
  ASSERT_TRUE(zlib.Bind(version, "zlibVersion")) << zlib.Error();
  EXPECT_STREQ(version(), ZLIB_VERSION);
  EXPECT_TRUE(zlib.Error().empty());
}

TEST(SharedLibrary, FailuresAreValuesWithAMessage) {
  SharedLibrary missing = SharedLibrary::Open("libmarrowby-no-such-library.so.9");
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_NE(missing.Error().find("libmarrowby-no-such-library.so.9"), std::string::npos)
      << missing.Error();
  // The pointer starts non-null so the test can show that a failed Bind resets it.
  int (*function)() = &NotFromTheLibrary;
  EXPECT_FALSE(missing.Bind(function, "anything"));
  EXPECT_EQ(function, nullptr);
  EXPECT_NE(missing.Error().find("libmarrowby-no-such-library.so.9"), std::string::npos)
      << "the load failure stays the reason";

  SharedLibrary zlib = SharedLibrary::Open(kLibrary);
  ASSERT_TRUE(zlib.IsLoaded()) << zlib.Error();
  void (*absent)() = nullptr;
  EXPECT_FALSE(zlib.Bind(absent, "marrowby_no_such_symbol"));
  EXPECT_NE(zlib.Error().find("marrowby_no_such_symbol"), std::string::npos) << zlib.Error();

  EXPECT_FALSE(SharedLibrary::Open("").IsLoaded());
  EXPECT_FALSE(SharedLibrary::Open(nullptr).IsLoaded());
  // A default-constructed library holds nothing, so Symbol returns null.
  EXPECT_EQ(SharedLibrary().Symbol("zlibVersion"), nullptr);
}

TEST(SharedLibrary, TheLastOwnerClosesIt) {
  // If something else already maps libz, dropping this test's handles cannot unmap it, so the
  // final check could not be made.
  if (MappedInProcess(kLibrary)) GTEST_SKIP() << kLibrary << " is mapped by something else";
  {
    SharedLibrary first = SharedLibrary::Open(kLibrary);
    ASSERT_TRUE(first.IsLoaded()) << first.Error();
    SharedLibrary second = std::move(first);
    // The moved-from handle no longer owns the library.
    EXPECT_FALSE(first.IsLoaded());
    SharedLibrary third;
    third = std::move(second);
    EXPECT_NE(third.Symbol("zlibVersion"), nullptr);
    EXPECT_TRUE(MappedInProcess(kLibrary));
  }
  // Only third still owned the library, and its destruction at the end of the block unmapped it.
  EXPECT_FALSE(MappedInProcess(kLibrary));
}

}  // namespace
}  // namespace marrowby::platform
