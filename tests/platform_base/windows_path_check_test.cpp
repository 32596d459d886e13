#include "platform/base/windows_path_check.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowby::platform {
namespace {

TEST(WindowsPathCheck, TakesThePathsWindowsWritesAsNamed) {
  // 255 units is the longest single name: 255 'a's plus ".jpg" makes 259 and fails, while 251 plus
  // ".jpg" is exactly 255 and passes.
  const std::string longName(255, 'a');
  std::string longPath = "C:\\cards";
  while (longPath.size() < 400) longPath += "\\folder";
  const char* const cases[] = {
      "card.jpg",
      "cards\\Ace_12.jpg",
      "cards/Ace_12.jpg",
      "..\\up\\.\\card.jpg",
      "C:\\cards\\card.jpg",
      "c:/cards/card.jpg",
      "\\\\server\\share\\card.jpg",
      "//server/share/cards/card.jpg",
      "\\\\?\\C:\\cards\\card.jpg",
      "\\\\?\\UNC\\server\\share\\card.jpg",
      "\\cards\\card.jpg",                 // the current drive's root
      "吃鸡_12.jpg",                        // outside every Western ANSI code page
      "Zoë Ünal_3.jpg",
      "console.jpg",                      // CON only as the whole stem
      "nul_5.jpg",
      "COM10.jpg",
      "LPT0.txt",
      ".hidden.jpg",
  };
  for (const char* path : cases) {
    const Result<> checked = CheckWindowsPath(path);
    EXPECT_TRUE(checked.ok()) << path << ": " << checked.reason();
  }
  EXPECT_FALSE(CheckWindowsPath(longName + ".jpg").ok());  // one name of 259 units
  EXPECT_TRUE(CheckWindowsPath(longName.substr(0, 251) + ".jpg").ok());
  EXPECT_TRUE(CheckWindowsPath(longPath + "\\card.jpg").ok()) << "long paths get \\\\?\\";
}

TEST(WindowsPathCheck, RefusesWhatWindowsWouldMisreadSayingWhy) {
  struct Case {
    std::string path;
    std::string reasonHas;
  };
  const Case cases[] = {
      {"", "empty"},
      {"\xFF.jpg", "UTF-8"},
      {"NUL", "device name"},
      {"nul.jpg", "device name"},
      {"cards\\Con.txt", "device name"},
      {"CON .jpg", "device name"},
      {"aux", "device name"},
      {"PRN.tar.gz", "device name"},
      {"com1.jpg", "device name"},
      {"LPT9", "device name"},
      {"COM\u00B9.jpg", "device name"},
      {"conin$", "device name"},
      {"C:\\nul\\card.jpg", "device name"},
      {"card.", "ends with a dot"},
      {"cards.\\card.jpg", "ends with a dot"},
      {"card.jpg ", "ends with a space"},
      {"C:card.jpg", "current folder"},
      {"C:", "current folder"},
      {"card:stream.jpg", "':'"},
      {"cards\\a:b.jpg", "':'"},
      {"what?.jpg", "'?'"},
      {"a*b.jpg", "'*'"},
      {"a<b.jpg", "'<'"},
      {"a|b.jpg", "'|'"},
      {"say \"hi\".jpg", "'\"'"},
      {"tab\there.jpg", "control character"},
      {"\\\\.\\COM1", "device path"},
      {"\\\\server", "server and a share"},
      {"\\\\server\\", "server and a share"},
      {"\\\\?\\C:\\nul.jpg", "device name"},
      {std::string(256, 'x'), "longer than 255"},
  };
  for (const Case& c : cases) {
    const Result<> checked = CheckWindowsPath(c.path);
    EXPECT_FALSE(checked.ok()) << c.path;
    // Reasons are matched by substring, so each table entry pins only the phrase that names the
    // cause, and the rest of the wording may change.
    EXPECT_NE(checked.reason().find(c.reasonHas), std::string::npos)
        << c.path << " -> " << checked.reason();
  }
}

}  // namespace
}  // namespace marrowby::platform
