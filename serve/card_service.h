#pragma once
// What the service answers to one request, apart from any socket: the route,
// the card's checks, caching, errors. The HTTP layer (http_worker.h) reads the
// request and writes the answer; everything it decides lives here, so the
// tests and the fuzz target drive it directly.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "card/card_engine.h"
#include "card/card_file.h"
#include "serve/service_metrics.h"

namespace marrowby::serve {

struct ServiceRequest {
  std::string_view method;       // as sent ("GET")
  std::string_view target;       // as sent, still encoded ("/card/solo/a/3.jpg?time=1")
  std::string_view ifNoneMatch;  // empty when absent
};

struct ServiceAnswer {
  int status = 200;
  std::vector<std::pair<std::string_view, std::string>> headers;  // besides Content-Length
  std::string text;  // the body, unless it is a card
  CardJpeg card;     // the body when it is a card
  // HEAD: the headers (Content-Length included) without the body.
  bool omitBody = false;
  std::size_t bodySize() const { return card.empty() ? text.size() : card.size(); }
};

// The JSON error answer: {"error": message}, escaped as JSON.
ServiceAnswer ErrorAnswer(int status, std::string_view message);

class CardService {
 public:
  // programTag names this build in entity tags (see EntityTag); clock gives
  // the current second for a card URL without time. metrics may be null.
  CardService(CardEngine& engine, std::string programTag, ServiceMetrics* metrics,
              std::function<std::int64_t()> clock);
  CardService(const CardService&) = delete;
  CardService& operator=(const CardService&) = delete;

  ServiceAnswer Answer(const ServiceRequest& request);

 private:
  ServiceAnswer AnswerCard(std::string_view path, std::string_view query,
                           std::string_view ifNoneMatch);
  ServiceAnswer AnswerStatic(std::string_view contentType, std::string_view bytes,
                             std::string_view ifNoneMatch, bool page);

  CardEngine& engine_;
  std::string programTag_;
  ServiceMetrics* metrics_;
  std::function<std::int64_t()> clock_;
};

// A tag for this build: the version and a digest of a reference card, so a
// change of code, template or face gives new tags. Makes one card.
std::string MakeProgramTag(CardEngine& engine, std::string_view version);

}  // namespace marrowby::serve
