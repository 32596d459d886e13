#pragma once
// What CClientInfo::RegisterInstall writes, said once: the values under the
// product's key and under its uninstall entry, and the names of its links.
// RegisterInstall writes from it; a host reads an installation back by it.
#include <string>
#include <utility>
#include <vector>

#include "info/client_info.h"

namespace marrowby {

struct InstallRecord {
  // (value name, text) in the order they are written. The product's "main"
  // value is there only when the main program's path fits: a cut path would
  // name some other file, so it is neither recorded nor linked to.
  std::vector<std::pair<std::u16string, std::u16string>> productValues;
  std::vector<std::pair<std::u16string, std::u16string>> uninstallValues;
  bool hasMain = false;
  std::u16string mainPath;           // when hasMain
  std::u16string linkName;           // the main program's links
  std::u16string uninstaller;        // the uninstaller's path
  std::u16string uninstallLinkName;  // its link in the programs folder
};

InstallRecord DescribeInstall(CClientInfo& client, IUpdateInfo& manifest);

}  // namespace marrowby
