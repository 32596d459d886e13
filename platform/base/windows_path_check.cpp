/*
 * Checks a UTF-8 path against Windows' naming rules as plain text and returns a Failure whose
 * words say what is wrong. CheckWindowsPath first peels off the root: a device, long-path, UNC or
 * drive prefix. It then refuses forbidden characters in what is left, splits the rest at either
 * separator and hands each name to CheckComponent. CheckComponent refuses trailing dots or spaces,
 * device names (through IsReservedName) and names over 255 UTF-16 units. The first failure found
 * is returned, and success is an empty Result.
 */
#include "platform/base/windows_path_check.h"

#include <array>
#include <string>

#include "platform/base/utf.h"

namespace marrowby::platform {
namespace {

constexpr std::size_t kMaxComponent = 255;  // UTF-16 units

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Case folding covers ASCII only; bytes of multibyte UTF-8 sequences must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Windows takes a name as a device when what comes before its first dot,
// less trailing spaces, is a device's name, whatever the case.
bool IsReservedName(std::string_view name) {
  // Example: "Com1 .txt" has the stem "Com1 ", trimmed to "Com1", which is COM plus the digit 1. A
  // name with no dot is its own stem.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL",
                                                             "CONIN$", "CONOUT$"};
  for (const std::string_view reserved : kNames) {
    if (EqualsIgnoringCase(stem, reserved)) return true;
  }
  if (stem.size() < 4 || !(EqualsIgnoringCase(stem.substr(0, 3), "COM") ||
                           EqualsIgnoringCase(stem.substr(0, 3), "LPT"))) {
    return false;
  }
  const std::string_view number = stem.substr(3);
  // Exactly one character must follow, so "COM10" and "COM0" are ordinary names. Each superscript
  // below is two bytes in UTF-8, which is why it is compared as a string rather than tested by
  // size.
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  // Superscript one, two and three count as digits too.
  return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";
}

Result<> CheckComponent(std::string_view part) {
  // Empty parts come from a leading, doubled or trailing separator; they are let through, as are
  // "." and "..".
  if (part.empty() || part == "." || part == "..") return {};
  if (part.back() == '.' || part.back() == ' ') {
    return Failure{Quote(part) + " ends with " + (part.back() == '.' ? "a dot" : "a space") +
                   ", which Windows drops from a file name"};
  }
  if (IsReservedName(part)) {
    return Failure{Quote(part) + " is a device name on Windows (CON, NUL, COM1, LPT1...), "
                   "not a file name"};
  }
  // The length is counted in UTF-16 units after conversion, so 128 characters outside the BMP (two
  // units each, 256 in all) are already too long.
  if (Utf8ToUtf16(part).size() > kMaxComponent) {
    return Failure{"a file or folder name longer than 255 characters"};
  }
  return {};
}

}  // namespace

Result<> CheckWindowsPath(std::string_view path) {
  if (path.empty()) return Failure{"the path is empty"};
  if (!IsValidUtf8(path)) return Failure{"the path is not valid UTF-8"};

  // The root: what comes before the first name.
  std::string_view rest = path;
  // A slash counts the same as a backslash, so "//?/C:/x" is read like "\\?\C:\x".
  const bool doubleSeparator = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  if (doubleSeparator && path.size() >= 4 && path[2] == '.' && IsSeparator(path[3])) {
    return Failure{"a device path (\\\\.\\) names a device, not a file"};
  }
  if (doubleSeparator && path.size() >= 4 && path[2] == '?' && IsSeparator(path[3])) {
    rest.remove_prefix(4);  // \\?\C:\... or \\?\UNC\server\share\...
    if (rest.size() >= 4 && EqualsIgnoringCase(rest.substr(0, 3), "UNC") && IsSeparator(rest[3])) {
      // \\?\UNC\server\share\x is checked again as \\server\share\x, so the server and share rules
      // apply.
      return CheckWindowsPath("\\\\" + std::string(rest.substr(4)));
    }
  } else if (doubleSeparator) {
    // \\server\share\...: both must be there.
    const std::string_view afterSlashes = path.substr(2);
    std::size_t server = 0;
    while (server < afterSlashes.size() && !IsSeparator(afterSlashes[server])) ++server;
    std::size_t share = server + 1;
    while (share < afterSlashes.size() && !IsSeparator(afterSlashes[share])) ++share;
    // With afterSlashes "srv\share\a.jpg", server stops at 3 and share at 9. The three tests
    // refuse an empty server ("\\\share"), nothing after the server ("\\srv" or "\\srv\"), and an
    // empty share ("\\srv\\a").
    if (server == 0 || server + 1 >= afterSlashes.size() || share == server + 1) {
      return Failure{"a network path needs a server and a share (\\\\server\\share\\file)"};
    }
    // rest starts at the separator before the share, so the share is checked as a name like any
    // other.
    rest = afterSlashes.substr(server);
  }
  if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
    if (rest.size() == 2 || !IsSeparator(rest[2])) {
      return Failure{"'" + std::string(rest.substr(0, 2)) +
                     "' without a backslash means that drive's current folder; write " +
                     std::string(rest.substr(0, 2)) + "\\ and the folder"};
    }
    // Once "C:" is dropped, any ':' still in rest names a stream and is refused below.
    rest.remove_prefix(2);
  }

  for (const char c : rest) {
    // The byte is read unsigned so that UTF-8 bytes of 0x80 and up are not taken for control
    // characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      return Failure{"a control character is not allowed in a Windows file name"};
    }
    if (c == ':') {
      return Failure{"':' is not allowed in a Windows file name (only after a drive letter)"};
    }
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') {
      return Failure{std::string("'") + c + "' is not allowed in a Windows file name"};
    }
  }
  std::size_t start = 0;
  // The test is <= so the text after the last separator is checked too, even when it is empty. For
  // example, rest "a\b" yields "a" and then "b".
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (Result<> part = CheckComponent(rest.substr(start, end - start)); !part) return part;
    start = end + 1;
  }
  return {};
}

}  // namespace marrowby::platform
