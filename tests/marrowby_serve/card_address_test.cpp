// The card's URL read apart from any socket: what each path and query
// becomes, and which are refused with which status.
#include "serve/card_address.h"

#include <gtest/gtest.h>

#include "serve/entity_tag.h"
#include "serve/listen_address.h"

namespace marrowby::serve {
namespace {

// A status of 0 means the path and query should be read. The remaining fields are compared only in
// that case, so refused cases leave them at their defaults.
struct AddressCase {
  const char* what;
  const char* path;
  const char* query;
  int status;  // 0: read
  CardMode mode = CardMode::Solo;
  std::vector<std::string> names = {};
  std::string kills = {};
  CardFormat format = CardFormat::Jpeg;
  std::optional<std::int64_t> time = {};
  std::optional<int> width = {};
};

TEST(CardAddress, ReadsPathsAndQueries) {
  // By these cases, the mode fixes the name count: solo takes 1, duo 2, squad 4, and the
  // percent-encoded Chinese modes map to the same modes. The last segment is the kill text, and
  // only its final suffix is cut. Segments are split before decoding, so %2F stays inside a name,
  // and a plus is not a space. Bad escapes, invalid UTF-8 and NUL give 400, while a path of the
  // wrong shape gives 404. In the query, unknown parameters are ignored and time is a signed
  // 64-bit number. Width must lie within 64..1920, and a repeated time or width gives 400.
  const AddressCase cases[] = {
      {"solo", "/card/solo/abc/12.jpg", "time=5", 0, CardMode::Solo, {"abc"}, "12",
       CardFormat::Jpeg, 5, {}},
      {"duo as json", "/card/duo/a/b/3.json", "", 0, CardMode::Duo, {"a", "b"}, "3",
       CardFormat::Json, {}, {}},
      {"squad in card order", "/card/squad/1/2/3/4/99.jpg", "", 0, CardMode::Squad,
       {"1", "2", "3", "4"}, "99", CardFormat::Jpeg, {}, {}},
      {"Chinese mode and name", "/card/%E5%9B%9B%E6%8E%92/%E5%B0%8F%E6%98%8E/b/c/d/5.jpg", "", 0,
       CardMode::Squad, {"小明", "b", "c", "d"}, "5", CardFormat::Jpeg, {}, {}},
      {"单排", "/card/%E5%8D%95%E6%8E%92/x/1.jpg", "", 0, CardMode::Solo, {"x"}, "1",
       CardFormat::Jpeg, {}, {}},
      {"%2F is a slash inside a name", "/card/solo/a%2Fb/7.jpg", "", 0, CardMode::Solo, {"a/b"},
       "7", CardFormat::Jpeg, {}, {}},
      {"emoji", "/card/solo/%F0%9F%90%94/7.jpg", "", 0, CardMode::Solo, {"🐔"}, "7",
       CardFormat::Jpeg, {}, {}},
      {"empty name and kill text", "/card/solo//.jpg", "", 0, CardMode::Solo, {""}, "",
       CardFormat::Jpeg, {}, {}},
      {"plus stays a plus", "/card/solo/a+b/+5.jpg", "", 0, CardMode::Solo, {"a+b"}, "+5",
       CardFormat::Jpeg, {}, {}},
      {"only the last suffix is cut", "/card/solo/a/5.jpg.jpg", "", 0, CardMode::Solo, {"a"},
       "5.jpg", CardFormat::Jpeg, {}, {}},
      {"other parameters ignored", "/card/solo/a/5.jpg", "utm=x&width=480&time=-3&x", 0,
       CardMode::Solo, {"a"}, "5", CardFormat::Jpeg, -3, 480},
      {"unknown mode", "/card/trio/a/5.jpg", "", 404},
      {"too few names for duo", "/card/duo/a/5.jpg", "", 404},
      {"too many names for solo", "/card/solo/a/b/5.jpg", "", 404},
      {"no suffix", "/card/solo/a/5", "", 404},
      {"not a card", "/cards/solo/a/5.jpg", "", 404},
      {"a path of many segments", "/card/squad/a/b/c/d/e/f/g/h/i/j/5.jpg", "", 404},
      {"bad escape", "/card/solo/a%2/5.jpg", "", 400},
      {"bad hex", "/card/solo/%zz/5.jpg", "", 400},
      {"invalid UTF-8", "/card/solo/%C3%28/5.jpg", "", 400},
      {"overlong UTF-8", "/card/solo/%C0%AF/5.jpg", "", 400},
      {"surrogate in UTF-8", "/card/solo/%ED%A0%80/5.jpg", "", 400},
      {"NUL", "/card/solo/a%00b/5.jpg", "", 400},
      {"NUL in the kill text", "/card/solo/a/5%00.jpg", "", 400},
      {"time not a number", "/card/solo/a/5.jpg", "time=12x", 400},
      {"time empty", "/card/solo/a/5.jpg", "time=", 400},
      {"time twice", "/card/solo/a/5.jpg", "time=1&time=2", 400},
      {"time beyond 64 bits", "/card/solo/a/5.jpg", "time=9223372036854775808", 400},
      {"width too small", "/card/solo/a/5.jpg", "width=63", 400},
      {"width too large", "/card/solo/a/5.jpg", "width=1921", 400},
      {"width twice", "/card/solo/a/5.jpg", "width=100&width=100", 400},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CardAddressRead result = ParseCardAddress(c.path, c.query);
    // A refusal is checked first, so a result carrying one counts as 400 whether or not it has an
    // address. A result with neither a refusal nor an address counts as 404.
    const int status = result.refusal ? 400 : !result.address ? 404 : 0;
    EXPECT_EQ(status, c.status);
    // A status mismatch has already failed the EXPECT_EQ above. Reading fields here would then
    // dereference an empty address.
    if (c.status != 0 || status != 0) continue;  // a wrong status is told above
    const CardAddress& address = *result.address;
    EXPECT_EQ(address.mode, c.mode);
    EXPECT_EQ(address.names, c.names);
    EXPECT_EQ(address.kills, c.kills);
    EXPECT_EQ(address.format, c.format);
    EXPECT_EQ(address.time, c.time);
    EXPECT_EQ(address.width, c.width);
  }
}

TEST(CardAddress, CanonicalPathReadsBackTheSame) {
  // The input mixes a percent-encoded mode, %2F in a name, a space, a multibyte name, a tilde and
  // %25 in the kill text. It tests how CardPath re-encodes each of them.
  const auto read =
      ParseCardAddress("/card/%E5%9B%9B%E6%8E%92/a%2Fb/%20x/%E5%B0%8F/~d/5%25.json", "");
  ASSERT_TRUE(read.address);
  const std::string path = CardPath(*read.address);
  // The canonical path writes the mode in English and keeps "~" raw. It encodes slash, space, "%"
  // and non-ASCII bytes. Reading it back must give the same names and kills.
  EXPECT_EQ(path, "/card/squad/a%2Fb/%20x/%E5%B0%8F/~d/5%25.json");
  const auto again = ParseCardAddress(path, "");
  ASSERT_TRUE(again.address);
  EXPECT_EQ(again.address->names, read.address->names);
  EXPECT_EQ(again.address->kills, read.address->kills);
}

// Each path is refused, and neither language's message may carry the URL's markup or text. The
// first path has a bad escape, which gives a refusal. The second has an unknown mode, which gives
// a 404 with no refusal.
TEST(CardAddress, MessagesQuoteNothingOfTheUrl) {
  const char* hostile[] = {"/card/solo/%3Cscript%3E%ZZ/5.jpg", "/card/<b>/a/5.jpg"};
  for (const char* path : hostile) {
    const auto result = ParseCardAddress(path, "time=%3Cx%3E");
    ASSERT_FALSE(result.address) << path;
    // A 404 carries no refusal of its own, so the shared CardPathShape message is the one checked.
    const Refusal& refusal = result.refusal ? *result.refusal : CardPathShape();
    for (const std::string& message : {refusal.chinese, refusal.english}) {
      EXPECT_EQ(message.find('<'), std::string::npos) << message;
      EXPECT_EQ(message.find("script"), std::string::npos) << message;
    }
  }
}

// The tag is 34 characters: a 32-character body between two quotes, derived from both the build
// and the URL. The field is a comma-separated list with optional spaces or tabs, where W/ still
// matches and "*" matches anything. A missing comma, an unquoted tag or an unterminated quote
// makes the whole field fail, even when the tag appears later.
TEST(EntityTag, IfNoneMatchTakesListsStarAndWeakForms) {
  const std::string tag = EntityTag("build", "/card/solo/a/5.jpg?time=1");
  ASSERT_EQ(tag.size(), 34u);
  EXPECT_EQ(tag.front(), '"');
  EXPECT_NE(tag, EntityTag("other build", "/card/solo/a/5.jpg?time=1"));
  EXPECT_NE(tag, EntityTag("build", "/card/solo/a/5.jpg?time=2"));
  struct Case {
    std::string field;
    bool matches;
  };
  const Case cases[] = {
      {tag, true},
      {"W/" + tag, true},
      {"\"x\", " + tag, true},
      {"\"x\" ,\t" + tag + " , \"y\"", true},
      {"*", true},
      {" * ", true},
      {"", false},
      {"\"x\"", false},
      {tag.substr(1, 32), false},  // unquoted
      {"\"x\" " + tag, false},     // no comma: malformed
      {"\"unterminated, " + tag, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IfNoneMatchMatches(c.field, tag), c.matches) << c.field;
}

// The port must lie within 0..65535, and IPv6 hosts need brackets. Of the names tried, only
// localhost is accepted, since example.com is refused.
TEST(ListenAddress, ReadsAddressesAndPorts) {
  struct Case {
    const char* text;
    bool ok;
    const char* host = "";
    int port = 0;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080}, {"0.0.0.0:0", true, "0.0.0.0", 0},
      {"[::1]:80", true, "::1", 80},                {"localhost:9", true, "localhost", 9},
      {"::1:80", false},                            {"127.0.0.1", false},
      {"127.0.0.1:", false},                        {":80", false},
      {"127.0.0.1:65536", false},                   {"127.0.0.1:8x", false},
      {"example.com:80", false},                    {"[::1]80", false},
  };
  for (const Case& c : cases) {
    const auto address = ParseListenAddress(c.text);
    EXPECT_EQ(address.has_value(), c.ok) << c.text;
    if (!address || !c.ok) continue;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    // Formatting gives back the exact accepted text, which includes putting the brackets around an
    // IPv6 host back.
    EXPECT_EQ(FormatListenAddress(*address), std::string(c.text)) << c.text;
  }
}

}  // namespace
}  // namespace marrowby::serve
