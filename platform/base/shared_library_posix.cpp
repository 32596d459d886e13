/*
 * Wraps dlopen, dlsym and dlclose. The handle passes to a new owner on a move and is closed when
 * its owner is destroyed, and the reason for the last failure is kept in error_.
 */
#include "platform/base/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace marrowby::platform {
namespace {

// dlerror gives null when nothing has failed since it was last called, so the caller's message is
// used then.
std::string LastDlError(const std::string& fallback) {
  const char* message = dlerror();
  return message != nullptr ? std::string(message) : fallback;
}

}  // namespace

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      name_(std::move(other.name_)),
      error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    // The held library is closed before the other's handle is taken; the self check stops a
    // self-move from closing its own handle.
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    name_ = std::move(other.name_);
    error_ = std::move(other.error_);
  }
  return *this;
}

SharedLibrary SharedLibrary::Open(const char* soname) {
  SharedLibrary library;
  if (soname == nullptr || soname[0] == '\0') {
    library.error_ = "no library named";
    return library;
  }
  library.name_ = soname;
  dlerror();  // forget an earlier failure, so the message is this one's
  library.handle_ = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (library.handle_ == nullptr) {
    library.error_ = LastDlError(library.name_ + ": cannot be loaded");
  }
  return library;
}

void* SharedLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) {
    // An earlier Open reason is kept, not overwritten by this one.
    if (error_.empty()) error_ = "no library loaded";
    return nullptr;
  }
  if (name == nullptr) {
    error_ = name_ + ": no symbol named";
    return nullptr;
  }
  // Clears any stale error so the message read after a failed dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    // dlsym's own message, when it has one, names the library and the symbol.
    error_ = LastDlError(name_ + ": undefined symbol: " + name);
    return nullptr;
  }
  // A successful lookup clears the reason left by an earlier failure.
  error_.clear();
  return address;
}

}  // namespace marrowby::platform
