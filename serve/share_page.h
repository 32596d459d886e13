#pragma once
// The page a shared link opens: /share/{mode}/{names...}/{kills}?time=T.
// Chat apps that unfurl a link read its Open Graph and Twitter card tags and
// show the card; a person sees the card and a link to make their own. The
// tags' URLs are absolute, from the service's public URL, never from the
// request's Host; everything taken from the URL is escaped as HTML.
#include <cstdint>
#include <string>
#include <string_view>

#include "serve/card_address.h"

namespace marrowby::serve {

// What a share path looks like beside a card's: the same segments under
// /share/ and without the extension.
inline constexpr std::string_view kSharePrefix = "/share/";

// The card's path (".jpg") a share path stands for, to read with
// ParseCardAddress; empty when path is not under /share/.
std::string CardPathOfSharePath(std::string_view path);

// The share page's canonical path for a card's address, without the query.
std::string SharePath(const CardAddress& address);

// The HTML of the share page of the card at that second. publicUrl is the
// service's absolute base URL, ending in '/' ("https://cards.example/").
std::string SharePageHtml(const CardAddress& address, std::int64_t time,
                          std::string_view publicUrl);

// Text made safe inside HTML content and quoted attribute values.
std::string HtmlEscape(std::string_view text);

}  // namespace marrowby::serve
