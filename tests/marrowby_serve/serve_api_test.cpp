// The URL API against a live marrowby-serve on 127.0.0.1: cards byte for
// byte as marrowby-card writes them, the card's own refusals, the redirect,
// caching, HEAD, scaled copies, the plan as JSON, errors, and the service's
// own endpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "card/card_file_name.h"
#include "imaging/jpeg_codec.h"
#include "platform/base/utf.h"
#include "tests/marrowby_serve/live_service.h"
#include "tests/support/program_run.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;
using test::LiveService;
using test::Request;

// Each test gets its own service with two workers, started by service_'s constructor before SetUp
// runs. It also gets a scratch folder where Card writes the command line's file.
class ServeApi : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so nothing is sent to a service without a port.
  void SetUp() override { ASSERT_TRUE(service_.started()) << "marrowby-serve did not start"; }

  HttpReply Get(const std::string& target, const std::string& extra = "",
                const std::string& method = "GET") {
    const auto reply = Request(service_.port(), target, method, extra);
    // A missing reply fails the test and becomes an empty HttpReply with status 0, so the caller's
    // checks fail instead of throwing.
    EXPECT_TRUE(reply) << method << " " << target << " got no reply";
    return reply.value_or(HttpReply{});
  }

  // marrowby-card's run for the same request: its file's bytes, or its
  // standard error when it refuses.
  test::ProgramRun Card(const std::vector<std::string>& args) {
    // The card program writes card.jpg in folder_, so CardBytes must come after the Card run it
    // belongs to.
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--output", "card.jpg"});
    return test::RunProgram(test::CardProgram(), folder_.path(), all);
  }
  std::string CardBytes() { return test::ReadFileBytes(folder_.path() / "card.jpg"); }

  LiveService service_{{"--workers", "2"}};
  test::ScratchFolder folder_{"marrowby-serve-api"};
};

// An ASSERT here ends only this helper; the caller goes on after a failed check.
void ExpectJsonError(const HttpReply& reply, int status, const std::string& what) {
  EXPECT_EQ(reply.status, status) << what;
  EXPECT_EQ(reply.Header("content-type"), "application/json") << what;
  const auto json = nlohmann::json::parse(reply.body, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << what << ": " << reply.body;
  ASSERT_TRUE(json.contains("error") && json["error"].is_string()) << what << ": " << reply.body;
}

TEST_F(ServeApi, FullCardsAreTheCommandLinesBytes) {
  struct Case {
    const char* what;
    std::string target;
    std::vector<std::string> args;
  };
  // Each target is the URL form of the flags beside it. A %2F inside a segment is a slash within
  // one name, not a separator. An unknown query field such as utm_source leaves the bytes
  // unchanged.
  const Case cases[] = {
      {"solo", "/card/solo/abc/12.jpg?time=1765843200",
       {"--name", "abc", "--kills", "12", "--time", "1765843200"}},
      {"duo by its Chinese name", "/card/%E5%8F%8C%E6%8E%92/Rook/Mika/3.jpg?time=7",
       {"--mode", "duo", "--name", "Rook", "--name", "Mika", "--kills", "3", "--time", "7"}},
      {"squad with Chinese and emoji names",
       "/card/squad/Tavi_%E5%B0%8F%E6%98%8E/Rook%F0%9F%90%94/%E5%A4%9C%E8%A1%8C%E8%80%85/Mika/"
       "12.jpg?time=1765843200",
       {"--mode", "squad", "--name", "Tavi_小明", "--name", "Rook🐔", "--name", "夜行者",
        "--name", "Mika", "--kills", "12", "--time", "1765843200"}},
      {"a slash inside a name", "/card/solo/a%2Fb/5x.jpg?time=1&utm_source=chat",
       {"--name", "a/b", "--kills", "5x", "--time", "1"}},
      {"fullwidth kill count, negative time",
       "/card/squad/a/b/c/d/%EF%BC%91%EF%BC%92.jpg?time=-86400",
       {"--mode", "squad", "--name", "a", "--name", "b", "--name", "c", "--name", "d", "--kills",
        "１２", "--time", "-86400"}},
  };
  // The card run is asserted before the comparison, so a failed run never reads a stale file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpReply reply = Get(c.target);
    ASSERT_EQ(Card(c.args).status, 0);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == CardBytes()) << "the bytes differ from marrowby-card's";
    EXPECT_EQ(reply.Header("content-type"), "image/jpeg");
    EXPECT_EQ(reply.Header("cache-control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(reply.Header("etag").size(), 34u);
    EXPECT_EQ(reply.Header("content-length"), std::to_string(reply.body.size()));
  }
  // The proposed file name, in full and as plain ASCII.
  const HttpReply named = Get("/card/solo/a%2F%E5%B0%8F%22/7.jpg?time=1");
  EXPECT_EQ(named.Header("content-disposition"),
            "inline; filename=\"card_7.jpg\"; filename*=UTF-8''a_%E5%B0%8F%22_7.jpg");
}

TEST_F(ServeApi, RefusedRequestsCarryTheCardsOwnMessage) {
  // "error" in the page's words, fields by its labels; "error_en" beside it.
  struct Case {
    const char* what;
    std::string target;
    std::vector<std::string> args;  // empty: not the card's rule but the service's bound
    std::string message;
    std::string english = {};  // empty: the card's own sentence in both
  };
  const std::string tooLong = "Steam说了名字不能太长，不然就不像真的吃鸡图！";
  const std::string missing = "击杀数不能为空！";
  const std::string tooLarge = "击杀数只能小于100！";
  const std::string controls = "不能含有换行符或其他控制字符！";
  const std::string drawnAsOneLine = "; it is drawn as one line, without control characters";
  const std::string long65(65, 'x');
  // For cases with args, the card program must exit with status 3 and print the same message after
  // "marrowby-card: ". Cases without args are bounds only the service checks, so they give their
  // own English text.
  const Case cases[] = {
      {"first name of 14 units", "/card/solo/abcdefghijklmn/5.jpg?time=1",
       {"--name", "abcdefghijklmn", "--kills", "5"}, tooLong},
      {"long first name, empty kill text", "/card/solo/%F0%9F%90%94abcdefghijkl/.jpg",
       {"--name", "🐔abcdefghijkl", "--kills", ""}, tooLong},
      {"empty kill text", "/card/duo/a/b/.jpg?time=1", {"--mode", "duo", "--kills", ""}, missing},
      {"kill text 0", "/card/solo/a/0.json", {"--kills", "0"}, missing},
      {"letters only", "/card/solo/a/abc.jpg?width=480", {"--kills", "abc"}, missing},
      {"a lone plus", "/card/solo/a/%2B.jpg", {"--kills", "+"}, missing},
      {"kill text 100", "/card/solo/a/100.jpg?time=1", {"--kills", "100"}, tooLarge},
      {"eleven nines", "/card/solo/a/99999999999.jpg", {"--kills", "99999999999"}, tooLarge},
      {"second name over the bound", "/card/duo/a/" + long65 + "/5.jpg?time=1", {},
       "游戏ID2不能超过 64 个字符（UTF-16 单元）！", "name 2 is longer than 64 UTF-16 units"},
      {"kill text over the bound", "/card/solo/a/5" + long65 + ".jpg?time=1", {},
       "击杀数不能超过 64 个字符（UTF-16 单元）！",
       "the kill text is longer than 64 UTF-16 units"},
      {"a line break in a name", "/card/duo/a/b%0Ac/5.jpg?time=1", {}, "游戏ID2" + controls,
       "name 2 holds a line break (U+000A)" + drawnAsOneLine},
      {"a line separator in the kill text", "/card/solo/a/5%E2%80%A8x.jpg?time=1", {},
       "击杀数" + controls, "the kill text holds a line break (U+2028)" + drawnAsOneLine},
      {"a control character in a name", "/card/solo/a%07/5.jpg?time=1", {}, "游戏ID" + controls,
       "name 1 holds a control character (U+0007)" + drawnAsOneLine},
      // The card's third name is the page's field labelled 游戏ID4, its fourth 游戏ID3.
      {"a tab in the third name", "/card/squad/a/b/c%09/d/5.jpg?time=1", {}, "游戏ID4" + controls,
       "name 3 holds a control character (U+0009)" + drawnAsOneLine},
      {"a tab in the fourth name", "/card/squad/a/b/c/d%09/5.jpg?time=1", {}, "游戏ID3" + controls,
       "name 4 holds a control character (U+0009)" + drawnAsOneLine},
      {"a bad escape in the third name", "/card/squad/a/b/%zz/d/5.jpg", {},
       "游戏ID4里的“%”后面不是两位十六进制数字。",
       "name 3 has a '%' that is not followed by two hex digits"},
      {"time not a number", "/card/solo/a/5.jpg?time=x", {}, "time 必须是整秒数。",
       "time must be a whole number of seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpReply reply = Get(c.target);
    ExpectJsonError(reply, 400, c.what);
    const auto json = nlohmann::json::parse(reply.body);
    EXPECT_EQ(json["error"], c.message);
    EXPECT_EQ(json["error_en"], c.english.empty() ? c.message : c.english);
    // A refusal is marked no-store so that no cache keeps it.
    EXPECT_EQ(reply.Header("cache-control"), "no-store");
    if (!c.args.empty()) {
      const test::ProgramRun run = Card(c.args);
      EXPECT_EQ(run.status, 3);
      EXPECT_EQ(run.err, "marrowby-card: " + c.message + "\n");
    }
  }
}

TEST_F(ServeApi, RedirectsToTheCurrentSecond) {
  // The redirect's second must lie between the clock readings before and after, so a slow request
  // still passes.
  const std::int64_t before = std::time(nullptr);
  const HttpReply reply = Get("/card/solo/a/5.jpg?width=480");
  const std::int64_t after = std::time(nullptr);
  EXPECT_EQ(reply.status, 302);
  EXPECT_EQ(reply.Header("cache-control"), "no-store");
  const std::string location = reply.Header("location");
  // The query the client sent is kept, and time is appended after it.
  const std::string prefix = "/card/solo/a/5.jpg?width=480&time=";
  ASSERT_TRUE(location.starts_with(prefix)) << location;
  const std::int64_t second = std::stoll(location.substr(prefix.size()));
  EXPECT_GE(second, before);
  EXPECT_LE(second, after);
  EXPECT_EQ(Get(location).status, 200);
  // rfind at position 0 tests for a prefix: the JSON plan's redirect also appends time.
  EXPECT_EQ(Get("/card/solo/a/5.json").Header("location").rfind("/card/solo/a/5.json?time=", 0), 0u);
}

TEST_F(ServeApi, TagsRevalidationAndHead) {
  const std::string target = "/card/squad/a/b/c/d/12.jpg?time=0";
  const HttpReply full = Get(target);
  ASSERT_EQ(full.status, 200);
  const std::string tag = full.Header("etag");
  // The tag alone, its weak W/ form, a list that holds it, and * all match. Each gives 304 with no
  // body but the same tag and caching.
  for (const std::string& field : {tag, "W/" + tag, "\"other\", " + tag, std::string("*")}) {
    SCOPED_TRACE(field);
    const HttpReply again = Get(target, "If-None-Match: " + field + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(again.Header("etag"), tag);
    EXPECT_EQ(again.Header("cache-control"), "public, max-age=31536000, immutable");
  }
  EXPECT_EQ(Get(target, "If-None-Match: \"other\"\r\n").status, 200);
  // Another second, another width, another card: another tag.
  EXPECT_NE(Get("/card/squad/a/b/c/d/12.jpg?time=1").Header("etag"), tag);
  EXPECT_NE(Get(target + "&width=480").Header("etag"), tag);

  // HEAD makes no card, so it cannot say the card's length; the rest is
  // GET's. Its JSON plan says its length.
  const auto cardsMade = [&] {
    const std::string metrics = Get("/metrics").body;
    const std::string key = "marrowby_serve_cards_total{size=\"full\"} ";
    const std::size_t at = metrics.find(key);
    return at == std::string::npos ? -1 : std::atol(metrics.c_str() + at + key.size());
  };
  const long before = cardsMade();
  const HttpReply head = Get(target, "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(cardsMade(), before) << "HEAD made a card";
  EXPECT_EQ(head.Header("content-length"), "");
  for (const char* name : {"content-type", "etag", "cache-control", "content-disposition"}) {
    EXPECT_EQ(head.Header(name), full.Header(name)) << name;
  }
  const std::string plan = "/card/squad/a/b/c/d/12.json?time=0";
  EXPECT_EQ(Get(plan, "", "HEAD").Header("content-length"), Get(plan).Header("content-length"));
  // A HEAD on the same connection, then a GET: the HEAD sent no body.
  test::HttpConnection connection(service_.port());
  // Both requests go out in one send, so the GET's reply may already sit in pending_ once the HEAD
  // reply is parsed.
  ASSERT_TRUE(connection.Send("HEAD " + target + " HTTP/1.1\r\nHost: x\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  // Read(true) stops after the HEAD's header; had the service sent a body, the next Read would
  // parse it as a reply and miss the health body.
  EXPECT_EQ(connection.Read(true).value_or(HttpReply{}).status, 200);
  EXPECT_EQ(connection.Read().value_or(HttpReply{}).body, "{\"status\":\"ok\"}");
}

TEST_F(ServeApi, ScaledCopies) {
  struct Case {
    int width;
    int height;
  };
  // Each height is width × 9 / 16 rounded to the nearest whole number: 500 gives 281.25, so 281,
  // and 1000 gives 562.5, so 563.
  for (const Case c : {Case{480, 270}, Case{64, 36}, Case{500, 281}, Case{1000, 563}}) {
    SCOPED_TRACE(c.width);
    const HttpReply reply =
        Get("/card/squad/%E5%B0%8F%E6%98%8E/b/c/d/12.jpg?time=5&width=" + std::to_string(c.width));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("content-type"), "image/jpeg");
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bits = 0;
    // DecodeJpeg fills in the size and hands back pixels, which are freed at once since only the
    // size is checked.
    ASSERT_TRUE(DecodeJpeg(reinterpret_cast<const std::uint8_t*>(reply.body.data()),
                           static_cast<std::uint32_t>(reply.body.size()), &pixels, &width, &height,
                           &bits));
    std::free(pixels);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    if (c.width == 480) {
      EXPECT_LE(reply.body.size(), 60u * 1024);
    }
  }
}

TEST_F(ServeApi, PlanAsJson) {
  // The plan below reports the mode segment as squad; the fourth name holds an escaped slash.
  const HttpReply reply =
      Get("/card/%E5%9B%9B%E6%8E%92/Tavi_%E5%B0%8F%E6%98%8E/Rook/%E5%A4%9C%E8%A1%8C%E8%80%85/"
          "a%2Fb/12.json?time=1765843200");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.Header("content-type"), "application/json");
  EXPECT_EQ(reply.Header("cache-control"), "public, max-age=31536000, immutable");
  const nlohmann::json plan = nlohmann::json::parse(reply.body);
  // The figures marrowby-card prints for this second (README).
  EXPECT_EQ(plan["mode"], "squad");
  EXPECT_EQ(plan["names"], nlohmann::json({"Tavi_小明", "Rook", "夜行者", "a/b"}));
  EXPECT_EQ(plan["kills"], "12");
  EXPECT_EQ(plan["template"], 144);
  EXPECT_EQ(plan["kill_score"], 68);
  EXPECT_EQ(plan["rank_score"], 160);
  EXPECT_EQ(plan["health_score"], 118);
  EXPECT_EQ(plan["reward"], 346);
  EXPECT_EQ(plan["time"], 1765843200);
  EXPECT_EQ(plan["file_name"], "Tavi_小明_12.jpg");
  EXPECT_FALSE(plan.contains("condensed")) << "every text fits";
  EXPECT_FALSE(plan.contains("clipped")) << "every text fits";
  // The plan's image link re-escapes the names, with the slash again as %2F, and uses the mode
  // name squad. It must itself answer with a JPEG.
  const std::string image = plan["image"];
  EXPECT_EQ(image,
            "/card/squad/Tavi_%E5%B0%8F%E6%98%8E/Rook/%E5%A4%9C%E8%A1%8C%E8%80%85/a%2Fb/"
            "12.jpg?time=1765843200");
  const HttpReply card = Get(image);
  EXPECT_EQ(card.status, 200);
  EXPECT_EQ(card.Header("content-type"), "image/jpeg");
}

// The texts the card draws condensed or cut are named in the plan.
TEST_F(ServeApi, PlanNamesTextsTooWideForTheirPlace) {
  const HttpReply reply =
      Get("/card/duo/ok/VeryLongTeammateName_01/5%20kills%20lol.json?time=1765843200");
  ASSERT_EQ(reply.status, 200);
  const nlohmann::json plan = nlohmann::json::parse(reply.body);
  EXPECT_EQ(plan["condensed"], nlohmann::json({"name2"}));
  EXPECT_EQ(plan["clipped"], nlohmann::json({"kills"}));
}

TEST_F(ServeApi, ErrorsAreJsonAndEchoNothing) {
  struct Case {
    const char* method;
    std::string target;
    int status;
  };
  // The 404 cases are an unknown path, mode and format, and a duo with one name. The 400 cases are
  // a bad escape, a non-numeric width and an exponent in time. Any other method gets 405 with an
  // Allow field.
  const Case cases[] = {
      {"GET", "/nothing/here", 404},
      {"GET", "/card/trio/a/5.jpg?time=1", 404},
      {"GET", "/card/duo/a/5.jpg?time=1", 404},
      {"GET", "/card/solo/a/5.png?time=1", 404},
      {"GET", "/card/solo/%3Cscript%3Ealert(1)%3C%2Fscript%3E%ZZ/5.jpg", 400},
      {"GET", "/card/solo/a/5.jpg?width=%3Cb%3E", 400},
      {"GET", "/card/solo/a/5.jpg?time=1e3", 400},
      {"POST", "/card/solo/a/5.jpg?time=1", 405},
      {"PUT", "/healthz", 405},
      {"DELETE", "/", 405},
      {"OPTIONS", "/openapi.json", 405},
      {"BREW", "/<script>", 405},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.method) + " " + c.target;
    const HttpReply reply = Get(c.target, "", c.method);
    ExpectJsonError(reply, c.status, what);
    // Nothing from the target reaches the error body: no '<' and no script text.
    EXPECT_EQ(reply.body.find('<'), std::string::npos) << what << ": " << reply.body;
    EXPECT_EQ(reply.body.find("script"), std::string::npos) << what << ": " << reply.body;
    if (c.status == 405) {
      EXPECT_EQ(reply.Header("allow"), "GET, HEAD") << what;
    }
  }
}

TEST_F(ServeApi, ServiceEndpoints) {
  const HttpReply health = Get("/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "{\"status\":\"ok\"}");

  const HttpReply openapi = Get("/openapi.json");
  EXPECT_EQ(openapi.Header("content-type"), "application/json");
  const auto document = nlohmann::json::parse(openapi.body, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  EXPECT_EQ(document["openapi"], "3.0.3");
  EXPECT_TRUE(document["paths"].contains("/card/{mode}/{name1}/{name2}/{name3}/{name4}/{kills}.jpg"));
  // The OpenAPI document revalidates by its ETag, the same way a card does.
  EXPECT_EQ(Get("/openapi.json", "If-None-Match: " + openapi.Header("etag") + "\r\n").status, 304);

  // Enough requests that both workers answer some: the counts are the service's.
  for (int i = 0; i < 20; ++i) Get("/card/solo/a/5.jpg?time=" + std::to_string(i));
  Get("/card/solo/a/5.jpg?time=1&width=480");
  Get("/nothing");
  // A worker counts a request once its answer is handed over, which may be
  // just after the client has it: read the counters until they settle. Each
  // read is itself a 200 for the reads after it.
  const auto expected = [](int earlierReads) {
    const std::string answered = std::to_string(25 + earlierReads);
    return std::vector<std::string>{
        "marrowby_serve_requests_total{code=\"200\"} " + std::to_string(23 + earlierReads) + "\n",
        "marrowby_serve_requests_total{code=\"304\"} 1\n",
        "marrowby_serve_requests_total{code=\"404\"} 1\n",
        "marrowby_serve_cards_total{size=\"full\"} 20\n",
        "marrowby_serve_cards_total{size=\"scaled\"} 1\n",
        "marrowby_serve_worker_restarts_total 0\n",
        "marrowby_serve_request_duration_seconds_count " + answered + "\n",
        "marrowby_serve_request_duration_seconds_bucket{le=\"+Inf\"} " + answered + "\n"};
  };
  HttpReply metrics;
  std::vector<std::string> lines;
  // Up to 50 reads, 20 ms apart; the checks below report the last read's lines and body.
  for (int attempt = 0; attempt < 50; ++attempt) {
    metrics = Get("/metrics");
    lines = expected(attempt);
    if (std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
          return metrics.body.find(line) != std::string::npos;
        })) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(metrics.Header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  for (const std::string& line : lines) {
    EXPECT_NE(metrics.body.find(line), std::string::npos) << line << "in\n" << metrics.body;
  }
}

TEST_F(ServeApi, PageFilesAsTheyAreWithTheirPolicy) {
  // MARROWBY_SOURCE_DIR is a path fixed at compile time; a tree without the page folder skips the
  // test.
  const fs::path page = fs::path(MARROWBY_SOURCE_DIR) / "serve" / "page";
  if (!fs::is_directory(page)) GTEST_SKIP() << "no page files in this tree";
  struct Type {
    const char* extension;
    const char* contentType;
  };
  const Type types[] = {{".html", "text/html; charset=utf-8"},
                        {".css", "text/css; charset=utf-8"},
                        {".js", "text/javascript; charset=utf-8"},
                        {".svg", "image/svg+xml"},
                        {".png", "image/png"},
                        {".ico", "image/vnd.microsoft.icon"}};
  for (const auto& entry : fs::directory_iterator(page)) {
    // Only regular files whose names do not start with a dot are checked.
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const HttpReply reply = Get("/" + name);
    EXPECT_EQ(reply.status, 200);
    // Each file must be served byte for byte at its own name, with the content type its extension
    // maps to in the table.
    EXPECT_TRUE(reply.body == test::ReadFileBytes(entry.path()));
    for (const Type& type : types) {
      if (name.ends_with(type.extension)) {
        EXPECT_EQ(reply.Header("content-type"), type.contentType);
      }
    }
    // The policy must hold default-src 'self' and name no http source and no wildcard.
    const std::string policy = reply.Header("content-security-policy");
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("http"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("*"), std::string::npos) << policy;
    if (name == "index.html") {
      // The root must serve the same bytes as index.html.
      EXPECT_TRUE(Get("/").body == reply.body);
    }
  }
}

}  // namespace
}  // namespace marrowby
