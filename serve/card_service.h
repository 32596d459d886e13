#pragma once
// What the service answers to one request, apart from any socket: the route,
// the card's checks, caching, errors. The HTTP layer (http_worker.h) reads the
// request and writes the answer; everything it decides lives here, so the
// tests and the fuzz target drive it directly.
#include <cstdint>
#include <functional>
#include <optional>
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

// A card an answer still needs: made by CardService::MakeCard, so the HTTP
// layer can queue it (or refuse it when the queue is full) first.
struct CardToMake {
  CardPlan plan;
  std::optional<int> width;  // a scaled copy
};

struct ServiceAnswer {
  int status = 200;
  std::vector<std::pair<std::string_view, std::string>> headers;
  std::vector<std::uint8_t> bytes;  // the body, unless it is a card
  CardJpeg card;                    // the body when it is a card
  // HEAD and 304: the headers without the body.
  bool omitBody = false;
  // Set by CardService::Prepare for a card's GET: every header but
  // Content-Length is there; the body comes from CardService::MakeCard.
  std::optional<CardToMake> cardToMake;
  // A card's HEAD: no card is made, so no Content-Length is said.
  bool sizeUnknown = false;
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
enum class RefusedHead {
  Malformed,
  HasBody,
  LineTooLong,
  HeadTooLong,
  TransferEncoding,  // any, on a request
  HostNotOnce,       // none on HTTP/1.1, or more than one
  BadHost,
};
// The framed answer to such a request (400, 413, 414, 431).
ServiceAnswer RefusedHeadAnswer(RefusedHead why);

// The framed answer when a worker's queue of cards is full: 503 with
// Retry-After, at once, rather than a long wait.
ServiceAnswer BusyAnswer();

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

  // The framed answer (FrameAnswer), its card made.
  ServiceAnswer Answer(const ServiceRequest& request);

  // The framed answer, but a card's GET leaves its card to make
  // (cardToMake). A card's HEAD makes none and says no Content-Length: the
  // card's size is known only once it is made.
  ServiceAnswer Prepare(const ServiceRequest& request);
  // Makes the card answer.cardToMake asks for and frames the answer with it,
  // or turns it into the framed 500. Nothing to do without cardToMake.
  void MakeCard(ServiceAnswer& answer);

 private:
  // The answer before it is framed.
  ServiceAnswer Route(const ServiceRequest& request);
  ServiceAnswer AnswerCard(std::string_view path, std::string_view query,
                           std::string_view ifNoneMatch, bool head);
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
