// The shell's own link object, through COM: IShellLinkW for the target and
// hot key, IPersistFile to save. COM is initialised here for the length of
// the call when the thread has not done it (the framework's callers are
// command-line programs that never do).
#include "sysservices/shell_link.h"

#include "sysservices/shell_notify.h"

// After our headers: the shell's header defines SHCNE_* as macros.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace marrowby {
namespace {

// One COM initialisation of this thread, undone when it was ours.
class ComApartment {
 public:
  ComApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE: already initialised here, and still counted, so undone too.
    // RPC_E_CHANGED_MODE: the thread chose another model; COM is usable.
    usable_ = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
    mustUninitialise_ = SUCCEEDED(hr);
  }
  ~ComApartment() {
    if (mustUninitialise_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool Usable() const { return usable_; }

 private:
  bool usable_ = false;
  bool mustUninitialise_ = false;
};

// Owns one reference of a COM interface.
template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  Interface* operator->() const { return p_; }
  Interface* Get() const { return p_; }
  void** Out() { return reinterpret_cast<void**>(&p_); }

 private:
  Interface* p_ = nullptr;
};

bool SaveLink(const char16_t* targetPath, const char16_t* linkPath, std::uint8_t hotkeyKey) {
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.Out()))) {
    return false;
  }
  link->SetPath(reinterpret_cast<const wchar_t*>(targetPath));
  if (hotkeyKey != 0) link->SetHotkey(WORD(hotkeyKey | 0x0300));
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.Out()))) return false;
  return file->Save(reinterpret_cast<const wchar_t*>(linkPath), TRUE) == S_OK;
}

}  // namespace

bool CreateShellLink(const char16_t* targetPath, const char16_t* linkPath,
                     std::uint8_t hotkeyKey) {
  if (targetPath == nullptr || linkPath == nullptr) return false;
  bool saved = false;
  {
    const ComApartment com;
    saved = com.Usable() && SaveLink(targetPath, linkPath, hotkeyKey);
  }
  // Announced whatever the save gave, as the shell layer always has.
  platform::SHChangeNotify(0x2 /* SHCNE_CREATE */, 0x1005 /* SHCNF_PATHW | SHCNF_FLUSH */,
                           linkPath, nullptr);
  return saved;
}

}  // namespace marrowby
