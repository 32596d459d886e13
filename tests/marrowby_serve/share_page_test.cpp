// The share page: its Open Graph and Twitter card tags name the card by the
// service's public URL, never by the request's Host; everything from the URL
// is escaped as HTML; and --public-url as the command line reads it.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "programs/marrowby-serve/serve_command_line.h"
#include "tests/marrowby_serve/live_service.h"

namespace marrowby {
namespace {

using test::HttpReply;
using test::LiveService;
using test::Request;

// <meta property|name="KEY" content="VALUE"> of a page, VALUE as written.
std::map<std::string, std::string> MetaTags(const std::string& html) {
  std::map<std::string, std::string> tags;
  // The pattern needs exactly one space before the key attribute and none before the closing '>',
  // so a tag written with other spacing or attribute order is not collected, and the whole-map
  // comparison below then fails.
  static const std::regex kMeta(R"re(<meta (?:property|name)="([^"]+)" content="([^"]*)">)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), kMeta); it != std::sregex_iterator();
       ++it) {
    // A key seen twice keeps its last value, since map assignment overwrites; the value is kept
    // still escaped, which is why the expected titles below hold entities such as &lt;.
    tags[(*it)[1]] = (*it)[2];
  }
  return tags;
}

// Returns the text between the first <title> and the first </title>, or an empty string when
// either is missing; 7 is the length of "<title>".
std::string Title(const std::string& html) {
  const std::size_t open = html.find("<title>");
  const std::size_t close = html.find("</title>");
  if (open == std::string::npos || close == std::string::npos) return {};
  return html.substr(open + 7, close - open - 7);
}

TEST(SharePage, TagsNameTheCardByThePublicUrl) {
  // The public URL carries a path, and the expected links below keep that path and put /card or
  // /share after it.
  LiveService service({"--workers", "1", "--public-url", "https://cards.example/mb"});
  ASSERT_TRUE(service.started());
  // A squad whose names would break out of an attribute or a title unescaped;
  // a Host that would be taken by a careless page.
  const std::string names = "%3C%2Ftitle%3E%3Cb%3E/a%22b/%E5%B0%8F%26%27/d";
  // The extra utm=x is dropped and only time=5 reaches the card and share URLs; the foreign Host
  // header is sent so that the test can check it never shows up in the page.
  const auto reply = Request(service.port(), "/share/squad/" + names + "/12?time=5&utm=x", "GET",
                             "Host: evil.example\r\n");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->Header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(reply->Header("content-security-policy").find("default-src 'self'"), std::string::npos);
  const std::string& html = reply->body;
  // No raw <b> anywhere shows that the %3Cb%3E in a name was escaped rather than turned back into
  // markup.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("evil.example"), std::string::npos);

  // The card URL keeps each name exactly as percent-encoded in the request, puts .jpg after the
  // kill count, and keeps only the time parameter.
  const std::string expectedCard =
      "https://cards.example/mb/card/squad/%3C%2Ftitle%3E%3Cb%3E/a%22b/%E5%B0%8F%26%27/d/"
      "12.jpg?time=5";
  const std::string share =
      "https://cards.example/mb/share/squad/%3C%2Ftitle%3E%3Cb%3E/a%22b/%E5%B0%8F%26%27/d/"
      "12?time=5";
  // In the title the names are decoded from the URL, then HTML-escaped and joined with 、; for
  // example %22 becomes &quot; and %27 becomes &#39;.
  const std::string title = "&lt;/title&gt;&lt;b&gt;、a&quot;b、小&amp;&#39;、d的吃鸡图（击杀 12）";
  const std::map<std::string, std::string> expected = {
      {"og:type", "website"},
      {"og:site_name", "Tavirosa吃鸡图生成器"},
      {"og:locale", "zh_CN"},
      {"og:title", title},
      {"og:description", "击杀数 12。点开看原图，也来做一张自己的吃鸡图。"},
      {"og:url", share},
      {"og:image", expectedCard},
      {"og:image:type", "image/jpeg"},
      {"og:image:width", "1920"},
      {"og:image:height", "1080"},
      {"og:image:alt", "吃鸡图：" + title},
      {"twitter:card", "summary_large_image"},
      {"twitter:title", title},
      {"twitter:description", "击杀数 12。点开看原图，也来做一张自己的吃鸡图。"},
      {"twitter:image", expectedCard},
      {"twitter:image:alt", "吃鸡图：" + title},
      {"description", "击杀数 12。点开看原图，也来做一张自己的吃鸡图。"},
      {"viewport", "width=device-width, initial-scale=1"},
      {"color-scheme", "dark"},
  };
  // The whole map is compared, so an extra or missing meta tag fails the test as surely as a wrong
  // value.
  EXPECT_EQ(MetaTags(html), expected);
  EXPECT_EQ(Title(html), title);
  EXPECT_NE(html.find("<link rel=\"canonical\" href=\"" + share + "\">"), std::string::npos);

  // The image the tags name is that card.
  const auto image =
      Request(service.port(), expectedCard.substr(std::string_view("https://cards.example/mb").size()));
  ASSERT_TRUE(image);
  // The request path is the card URL with the public prefix cut off, so a 200 with image/jpeg
  // proves the tags point at a route the service really answers.
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(image->Header("content-type"), "image/jpeg");
}

TEST(SharePage, WithoutAPublicUrlTheListenAddressAndTheRestAsACardsPath) {
  LiveService service({"--workers", "1"});
  ASSERT_TRUE(service.started());
  const std::string origin = "http://127.0.0.1:" + std::to_string(service.port()) + "/";
  // The mode segment is percent-encoded text rather than an ASCII mode name; the expected og:image
  // shows it becoming duo in the card path.
  const std::string twoBy = "/share/%E5%8F%8C%E6%8E%92/Tavi/%E5%B0%8F%E6%98%8E/3";
  const auto page = Request(service.port(), twoBy + "?time=7", "GET", "Host: evil.example\r\n");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(MetaTags(page->body)["og:image"],
            origin + "card/duo/Tavi/%E5%B0%8F%E6%98%8E/3.jpg?time=7");
  EXPECT_EQ(Title(page->body), "Tavi、小明的吃鸡图（击杀 3）");

  // The plan names its share page; the page at once the card's.
  const auto plan = Request(service.port(), "/card/duo/Tavi/%E5%B0%8F%E6%98%8E/3.json?time=7");
  ASSERT_TRUE(plan);
  // The plan's share link is a relative path with the time, unlike the absolute og:url on the
  // page.
  EXPECT_EQ(nlohmann::json::parse(plan->body)["share"],
            "/share/duo/Tavi/%E5%B0%8F%E6%98%8E/3?time=7");

  struct Case {
    const char* what;
    std::string target;
    int status;
    std::string error;  // the Chinese words; empty: not checked
  };
  // A request without time is redirected (302); malformed names or counts give 400 with a JSON
  // error text, and unknown shapes give 404.
  const Case cases[] = {
      {"no time: the current second", twoBy, 302, ""},
      {"kill text 0", "/share/solo/a/0?time=1", 400, "击杀数不能为空！"},
      {"a tab in the third name", "/share/squad/a/b/c%09/d/5?time=1", 400,
       "游戏ID4不能含有换行符或其他控制字符！"},
      {"too few names", "/share/duo/a/5?time=1", 404, ""},
      {"unknown mode", "/share/trio/a/5?time=1", 404, ""},
      {"nothing after /share/", "/share/", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reply = Request(service.port(), c.target);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    // Only the prefix of the location is checked, because the time it adds changes from second to
    // second.
    if (c.status == 302) {
      const std::string location = reply->Header("location");
      EXPECT_TRUE(location.starts_with(twoBy + "?time=")) << location;
    }
    if (!c.error.empty()) {
      EXPECT_EQ(nlohmann::json::parse(reply->body)["error"], c.error);
    }
  }
}

// Parsed without a running service: accepted values come back with a trailing slash added when
// missing, while ftp, a missing or empty host, a query, a fragment, a quote or a space are
// refused.
TEST(SharePage, PublicUrlOption) {
  struct Case {
    std::string_view value;
    std::string url;  // empty: refused
  };
  const Case cases[] = {
      {"https://cards.example", "https://cards.example/"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"https://example.org/cards/", "https://example.org/cards/"},
      {"ftp://example.org/", ""},
      {"https://", ""},
      {"https:///path", ""},
      {"cards.example", ""},
      {"https://cards.example/?a=1", ""},
      {"https://cards.example/#x", ""},
      {"https://cards.example/\"><script>", ""},
      {"https://cards example/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::vector<std::string_view> args = {"--public-url", c.value};
    const platform::Result<ServeCommandLine> read = ParseServeCommandLine(args);
    // The Result must fail exactly when no URL is expected, and reason() is printed to explain an
    // unexpected outcome.
    EXPECT_EQ(read.ok(), !c.url.empty()) << read.reason();
    // Only an accepted value has a publicUrl to compare.
    if (read) {
      EXPECT_EQ(read->publicUrl, c.url);
    }
  }
}

}  // namespace
}  // namespace marrowby
