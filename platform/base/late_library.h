#pragma once
// LateLibrary<Functions>: the functions a subsystem needs from a shared
// library that is loaded by the first call that needs them, not at start-up.
// The library is opened and its functions bound once, by whichever thread
// comes first; a failure is final for the process, and Error() says why.
//
// Functions holds one pointer per function and lists them with their
// symbols once, for the one binder here:
//
//   struct FooFunctions {
//     decltype(&foo_open) open = nullptr;
//     template <class Bind> bool BindAll(Bind&& bind) {
//       return bind(open, "foo_open");
//     }
//   };
//
// and each library gives its users the same two calls: `Foo()` (the
// functions, or null) and `FooLoadError()` (why not).
//
// The owner keeps a LateLibrary for the whole process and never destroys it
// (`static auto* lib = new LateLibrary<...>(...)`): what a library hands out
// (handles, connections) may be released by destructors that run at exit,
// after the statics that would otherwise close it.
#include <atomic>
#include <mutex>
#include <string>

#include "platform/base/shared_library.h"

namespace marrowby::platform {

template <class Functions>
class LateLibrary {
 public:
  explicit LateLibrary(const char* soname) : soname_(soname) {}
  LateLibrary(const LateLibrary&) = delete;
  LateLibrary& operator=(const LateLibrary&) = delete;

  // The functions, loading the library on the first call; null when it
  // cannot be loaded or lacks one of them.
  const Functions* Get() {
    std::call_once(once_, [this] {
      library_ = SharedLibrary::Open(soname_);
      complete_ = library_.IsLoaded() &&
                  functions_.BindAll([this](auto& function, const char* name) {
                    return library_.Bind(function, name);
                  });
      tried_.store(true, std::memory_order_release);
    });
    return complete_ ? &functions_ : nullptr;
  }

  // Why Get() gave null (naming the library); empty when it did not or has
  // not been called, so asking never loads anything.
  std::string Error() const {
    if (!tried_.load(std::memory_order_acquire) || complete_) return {};
    return library_.Error();
  }

 private:
  const char* soname_;
  std::once_flag once_;
  std::atomic<bool> tried_{false};
  SharedLibrary library_;
  Functions functions_{};
  bool complete_ = false;
};

}  // namespace marrowby::platform
