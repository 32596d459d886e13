// On Windows the registry is the system's own: no store file to point
// elsewhere, and the reasons for refusals come from the system.
#include "sysservices/registry_store.h"

#include <windows.h>

#include <mutex>

#include "platform/base/win32_error.h"

namespace marrowby {
namespace {

constexpr char kRoot[] = "HKEY_LOCAL_MACHINE";

std::mutex& ErrorMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& LastError() {
  static std::string text;
  return text;
}

std::string Describe(const char* doing, const std::string& subKey, unsigned long status) {
  std::string why = std::string(kRoot) + "\\" + subKey + ": cannot " + doing + ": " +
                    platform::Win32Message(status) + " (error " + std::to_string(status) + ")";
  if (status == ERROR_ACCESS_DENIED) {
    why += "; changing keys under HKEY_LOCAL_MACHINE needs an elevated process"
           " (run as administrator)";
  }
  return why;
}

}  // namespace

namespace registry_detail {

void NoteRegistryFailure(const char* doing, const std::string& subKey, unsigned long status) {
  const std::lock_guard<std::mutex> lock(ErrorMutex());
  LastError() = Describe(doing, subKey, status);
}

}  // namespace registry_detail

bool RegistryStoreIsFile() { return false; }

void SetRegistryStorePath(std::string_view) {}

std::string RegistryStorePath() { return kRoot; }

std::string RegistryStoreError() {
  const std::lock_guard<std::mutex> lock(ErrorMutex());
  return LastError();
}

void ClearRegistryStoreError() {
  const std::lock_guard<std::mutex> lock(ErrorMutex());
  LastError().clear();
}

// Reading HKEY_LOCAL_MACHINE is open to everyone. Writing is tried where
// the client writes, under SOFTWARE, with the rights the primitives ask for,
// so a process without elevation learns it before its first step.
StoreState CheckRegistryStore(bool forWriting, std::string& why) {
  if (!forWriting) return StoreState::Usable;
  HKEY key = nullptr;
  const LSTATUS opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS, &key);
  if (opened == ERROR_SUCCESS) {
    RegCloseKey(key);
    return StoreState::Usable;
  }
  registry_detail::NoteRegistryFailure("write", "SOFTWARE", static_cast<unsigned long>(opened));
  why = RegistryStoreError();
  return StoreState::Failed;
}

}  // namespace marrowby
