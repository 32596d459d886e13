/*
 * Answers each parsed request, for card images and their JSON, share pages, health, metrics, the
 * OpenAPI document and page assets. Answer runs Prepare first, which routes the request, frames
 * the answer and marks HEAD bodies as omitted. It then runs MakeCard, which renders a card left
 * pending in cardToMake and only then adds its Content-Length. Cards are tagged from their
 * canonical address and time, so a matching If-None-Match gets a 304 without any rendering. The
 * program tag feeds every entity tag, so a different build changes every tag.
 */
#include "serve/card_service.h"

#include <nlohmann/json.hpp>

#include "card/card_file_name.h"
#include "platform/base/utf.h"
#include "serve/card_address.h"
#include "serve/content_disposition.h"
#include "serve/entity_tag.h"
#include "serve/openapi_document.h"
#include "serve/page_assets.h"
#include "platform/base/percent_encoding.h"
#include "serve/service_limits.h"
#include "serve/share_page.h"

namespace marrowby::serve {
namespace {

// The shared content type of error bodies, health, card JSON and the OpenAPI document.
constexpr std::string_view kJson = "application/json";
// A card's answer is fixed by its full address, including time and width, so it may be cached for
// a year without revalidation.
constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";
// The page may load and fetch from its own origin only.
constexpr std::string_view kPagePolicy =
    "default-src 'self'; img-src 'self'; connect-src 'self'; script-src 'self'; "
    "style-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'; "
    "object-src 'none'";

// Keys in the order written, as the documentation and the batch give them.
using Json = nlohmann::ordered_json;

std::string JsonText(const Json& value) {
  // Every text put in has been checked as UTF-8; replace rather than throw
  // should one ever slip through.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Gives both languages under "error" and "error_en" with no-store, so failures are never cached.
// It does not frame the answer: callers outside Route call FrameAnswer themselves, and Route's
// answers are framed in Prepare.
ServiceAnswer ErrorAnswer(int status, const Refusal& refusal) {
  ServiceAnswer answer;
  answer.status = status;
  answer.headers.emplace_back("Content-Type", kJson);
  answer.headers.emplace_back("Cache-Control", "no-store");
  answer.SetBody(JsonText({{"error", refusal.chinese}, {"error_en", refusal.english}}));
  return answer;
}

// Adds no Content-Length while a card is still pending, because MakeCard adds it after rendering.
// It also adds none for a HEAD of an image, whose size is left unknown. Call it once per answer,
// since each call appends another nosniff header.
void FrameAnswer(ServiceAnswer& answer) {
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (answer.status == 304) {
    answer.omitBody = true;
  } else if (!answer.cardToMake && !answer.sizeUnknown) {
    answer.headers.emplace_back("Content-Length", std::to_string(answer.bodySize()));
  }
}

// Answers heads refused before routing, mapping each reason to its status: 400, 413, 414 or 431.
// The byte bounds are quoted from the service limits.
ServiceAnswer RefusedHeadAnswer(RefusedHead why) {
  ServiceAnswer answer;
  switch (why) {
    case RefusedHead::Malformed:
      answer = ErrorAnswer(400, {"请求不是格式正确的 HTTP/1.1。",
                                 "the request is not well-formed HTTP/1.1"});
      break;
    case RefusedHead::HasBody:
      answer = ErrorAnswer(413, {"请求不能带正文。", "a request may not have a body"});
      break;
    case RefusedHead::LineTooLong: {
      const std::string bytes = std::to_string(kMaxRequestLineBytes);
      answer = ErrorAnswer(414, {"请求行不能超过 " + bytes + " 字节。",
                                 "the request line is longer than " + bytes + " bytes"});
      break;
    }
    case RefusedHead::HeadTooLong: {
      const std::string bytes = std::to_string(kMaxRequestHeadBytes);
      answer = ErrorAnswer(431, {"请求头不能超过 " + bytes + " 字节。",
                                 "the request head is longer than " + bytes + " bytes"});
      break;
    }
    case RefusedHead::TransferEncoding:
      answer = ErrorAnswer(400, {"请求不能带 Transfer-Encoding。",
                                 "a request may not have a Transfer-Encoding"});
      break;
    case RefusedHead::HostNotOnce:
      answer = ErrorAnswer(400, {"HTTP/1.1 请求必须有且只有一个 Host。",
                                 "an HTTP/1.1 request names its Host exactly once"});
      break;
    case RefusedHead::BadHost:
      answer = ErrorAnswer(400, {"Host 不是主机名或地址（可带端口）。",
                                 "the Host is not a host name or address with an optional port"});
      break;
  }
  FrameAnswer(answer);
  return answer;
}

// The engine is held by reference. Metrics may be null, which turns off counting and leaves
// /metrics empty. The clock supplies the seconds used when a time is pinned by redirect.
CardService::CardService(CardEngine& engine, std::string programTag, ServiceMetrics* metrics,
                         std::function<std::int64_t()> clock, std::string publicUrl)
    : engine_(engine),
      programTag_(std::move(programTag)),
      metrics_(metrics),
      clock_(std::move(clock)),
      publicUrl_(std::move(publicUrl)) {}

ServiceAnswer CardService::Answer(const ServiceRequest& request) {
  ServiceAnswer answer = Prepare(request);
  MakeCard(answer);
  return answer;
}

// The body is dropped for HEAD only after framing, so its Content-Length still gives the GET
// body's size.
ServiceAnswer CardService::Prepare(const ServiceRequest& request) {
  ServiceAnswer answer = Route(request);
  FrameAnswer(answer);
  if (request.method == "HEAD") answer.omitBody = true;
  return answer;
}

// Does nothing unless Route left a card pending. A width asks for a scaled card, and otherwise a
// full card is made at 100.
void CardService::MakeCard(ServiceAnswer& answer) {
  if (!answer.cardToMake) return;
  const CardToMake& asked = *answer.cardToMake;
  const bool made = asked.width ? engine_.MakeScaledCard(asked.plan, *asked.width, answer.card)
                                : engine_.MakeCard(asked.plan, 100, answer.card);
  const bool scaled = asked.width.has_value();
  // Cleared before any failure, so the 500 answer that replaces it is not treated as a pending
  // card.
  answer.cardToMake.reset();
  if (!made) {
    // The whole answer is replaced, including the ETag and immutable Cache-Control, so a failed
    // render is neither cached nor matched later.
    answer = ErrorAnswer(500, {"图片没能生成，请稍后再试。", "the card could not be made"});
    FrameAnswer(answer);
    return;
  }
  // Only successful renders are counted, split into full and scaled.
  if (metrics_ != nullptr) metrics_->CountCard(scaled ? CardSize::Scaled : CardSize::Full);
  answer.headers.emplace_back("Content-Length", std::to_string(answer.bodySize()));
}

// The order of the tests decides precedence: card paths, share paths, the fixed paths, page
// assets, and finally 404.
ServiceAnswer CardService::Route(const ServiceRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") {
    ServiceAnswer answer =
        ErrorAnswer(405, {"只接受 GET 和 HEAD 请求。", "only GET and HEAD are answered"});
    answer.headers.emplace_back("Allow", "GET, HEAD");
    return answer;
  }
  // Targets that are not paths, such as an absolute URL or "*", are refused before any routing.
  if (!request.target.starts_with('/')) {
    return ErrorAnswer(400, {"请求的目标必须是路径。", "the target must be a path"});
  }
  // Only the first '?' splits path from query, so a later '?' stays inside the query.
  const std::size_t mark = request.target.find('?');
  const std::string_view path = request.target.substr(0, mark);
  const std::string_view query =
      mark == std::string_view::npos ? std::string_view() : request.target.substr(mark + 1);

  ServiceAnswer answer;
  // This is the same prefix ParseCardAddress requires, so a path that fails it never reaches card
  // parsing.
  if (path.starts_with("/card/")) {
    answer = AnswerCard(path, query, request.ifNoneMatch, request.method == "HEAD");
  } else if (path.starts_with(kSharePrefix)) {
    answer = AnswerShare(path, query, request.ifNoneMatch);
  } else if (path == "/healthz") {
    answer.headers.emplace_back("Content-Type", kJson);
    answer.headers.emplace_back("Cache-Control", "no-store");
    answer.SetBody(R"({"status":"ok"})");
  } else if (path == "/metrics") {
    answer.headers.emplace_back("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
    answer.headers.emplace_back("Cache-Control", "no-store");
    // Without metrics this answers 200 with an empty body.
    if (metrics_ != nullptr) answer.SetBody(metrics_->PrometheusText());
  } else if (path == "/openapi.json") {
    answer = AnswerStatic(kJson, OpenApiDocument(), request.ifNoneMatch, false);
  } else if (const PageAsset* asset = FindPageAsset(path)) {
    answer = AnswerStatic(asset->contentType, asset->bytes, request.ifNoneMatch, true);
  } else {
    answer = ErrorAnswer(404, {"没有这个地址；接口说明见 /openapi.json。",
                               "no such path; the API is described at /openapi.json"});
  }
  return answer;
}

// The 503 names in Retry-After how many seconds to wait, and it is framed here because it never
// passes through Prepare.
ServiceAnswer BusyAnswer() {
  ServiceAnswer answer = ErrorAnswer(503, {"服务正忙，请一秒后再试。", "the service is busy; try again in a second"});
  answer.headers.emplace_back("Retry-After", std::to_string(kRetryAfterSeconds));
  FrameAnswer(answer);
  return answer;
}

// The tag covers the program tag and the bytes. A 304 keeps the ETag and Cache-Control but gets no
// Content-Type or body. The page policy is added only to pages.
ServiceAnswer CardService::AnswerStatic(std::string_view contentType, std::string_view bytes,
                                        std::string_view ifNoneMatch, bool page) {
  ServiceAnswer answer;
  const std::string tag = EntityTag(programTag_, bytes);
  // Revalidated at every use: a new build's page shows at once.
  answer.headers.emplace_back("Cache-Control", "no-cache");
  answer.headers.emplace_back("ETag", tag);
  if (page) answer.headers.emplace_back("Content-Security-Policy", kPagePolicy);
  if (IfNoneMatchMatches(ifNoneMatch, tag)) {
    answer.status = 304;
    return answer;
  }
  answer.headers.emplace_back("Content-Type", contentType);
  answer.SetBody(bytes);
  return answer;
}

std::optional<Refusal> CardService::Refuse(const CardAddress& address,
                                           const CardRequest& request) const {
  // The card's own validation runs first, and its refusal wins.
  if (const CardRequestCheck check = ValidateCardRequest(request); !check.ok()) {
    return CardCheckRefusal(check);
  }
  // The first name has the card's own bound; the other texts get ours.
  const std::string units = std::to_string(kMaxTextUnits);
  // Starts at index 1, checking the names the mode draws beyond the first. Sizes count char16_t,
  // which is UTF-16 units.
  for (std::size_t i = 1; i < NamesDrawn(address.mode); ++i) {
    if (request.playerNames[i].size() > kMaxTextUnits) {
      const CardField field = CardField(int(CardField::Name1) + int(i));
      return Refusal{PageFieldLabel(field) + "不能超过 " + units + " 个字符（UTF-16 单元）！",
                     UrlFieldLabel(field) + " is longer than " + units + " UTF-16 units"};
    }
  }
  if (request.killText.size() > kMaxTextUnits) {
    return Refusal{PageFieldLabel(CardField::Kills) + "不能超过 " + units + " 个字符（UTF-16 单元）！",
                   "the kill text is longer than " + units + " UTF-16 units"};
  }
  return std::nullopt;
}

// Keeps the path and any query as sent and appends the current time. For example, path
// /card/solo/a/5.jpg with query width=400 and clock 1000 gives
// /card/solo/a/5.jpg?width=400&time=1000.
ServiceAnswer CardService::RedirectToNow(std::string_view path, std::string_view query) const {
  ServiceAnswer answer;
  answer.status = 302;
  std::string location(path);
  location += '?';
  if (!query.empty()) {
    location += query;
    location += '&';
  }
  location += "time=" + std::to_string(clock_());
  answer.headers.emplace_back("Location", std::move(location));
  // Marked no-store because every follow pins a new time, so the redirect itself must not be
  // reused.
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

ServiceAnswer CardService::AnswerShare(std::string_view path, std::string_view query,
                                       std::string_view ifNoneMatch) {
  // The share path is mapped to a card path, so share pages read and refuse exactly as cards do.
  const CardAddressRead read = ParseCardAddress(CardPathOfSharePath(path), query);
  if (read.refusal) return ErrorAnswer(400, *read.refusal);
  if (!read.address) {
    return ErrorAnswer(404, {"没有这样的分享地址：应为 /share/" + ModePlaceholder() +
                                 "/{游戏ID}…/{击杀数}?time=T。",
                             "a share page's path is /share/{solo|duo|squad}/{name}.../{kills}?time=T"});
  }
  const CardAddress& address = *read.address;
  // Refusals come before the redirect, so a bad card is never given a time.
  if (std::optional<Refusal> refusal = Refuse(address, MakeCardRequest(address))) {
    return ErrorAnswer(400, *refusal);
  }
  if (!address.time) return RedirectToNow(path, query);

  const std::string html = SharePageHtml(address, *address.time, publicUrl_);
  ServiceAnswer answer;
  // The tag is taken over the generated HTML, so the page is built even when the answer ends as a
  // 304.
  const std::string tag = EntityTag(programTag_, html);
  // Revalidated at every use, as the page: a new build's words show at once.
  answer.headers.emplace_back("Cache-Control", "no-cache");
  answer.headers.emplace_back("ETag", tag);
  answer.headers.emplace_back("Content-Security-Policy", kPagePolicy);
  if (IfNoneMatchMatches(ifNoneMatch, tag)) {
    answer.status = 304;
    return answer;
  }
  answer.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  answer.SetBody(html);
  return answer;
}

ServiceAnswer CardService::AnswerCard(std::string_view path, std::string_view query,
                                      std::string_view ifNoneMatch, bool head) {
  // A refusal (400) is tested before the empty read (404), since a readable card path with bad
  // text carries a refusal.
  const CardAddressRead read = ParseCardAddress(path, query);
  if (read.refusal) return ErrorAnswer(400, *read.refusal);
  if (!read.address) return ErrorAnswer(404, CardPathShape());
  const CardAddress& address = *read.address;

  const CardRequest request = MakeCardRequest(address);
  if (std::optional<Refusal> refusal = Refuse(address, request)) return ErrorAnswer(400, *refusal);
  // The time is pinned only after checks pass, so every card answered below has a fixed time.
  if (!address.time) return RedirectToNow(path, query);

  const CardPlan plan = PlanCard(request, *address.time);
  // The cache key is the canonical path plus time and width. Mode spelling, percent-encoding
  // choices, parameter order and ignored parameters therefore all give the same ETag, for example
  // "/card/solo/a/5.jpg?time=1&width=400".
  std::string key = CardPath(address) + "?time=" + std::to_string(*address.time);
  if (address.width) key += "&width=" + std::to_string(*address.width);
  ServiceAnswer answer;
  const std::string tag = EntityTag(programTag_, key);
  answer.headers.emplace_back("Cache-Control", kImmutable);
  answer.headers.emplace_back("ETag", tag);
  if (IfNoneMatchMatches(ifNoneMatch, tag)) {
    answer.status = 304;
    return answer;
  }

  const std::string fileName = CardFileName(request.playerNames[0], request.killText);
  if (address.format == CardFormat::Json) {
    // The JSON's image link points at the full-size JPEG with the same time and drops the width.
    CardAddress image = address;
    image.format = CardFormat::Jpeg;
    Json plain = {
        {"mode", CardModeName(address.mode)},
        {"names", address.names},
        {"kills", address.kills},
        {"template", plan.templateId},
        {"kill_score", plan.killScore},
        {"rank_score", plan.rankScore},
        {"health_score", plan.healthScore},
        {"reward", plan.rewardTotal},
        {"time", *address.time},
        {"image", CardPath(image) + "?time=" + std::to_string(*address.time)},
        {"share", SharePath(address) + "?time=" + std::to_string(*address.time)},
        {"file_name", fileName},
    };
    // Groups field keys under the name of each fit the engine reports. A fit appearing for several
    // fields becomes an array under one key.
    for (const CardFieldFit& fit : engine_.FitTexts(plan)) {
      plain[std::string(CardTextFitName(fit.fit))].push_back(CardFieldKey(fit.field));
    }
    answer.headers.emplace_back("Content-Type", kJson);
    answer.SetBody(JsonText(plain));
    return answer;
  }

  answer.headers.emplace_back("Content-Type", "image/jpeg");
  answer.headers.emplace_back("Content-Disposition",
                              CardContentDisposition(fileName, request.killText));
  // A HEAD's headers need no card but its size: it is left unsaid.
  if (head) {
    answer.sizeUnknown = true;
  } else {
    // Rendering is deferred to MakeCard, carrying the plan and the optional width.
    answer.cardToMake = CardToMake{plan, address.width};
  }
  return answer;
}

// Renders one fixed squad card at time 0 and joins a digest of its JPEG bytes to the version. A
// change in rendering output therefore changes every entity tag even under the same version. If
// the card cannot be made, the digest is empty and the tag is the version followed by a space.
std::string MakeProgramTag(CardEngine& engine, std::string_view version) {
  CardRequest request;
  request.mode = CardMode::Squad;
  request.playerNames = {u"Tavi_小明", u"Rook", u"夜行者", u"Mika"};
  request.killText = u"12";
  CardJpeg card;
  std::string digest;
  if (engine.MakeCard(PlanCard(request, 0), 100, card)) {
    std::string bytes;
    bytes.reserve(card.size());
    // The JPEG comes in pieces, so they are joined into one string before the digest.
    for (const platform::FilePiece& piece : card.pieces()) {
      bytes.append(static_cast<const char*>(piece.data), piece.size);
    }
    digest = EntityTag(version, bytes);
  }
  return std::string(version) + " " + digest;
}

}  // namespace marrowby::serve
