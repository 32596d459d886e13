/*
 * Gathers, from a client record and an update manifest, every value an installation is registered
 * with: the product key's path, MD5 and version, plus the main program's path when GetMainPath
 * succeeds; the uninstall entry's display values; and the link names, the uninstall link being the
 * client's name after a fixed prefix.
 */
#include "info/install_record.h"

namespace marrowby {
namespace {

constexpr char16_t kUninstallPrefix[] = u"卸载";

}  // namespace

InstallRecord DescribeInstall(CClientInfo& client, IUpdateInfo& manifest) {
  InstallRecord record;
  const std::u16string dir = client.GetInstallDirectory();
  record.uninstaller = dir + client.GetUninstallerFileName();
  record.productValues = {{u"path", dir},
                          {u"md5", manifest.GetMd5()},
                          {u"version", manifest.GetVersion()}};
  record.uninstallValues = {{u"DisplayName", client.GetName()},
                            {u"DisplayVersion", manifest.GetVersion()},
                            {u"Publisher", client.GetPublisher()},
                            {u"DisplayIcon", dir + client.GetMainFileName()},
                            {u"UninstallString", record.uninstaller}};
  char16_t mainPath[kClientPathCapacity] = {};
  record.hasMain = client.GetMainPath(mainPath);
  if (record.hasMain) {
    record.mainPath = mainPath;
    record.productValues.emplace_back(u"main", mainPath);
  }
  record.linkName = client.GetName();
  record.uninstallLinkName = kUninstallPrefix + record.linkName;
  return record;
}

}  // namespace marrowby
