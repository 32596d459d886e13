/*
 * Builds the share page for a card address: a title from its names and kills, its canonical share
 * path, and HTML whose Open Graph and Twitter tags point link previews at the full card.
 * CardPathOfSharePath and SharePath convert between share and card paths by swapping the /share/
 * and /card/ prefixes and the .jpg suffix. The URLs in the tags are absolute, built from the
 * public URL, while the page's own links are relative and climb back to the service's root. Every
 * piece taken from the address passes through HtmlEscape.
 */
#include "serve/share_page.h"

#include "card/card_layout.h"
#include "platform/base/percent_encoding.h"

namespace marrowby::serve {
namespace {

constexpr std::string_view kSiteName = "Tavirosa吃鸡图生成器";

// "夜行者Tavi、小明的吃鸡图（击杀 12）": the names the card draws, in card
// order, the empty ones left out.
std::string Title(const CardAddress& address) {
  std::string names;
  for (const std::string& name : address.names) {
    if (name.empty()) continue;
    // Names are joined with the ideographic comma, and 的 follows only when there is at least one
    // name, so a card with no names is titled by its kills alone.
    if (!names.empty()) names += "、";
    names += name;
  }
  return (names.empty() ? "" : names + "的") + "吃鸡图（击杀 " + address.kills + "）";
}

// From the page's folder back to the service's root, so the page's own
// links also work behind a proxy that serves the service below a prefix:
// "/share/solo/a/5" lies three folders down.
std::string UpToRoot(const CardAddress& address) {
  std::string up;
  // Adds one level for /share/, one for the mode and one per name; the kills segment is the page
  // itself, not a folder.
  for (std::size_t i = 0; i < address.names.size() + 2; ++i) up += "../";
  return up;
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Works byte by byte: every byte of a multibyte UTF-8 character is 0x80 or above, so Chinese
  // names pass through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string CardPathOfSharePath(std::string_view path) {
  // Only the prefix is checked here. Everything after it ("/share/solo/a/5" gives
  // "/card/solo/a/5.jpg") is left for ParseCardAddress to accept or refuse.
  if (!path.starts_with(kSharePrefix)) return {};
  std::string card = "/card/";
  card += path.substr(kSharePrefix.size());
  card += ".jpg";
  return card;
}

std::string SharePath(const CardAddress& address) {
  CardAddress jpeg = address;
  // Forcing JPEG fixes the suffix at the four bytes ".jpg", which the substr below cuts off along
  // with the six bytes of "/card/".
  jpeg.format = CardFormat::Jpeg;
  const std::string card = CardPath(jpeg);  // "/card/solo/a/5.jpg"
  return std::string(kSharePrefix) +
         card.substr(std::string_view("/card/").size(),
                     card.size() - std::string_view("/card/").size() - 4);
}

std::string SharePageHtml(const CardAddress& address, std::int64_t time,
                          std::string_view publicUrl) {
  CardAddress jpeg = address;
  jpeg.format = CardFormat::Jpeg;
  const std::string query = "?time=" + std::to_string(time);
  // Canonical paths are percent-encoded throughout: no quote, angle bracket
  // or ampersand of a name survives into them. Escaped all the same.
  const std::string cardPath = CardPath(jpeg).substr(1) + query;
  const std::string base(publicUrl);
  const std::string card = HtmlEscape(base + cardPath);
  const std::string share = HtmlEscape(base + SharePath(address).substr(1) + query);
  const std::string up = UpToRoot(address);
  const std::string title = HtmlEscape(Title(address));
  const std::string description = HtmlEscape("击杀数 " + address.kills + "。点开看原图，也来做一张自己的吃鸡图。");
  const std::string alt = HtmlEscape("吃鸡图：" + Title(address));
  const std::string width = std::to_string(kCardWidth);
  const std::string height = std::to_string(kCardHeight);

  std::string html;
  html.reserve(4096);
  html += "<!doctype html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<meta name=\"color-scheme\" content=\"dark\">\n";
  html += "<title>" + title + "</title>\n";
  html += "<meta name=\"description\" content=\"" + description + "\">\n";
  html += "<link rel=\"canonical\" href=\"" + share + "\">\n";
  html += "<meta property=\"og:type\" content=\"website\">\n";
  html += "<meta property=\"og:site_name\" content=\"" + std::string(kSiteName) + "\">\n";
  html += "<meta property=\"og:locale\" content=\"zh_CN\">\n";
  html += "<meta property=\"og:title\" content=\"" + title + "\">\n";
  html += "<meta property=\"og:description\" content=\"" + description + "\">\n";
  html += "<meta property=\"og:url\" content=\"" + share + "\">\n";
  html += "<meta property=\"og:image\" content=\"" + card + "\">\n";
  html += "<meta property=\"og:image:type\" content=\"image/jpeg\">\n";
  html += "<meta property=\"og:image:width\" content=\"" + width + "\">\n";
  html += "<meta property=\"og:image:height\" content=\"" + height + "\">\n";
  html += "<meta property=\"og:image:alt\" content=\"" + alt + "\">\n";
  html += "<meta name=\"twitter:card\" content=\"summary_large_image\">\n";
  html += "<meta name=\"twitter:title\" content=\"" + title + "\">\n";
  html += "<meta name=\"twitter:description\" content=\"" + description + "\">\n";
  html += "<meta name=\"twitter:image\" content=\"" + card + "\">\n";
  html += "<meta name=\"twitter:image:alt\" content=\"" + alt + "\">\n";
  html += "<link rel=\"icon\" href=\"" + up + "icon.png\" type=\"image/png\">\n";
  html += "<link rel=\"stylesheet\" href=\"" + up + "page.css\">\n";
  html += "</head>\n<body>\n";
  html += "<header class=\"masthead\">\n  <img src=\"" + up +
          "icon.png\" alt=\"\" width=\"32\" height=\"32\">\n  <h1>" + std::string(kSiteName) +
          "</h1>\n</header>\n";
  html += "<main class=\"shared\">\n  <h2 id=\"shared-title\">" + title + "</h2>\n";
  // The link opens the full card, while the preview asks for the 960-wide scaled copy; width joins
  // with '&' because query already begins with ?time.
  html += "  <a id=\"shared-card\" class=\"preview-link\" href=\"" + HtmlEscape(up + cardPath) +
          "\">\n    <img class=\"preview\" src=\"" + HtmlEscape(up + cardPath + "&width=960") +
          "\" alt=\"" + alt + "\" width=\"" + width + "\" height=\"" + height + "\">\n  </a>\n";
  html += "  <p class=\"note\">点开看原图；手机上长按图片可以保存。</p>\n";
  html += "  <p class=\"actions\"><a id=\"make-own\" class=\"button primary\" href=\"" + up +
          "\">做一张自己的吃鸡图</a></p>\n";
  html += "</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace marrowby::serve
