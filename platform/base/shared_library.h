#pragma once
// SharedLibrary: a shared library loaded while the program runs (dlopen;
// LoadLibraryExW on Windows) instead of by the dynamic loader at start-up,
// for code that only some runs need. Mapping a library and its dependencies costs page faults and
// relocations in every process that links it, used or not.
//
//   platform::SharedLibrary lib = platform::SharedLibrary::Open("libfoo.so.1");
//   int (*foo_init)(void) = nullptr;
//   if (!lib.Bind(foo_init, "foo_init")) return false;  // lib.Error() says why
//
// Owns the handle: the library is closed (dlclose, FreeLibrary) when its owner goes, so
// nothing taken from it (functions, objects it made, callbacks it keeps)
// may outlive the owner. Code that keeps a library for the whole process
// keeps its owner for the whole process too.
//
// Failures are values: Open gives an unloaded object and Bind gives false,
// and Error() holds a message naming the library and, for Bind, the symbol.
#include <string>
#include <type_traits>

namespace marrowby::platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads `soname` (a file name such as "libz.so.1" is searched for as the
  // dynamic loader searches; on Windows a bare "foo.dll" only in the
  // program's folder and System32; a path is taken as it stands) with the
  // libraries it needs, so a missing one fails here. Its symbols stay out
  // of the global scope, so nothing loaded afterwards binds to them by
  // accident. Calls between the libraries are bound when first made, as
  // for libraries linked at start-up: binding all of HarfBuzz's chain at
  // once cost a card about 0.8 ms for functions it never calls.
  static SharedLibrary Open(const char* soname);

  bool IsLoaded() const { return handle_ != nullptr; }

  // The address of `name`, or null when the library is not loaded or has
  // no such symbol.
  void* Symbol(const char* name);

  // Stores the function `name` into `function`. False, with `function`
  // null, when it cannot be found.
  template <class F>
    requires std::is_function_v<F>
  bool Bind(F*& function, const char* name) {
    function = reinterpret_cast<F*>(Symbol(name));
    return function != nullptr;
  }

  // Why the last Open, Symbol or Bind failed; empty after success.
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string name_;
  std::string error_;
};

}  // namespace marrowby::platform
