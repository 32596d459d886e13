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
#include "serve/card_address.h"
#include "serve/refusal.h"
#include "serve/service_metrics.h"

namespace marrowby::serve {

struct ServiceRequest {
  std::string_view method;       // as sent ("GET")
  std::string_view target;       // as sent, still encoded ("/card/solo/a/3.jpg?time=1")
  std::string_view ifNoneMatch;  // empty when absent
};

struct ServiceAnswer {
  int status = 200;
  std::vector<std::pair<std::string_view, std::string>> headers;
  std::vector<std::uint8_t> bytes;  // the body, unless it is a card
  CardJpeg card;                    // the body when it is a card
  // HEAD and 304: the headers without the body.
  bool omitBody = false;
  std::size_t bodySize() const { return card.empty() ? bytes.size() : card.size(); }
  void SetBody(std::string_view body) { bytes.assign(body.begin(), body.end()); }
};

// The JSON error answer: {"error": the Chinese words, "error_en": the
// English}, escaped as JSON.
ServiceAnswer ErrorAnswer(int status, const Refusal& refusal);

// Every answer is framed here, whoever made it: the headers every answer
// carries (X-Content-Type-Options, Content-Length but on a 304, which has
// no body). The HTTP layer adds only Date and the connection's own.
void FrameAnswer(ServiceAnswer& answer);

// What the HTTP layer refuses before a request reaches the service.
enum class RefusedHead { Malformed, HasBody, LineTooLong, HeadTooLong };
// The framed answer to such a request (400, 413, 414, 431).
ServiceAnswer RefusedHeadAnswer(RefusedHead why);

class CardService {
 public:
  // programTag names this build in entity tags (see EntityTag); clock gives
  // the current second for a card URL without time. metrics may be null.
  // publicUrl is the absolute URL the service is reached at, ending in '/':
  // share pages name their card by it.
  CardService(CardEngine& engine, std::string programTag, ServiceMetrics* metrics,
              std::function<std::int64_t()> clock,
              std::string publicUrl = "http://127.0.0.1:8080/");
  CardService(const CardService&) = delete;
  CardService& operator=(const CardService&) = delete;

  // The framed answer (FrameAnswer).
  ServiceAnswer Answer(const ServiceRequest& request);

 private:
  // The answer before it is framed.
  ServiceAnswer Route(const ServiceRequest& request);
  ServiceAnswer AnswerCard(std::string_view path, std::string_view query,
                           std::string_view ifNoneMatch);
  ServiceAnswer AnswerShare(std::string_view path, std::string_view query,
                            std::string_view ifNoneMatch);
  // The refusal of a read address the card or the service will not draw.
  std::optional<Refusal> Refuse(const CardAddress& address, const CardRequest& request) const;
  // The same URL at the current second: every card and share URL stays
  // the same picture.
  ServiceAnswer RedirectToNow(std::string_view path, std::string_view query) const;
  ServiceAnswer AnswerStatic(std::string_view contentType, std::string_view bytes,
                             std::string_view ifNoneMatch, bool page);

  CardEngine& engine_;
  std::string programTag_;
  ServiceMetrics* metrics_;
  std::function<std::int64_t()> clock_;
  std::string publicUrl_;
};

// A tag for this build: the version and a digest of a reference card, so a
// change of code, template or face gives new tags. Makes one card.
std::string MakeProgramTag(CardEngine& engine, std::string_view version);

}  // namespace marrowby::serve
