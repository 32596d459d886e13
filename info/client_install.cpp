// The client record acting on the machine: the update check, starting the
// updater and the main program, and the installation's registry values,
// uninstall entry, links and autostart entry.
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "info/attribute_text.h"
#include "info/client_info.h"
#include "info/install_record.h"
#include "sysservices/file_operations.h"
#include "sysservices/launch.h"
#include "sysservices/module_path.h"
#include "sysservices/private_copy.h"
#include "sysservices/product_registry.h"
#include "sysservices/shell_places.h"

namespace marrowby {
namespace {

constexpr std::size_t kUrlBufferSize = 1024;
constexpr char16_t kUpdaterCopySuffix[] = u"_update_.exe";

// Copies parts into a zero-filled path buffer of kClientPathCapacity
// characters; false (buffer left empty) when they do not fit.
bool JoinPath(char16_t* out, std::initializer_list<std::u16string_view> parts) {
  std::fill(out, out + kClientPathCapacity, u'\0');
  std::size_t used = 0;
  for (std::u16string_view part : parts) {
    if (part.size() > std::size_t(kClientPathCapacity - 1) - used) {
      out[0] = 0;
      return false;
    }
    part.copy(out + used, part.size());
    used += part.size();
  }
  return true;
}

}  // namespace

bool CClientInfo::GetMainPath(char16_t* buffer) {
  if (buffer == nullptr) return false;
  const auto& file = mainRelativePath.IsEmpty() ? mainFileName.Get() : mainRelativePath.Get();
  return JoinPath(buffer, {installDirectory.Get(), file});
}

bool CClientInfo::FetchUpdateInfo(IUpdateInfo* manifest) {
  if (manifest == nullptr) return false;
  char16_t url[kUrlBufferSize];
  // A config too long for the buffer counts as one that cannot be fetched:
  // a cut URL is never requested.
  if (AppendCacheBuster(config.Get(), url, kUrlBufferSize) && manifest->FetchManifest(url)) {
    return true;
  }
  if (!HasStyle(kClientStyleTryConfig2)) return false;
  return AppendCacheBuster(config2.Get(), url, kUrlBufferSize) && manifest->FetchManifest(url);
}

bool CClientInfo::HasUpdate() {
  std::unique_ptr<CUpdateInfo> manifest(new (std::nothrow) CUpdateInfo);
  if (!manifest || !FetchUpdateInfo(manifest.get())) return false;
  const std::u16string_view fetched = manifest->GetMd5();
  if (fetched.size() != 32) return false;
  char16_t stored[34] = {};  // capacity 33, and one more so it always ends
  if (!ReadProductValue(company.Get(), app.Get(), u"md5", stored, 33)) return true;
  return std::u16string_view(stored).substr(0, 32) != fetched;
}

bool CClientInfo::RunUpdater() {
  char16_t directory[kClientPathCapacity] = {};
  char16_t source[kClientPathCapacity];
  if (!GetModuleDirectory(directory) ||
      !JoinPath(source, {directory, updaterFileName.Get()}) || !PathExists(source)) {
    return false;
  }
  if (!IsSingleLevelName(app.Get())) return false;  // the copy's name must stay one level
  const std::u16string fileName = u"_" + std::u16string(app.Get()) + kUpdaterCopySuffix;
  char16_t target[kClientPathCapacity];
  if (!CopyToPrivateFolder(source, fileName, target, kClientPathCapacity)) return false;
  return LaunchProgram(target, u"silent", true, nullptr);
}

bool CClientInfo::RunMain() {
  char16_t path[kClientPathCapacity];
  if (!GetMainPath(path) || !PathExists(path)) return false;
  // The launcher must start the file just checked, never one of the same
  // name that it finds on a search path.
  char16_t exact[kClientPathCapacity];
  return PathForLaunch(path, exact, kClientPathCapacity) &&
         LaunchProgram(exact, nullptr, true, nullptr);
}

bool CClientInfo::RegisterInstall(IUpdateInfo* manifest) {
  if (manifest == nullptr) return false;
  const char16_t* c = company.Get();
  const char16_t* a = app.Get();
  const InstallRecord record = DescribeInstall(*this, *manifest);
  for (const auto& [valueName, text] : record.productValues) {
    WriteProductValue(c, a, valueName.c_str(), text.c_str());
  }
  for (const auto& [valueName, text] : record.uninstallValues) {
    WriteUninstallValue(c, a, valueName.c_str(), text.c_str());
  }

  const char16_t* mainPath = record.mainPath.c_str();
  const char16_t* linkName = record.linkName.c_str();
  if (record.hasMain) {
    CreateDesktopLink(mainPath, linkName, 0);
    CreateStartMenuLink(mainPath, linkName, 0);
    CreateQuickLaunchLink(mainPath, linkName, 0);
  }
  char16_t folder[kShellPathCapacity] = {};
  if (CreateProgramsFolder(linkName, folder)) {
    if (record.hasMain) CreateLinkInFolder(mainPath, folder, linkName, 0);
    CreateLinkInFolder(record.uninstaller.c_str(), folder, record.uninstallLinkName.c_str(), 0);
  }
  return true;
}

bool CClientInfo::UnregisterInstall() {
  DeleteProductKey(company.Get(), app.Get());
  DeleteUninstallKey(company.Get(), app.Get());
  DeleteDesktopLink(name.Get());
  DeleteStartMenuLink(name.Get());
  DeleteQuickLaunchLink(name.Get());
  DeleteProgramsFolder(name.Get());
  SetAutorun(false);
  return true;
}

// The Run value is the record; what starts the program at log-in here is
// the autostart entry, so autorun is on only with both.
bool CClientInfo::IsAutorunEnabled() {
  char16_t value[kClientPathCapacity + 1] = {};
  return ReadAutorunValue(name.Get(), value, kClientPathCapacity) && HasAutostartEntry(app.Get());
}

bool CClientInfo::SetAutorun(bool on) {
  if (!on) {
    const bool valueGone = DeleteAutorunValue(name.Get());
    return DeleteAutostartEntry(app.Get()) && valueGone;
  }
  char16_t mainPath[kClientPathCapacity + 1] = {};
  if (!ReadProductValue(company.Get(), app.Get(), u"main", mainPath, kClientPathCapacity)) {
    return false;
  }
  // The whole buffer: the path followed by NUL padding to 260 characters.
  return WriteAutorunValue(name.Get(), mainPath, kClientPathCapacity) &&
         CreateAutostartEntry(mainPath, app.Get(), name.Get());
}

}  // namespace marrowby
