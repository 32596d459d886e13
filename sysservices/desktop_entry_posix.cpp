/*
 * Turns a launcher's name and target path into desktop-entry text and saves it. EncodeDesktopEntry
 * converts both strings to UTF-8 through ToUtf8, which refuses text that fails to convert or holds
 * bare control characters. It then builds each key with EscapeValue, and Exec with
 * QuoteExecArgument, which quotes first and applies the file's escapes second. CreateDesktopEntry
 * writes that text atomically, may add execute bits, and announces the path to the shell.
 */
#include "sysservices/desktop_entry.h"

#include <sys/stat.h>

#include "platform/base/atomic_file.h"
#include "platform/base/utf.h"
#include "sysservices/shell_notify.h"

namespace marrowby {
namespace {

// The string escapes of the file format, for a value as it stands.
std::string EscapeValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Only a value's first character gets the \s escape, so a name " App" is written as "\sApp"
      // while inner spaces stay. Exec values always begin with a quote, so they never reach this
      // case.
      case ' ': out += i == 0 ? "\\s" : " "; break;  // a leading space would be trimmed
      default: out += c;
    }
  }
  return out;
}

// Newline, tab and carriage return have escapes; no other control
// character can stand in a value.
bool HasBareControl(std::string_view text) {
  // DEL (0x7F) counts as a control character too.
  for (const unsigned char c : text) {
    if ((c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c == 0x7F) return true;
  }
  return false;
}

std::optional<std::string> ToUtf8(std::u16string_view text) {
  std::string utf8 = platform::Utf16ToUtf8(text);
  // Converting back to UTF-16 must give the input again, so text that does not convert losslessly
  // is refused.
  if (platform::Utf8ToUtf16(utf8) != text || HasBareControl(utf8)) return std::nullopt;
  return utf8;
}

}  // namespace

std::string QuoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  return EscapeValue(quoted);
}

std::optional<std::string> EncodeDesktopEntry(std::u16string_view name,
                                              std::u16string_view targetPath) {
  const std::optional<std::string> title = ToUtf8(name);
  const std::optional<std::string> target = ToUtf8(targetPath);
  // ToUtf8 accepts empty text, so emptiness is checked separately.
  if (name.empty() || targetPath.empty() || !title || !target) return std::nullopt;
  const auto slash = target->rfind('/');
  // The folder keeps its trailing slash: /opt/app/run gives /opt/app/, /run gives /, and a bare
  // run gives '.'.
  const std::string folder = slash == std::string::npos ? "." : target->substr(0, slash + 1);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=" + EscapeValue(*title) + "\n" +
         "Comment=" + EscapeValue(*target) + "\n" +
         "Exec=" + QuoteExecArgument(*target) + "\n" +
         "Path=" + EscapeValue(folder) + "\n" +
         "Icon=application-x-executable\n"
         "Terminal=false\n";
}

bool CreateDesktopEntry(const char16_t* targetPath, const char16_t* entryPath,
                        const char16_t* name, bool executable) {
  if (targetPath == nullptr || entryPath == nullptr || name == nullptr) return false;
  const std::optional<std::string> text = EncodeDesktopEntry(name, targetPath);
  const std::string path = platform::Utf16ToUtf8(entryPath);
  // When encoding failed, nothing is written and saved stays false.
  bool saved = text && platform::WriteFileAtomically(path.c_str(), text->data(), text->size());
  if (saved && executable) {
    // Execute where the umask let read: 0644 becomes 0755, 0600 0700.
    struct stat st;
    saved = stat(path.c_str(), &st) == 0 &&
            chmod(path.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2)) == 0;
  }
  // Sent whether or not saving succeeded.
  platform::SHChangeNotify(platform::SHCNE_CREATE, platform::SHCNF_PATHW | platform::SHCNF_FLUSH,
                           entryPath, nullptr);
  return saved;
}

}  // namespace marrowby
