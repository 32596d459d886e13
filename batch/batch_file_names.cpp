/*
 * Guards and deduplicates the file names of a batch's cards. RefusedCardFileName runs its checks
 * in a fixed order and reports only the first that fails, wrapped in one message.
 * DistinctFileNames keeps every name it has handed out in one set, so the order of Take calls
 * decides which row keeps the plain name.
 */
#include "batch/batch_file_names.h"

#include "card/card_file_name.h"
#include "cli/program.h"
#include "platform/base/utf.h"

namespace marrowby {
namespace {

// Only the text is lowered, so ending must already be lowercase: "PIC.JPG" matches ".jpg".
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  text.remove_prefix(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

bool HasControlCharacter(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t length = platform::DecodeUtf8(utf8, i, cp);
    // A zero-length decode also counts as a control character, so text that is not valid UTF-8 is
    // refused and the loop always advances.
    if (length == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
    i += length;
  }
  return false;
}

// The longest prefix of utf8 within limit bytes that ends on a character.
std::string_view CutAtCharacter(std::string_view utf8, std::size_t limit) {
  if (utf8.size() <= limit) return utf8;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.substr(0, cut);
}

}  // namespace

std::string RefusedCardFileName(std::string_view name) {
  const std::string why = [&]() -> std::string {
    if (name.find('/') != std::string_view::npos) return "has a '/'";
    if (HasControlCharacter(name)) return "has a control character";
    if (name.starts_with('.')) return "starts with '.'";
    if (name.size() > kMaxFileNameBytes) return "is longer than 255 bytes";
    const bool jpeg = (EndsWithIgnoringCase(name, ".jpg") && name.size() > 4) ||
                      (EndsWithIgnoringCase(name, ".jpeg") && name.size() > 5);
    if (!jpeg) return "does not end in .jpg or .jpeg";
    return {};
  }();
  if (why.empty()) return {};
  return "output " + cli::Quoted(name) + " " + why +
         ": it must be a plain file name ending in .jpg or .jpeg, made inside the output folder";
}

std::string DistinctFileNames::Take(const std::string& name) {
  if (taken_.insert(name).second) return name;
  // The last dot splits the name, so "a.b.jpg" has stem "a.b". A name with no dot keeps itself
  // whole as the stem, since substr with npos takes everything.
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = std::string_view(name).substr(0, dot);
  const std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
  for (std::size_t n = 2;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    // Room for the stem after the suffix and extension. For example, a 255-byte "x…x.jpg" taken
    // twice becomes a stem cut to 249 bytes plus "_2.jpg".
    const std::size_t room = kMaxFileNameBytes - suffix.size() - extension.size();
    std::string candidate(CutAtCharacter(stem, room));
    candidate += suffix;
    candidate += extension;
    if (taken_.insert(candidate).second) return candidate;
  }
}

}  // namespace marrowby
