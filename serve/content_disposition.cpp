/*
 * Builds a card's Content-Disposition value with two names: the UTF-8 name percent-encoded in
 * filename*, and a filename fallback that is either the name itself or one made from the kill
 * text.
 */
#include "serve/content_disposition.h"

#include "platform/base/percent_encoding.h"

namespace marrowby::serve {
namespace {

bool IsPlainAscii(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == '%') return false;
  }
  return true;
}

bool IsAsciiLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

std::string CardContentDisposition(std::string_view fileName, std::u16string_view killText) {
  std::string fallback;
  if (IsPlainAscii(fileName)) {
    fallback = fileName;
  } else {
    fallback = "card";
    std::string kills;
    for (const char16_t c : killText) {
      if (IsAsciiLetterOrDigit(c)) kills.push_back(static_cast<char>(c));
    }
    // The underscore goes in only when some letter or digit survived, so a kill text with no ASCII
    // letters or digits gives plain "card.jpg".
    if (!kills.empty()) fallback += "_" + kills;
    fallback += ".jpg";
  }
  return "inline; filename=\"" + fallback + "\"; filename*=UTF-8''" +
         platform::PercentEncode(fileName);
}

}  // namespace marrowby::serve
