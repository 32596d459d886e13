/*
 * Translates the programs' messages and fills in their placeholders. Chinese decides once, on its
 * first call, whether the embedded catalog is used. Tr looks the English text up there and
 * otherwise returns the English. Fill replaces single-digit placeholders with values.
 */
#include "cli/translation.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "cli/message_catalog.h"
#include "platform/base/user_language.h"

namespace marrowby::cli {

// Made by cmake/embed_bytes.cmake from po/zh_CN.po, compiled by msgfmt.
extern const unsigned char kChineseCatalog[];
extern const std::size_t kChineseCatalogSize;

namespace {

const MessageCatalog* Chinese() {
  static const MessageCatalog catalog(
      std::span<const std::uint8_t>(kChineseCatalog, kChineseCatalogSize));
  // Both statics are set on the first call, so later calls never look at the environment again. A
  // catalog that does not parse leaves every message in English.
  static const bool chinese = platform::UserReadsChinese() && catalog.valid();
  return chinese ? &catalog : nullptr;
}

}  // namespace

bool MessagesInChinese() { return Chinese() != nullptr; }

std::string Tr(std::string_view english) {
  if (const MessageCatalog* catalog = Chinese()) {
    if (const std::optional<std::string_view> translated = catalog->Translate(english)) {
      return std::string(*translated);
    }
  }
  return std::string(english);
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Only {0} to {9} are replaced, and only when a value exists for the digit. With two values,
    // "{7}" stays as written, and so does "{10}".
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        pattern[i + 1] >= '0' && pattern[i + 1] <= '9' &&
        std::size_t(pattern[i + 1] - '0') < values.size()) {
      text += *(values.begin() + (pattern[i + 1] - '0'));
      i += 2;
      continue;
    }
    text += pattern[i];
  }
  return text;
}

}  // namespace marrowby::cli
