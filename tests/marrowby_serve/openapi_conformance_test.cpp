// The OpenAPI document held to the service, in process: on every documented
// path, each status the service answers (the example, HEAD, another method,
// a revalidation, and for cards no time, a bad time, a refused kill count,
// an unknown mode and for images a full queue's 503) is listed there with the headers and content type it
// names, and each path's example, made of its parameters' examples, answers
// 200.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "card/card_engine.h"
#include "serve/card_service.h"
#include "serve/openapi_document.h"

namespace marrowby::serve {
namespace {

using nlohmann::json;

const json& Resolve(const json& document, const json& node) {
  if (!node.contains("$ref")) return node;
  return document.at(json::json_pointer(node["$ref"].get<std::string>().substr(1)));
}

std::string Header(const ServiceAnswer& answer, std::string_view name) {
  for (const auto& [key, value] : answer.headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return value;
    }
  }
  return {};
}

TEST(OpenApiDocument, EveryAnswerOnAPathIsDocumentedAndEveryExampleAnswers) {
  CardEngine engine;
  CardService service(engine, "test", nullptr, [] { return std::int64_t{1765843200}; });
  const json document = json::parse(OpenApiDocument(), nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  ASSERT_FALSE(document.at("paths").empty());
  for (const auto& [pathTemplate, item] : document.at("paths").items()) {
    SCOPED_TRACE(pathTemplate);
    const json& get = item.at("get");
    const json& responses = get.at("responses");
    // The path and query from the parameters' examples, some replaced.
    const auto fill = [&](const std::map<std::string, std::string>& replaced) {
      std::string path = pathTemplate;
      std::string query;
      const json parameters = get.value("parameters", json::array());
      for (const json& reference : parameters) {
        const json& parameter = Resolve(document, reference);
        const std::string name = parameter.at("name");
        EXPECT_TRUE(parameter.contains("example")) << name << " has no example";
        const json example = parameter.value("example", json(""));
        std::string value = example.is_string() ? example.get<std::string>() : example.dump();
        if (const auto it = replaced.find(name); it != replaced.end()) value = it->second;
        if (parameter.at("in") == "path") {
          path.replace(path.find("{" + name + "}"), name.size() + 2, value);
        } else if (!value.empty()) {
          query += (query.empty() ? "?" : "&") + name + "=" + value;
        }
      }
      return path + query;
    };
    const auto answer = [&](std::string_view method, const std::string& target,
                            std::string_view ifNoneMatch = {}) {
      SCOPED_TRACE(std::string(method) + " " + target);
      ServiceAnswer got = service.Answer({method, target, ifNoneMatch});
      const std::string status = std::to_string(got.status);
      EXPECT_TRUE(responses.contains(status)) << "answers " << status << ", not documented";
      if (!responses.contains(status)) return got;
      const json& documented = Resolve(document, responses[status]);
      if (documented.contains("headers")) {
        for (const auto& [header, ignored] : documented["headers"].items()) {
          EXPECT_FALSE(Header(got, header).empty()) << "no " << header;
        }
      }
      if (documented.contains("content")) {
        // The media type, without its parameters (charset, version).
        const std::string type = Header(got, "Content-Type");
        EXPECT_TRUE(documented["content"].contains(type.substr(0, type.find(';'))))
            << "Content-Type " << type;
      }
      return got;
    };

    const std::string example = fill({});
    const ServiceAnswer ok = answer("GET", example);
    EXPECT_EQ(ok.status, 200) << example;
    answer("HEAD", example);
    answer("POST", example);
    if (const std::string tag = Header(ok, "ETag"); !tag.empty()) {
      EXPECT_EQ(answer("GET", example, tag).status, 304);
    }
    // A full queue's 503 is the HTTP layer's, on every image path.
    if (pathTemplate.ends_with(".jpg")) {
      ASSERT_TRUE(responses.contains("503"));
      const json& busy = Resolve(document, responses["503"]);
      const ServiceAnswer answer = BusyAnswer();
      EXPECT_EQ(answer.status, 503);
      for (const auto& [header, ignored] : busy.at("headers").items()) {
        EXPECT_FALSE(Header(answer, header).empty()) << "no " << header;
      }
    }
    if (pathTemplate.starts_with("/card/") || pathTemplate.starts_with("/share/")) {
      EXPECT_EQ(answer("GET", fill({{"time", ""}, {"width", ""}})).status, 302);
      EXPECT_EQ(answer("GET", fill({{"time", "soon"}})).status, 400);
      EXPECT_EQ(answer("GET", fill({{"kills", "0"}})).status, 400);
      EXPECT_EQ(answer("GET", fill({{"mode", "trio"}})).status, 404);
    }
  }
}

}  // namespace
}  // namespace marrowby::serve
