#include "serve/card_address.h"

#include "card/card_request_builder.h"
#include "platform/base/utf.h"
#include "platform/base/percent_encoding.h"
#include "platform/base/whole_number.h"
#include "serve/service_limits.h"

namespace marrowby::serve {
namespace {

constexpr std::string_view kCardPrefix = "/card/";

// A decoded segment or value: well-formed UTF-8 without NUL (which no
// command line can carry).
platform::Result<std::string> DecodeText(std::string_view encoded, std::string_view what) {
  std::string out;
  if (!platform::PercentDecode(encoded, out)) {
    return platform::Failure{std::string(what) + " has a '%' that is not followed by two hex digits"};
  }
  if (!platform::IsValidUtf8(out)) return platform::Failure{std::string(what) + " is not valid UTF-8"};
  if (out.find('\0') != std::string::npos) {
    return platform::Failure{std::string(what) + " holds a NUL character"};
  }
  return out;
}

platform::Result<> ParseQuery(std::string_view query, CardAddress& address) {
  using platform::Failure;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    if (key != "time" && key != "width") continue;
    platform::Result<std::string> decoded =
        DecodeText(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                   key == "time" ? "time" : "width");
    if (!decoded) return Failure{decoded.reason()};
    const std::string& value = decoded.value();
    if (key == "time") {
      if (address.time) return Failure{"time is given twice"};
      std::int64_t seconds = 0;
      if (!platform::ParseWholeNumber(value, seconds)) {
        return Failure{CardRequestRefusal({CardRequestError::BadTime, CardField::Time},
                                          CardFieldLabel(CardField::Time))};
      }
      address.time = seconds;
    } else {
      if (address.width) return Failure{"width is given twice"};
      int width = 0;
      if (!platform::ParseWholeNumber(value, width) || width < kMinScaledWidth ||
          width > kMaxScaledWidth) {
        return Failure{"width must be a whole number from " + std::to_string(kMinScaledWidth) +
                       " to " + std::to_string(kMaxScaledWidth)};
      }
      address.width = width;
    }
  }
  return {};
}

}  // namespace

const std::string& CardPathShape() {
  static const std::string kShape =
      "a card's path is /card/{solo|duo|squad}/{name}.../{kills}.jpg (or .json), with one "
      "name for solo, two for duo and four for squad";
  return kShape;
}

platform::Result<std::optional<CardAddress>> ParseCardAddress(std::string_view path,
                                                              std::string_view query) {
  const std::optional<CardAddress> notACard;
  if (!path.starts_with(kCardPrefix)) return notACard;
  std::string_view rest = path.substr(kCardPrefix.size());

  // Split on '/' before decoding; empty segments are empty names.
  std::vector<std::string_view> segments;
  for (;;) {
    const std::size_t slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
    // Far beyond any card's path; the request line's bound comes first anyway.
    if (segments.size() > 6) return notACard;
  }
  if (segments.size() < 3) return notACard;

  CardAddress address;
  std::string mode;
  if (!platform::PercentDecode(segments.front(), mode)) return notACard;
  const std::optional<CardMode> known = ParseCardMode(mode);
  if (!known) return notACard;
  address.mode = *known;
  if (segments.size() != NamesDrawn(address.mode) + 2) return notACard;

  std::string_view last = segments.back();
  if (last.ends_with(".jpg")) {
    address.format = CardFormat::Jpeg;
    last.remove_suffix(4);
  } else if (last.ends_with(".json")) {
    address.format = CardFormat::Json;
    last.remove_suffix(5);
  } else {
    return notACard;
  }

  for (std::size_t i = 1; i + 1 < segments.size(); ++i) {
    platform::Result<std::string> name =
        DecodeText(segments[i], CardFieldLabel(CardField(int(CardField::Name1) + int(i - 1))));
    if (!name) return platform::Failure{name.reason()};
    address.names.push_back(std::move(name).value());
  }
  platform::Result<std::string> kills = DecodeText(last, "the kill text");
  if (!kills) return platform::Failure{kills.reason()};
  address.kills = std::move(kills).value();
  if (platform::Result<> queryRead = ParseQuery(query, address); !queryRead) {
    return platform::Failure{queryRead.reason()};
  }
  return std::optional<CardAddress>(std::move(address));
}

std::string CardPath(const CardAddress& address) {
  std::string path(kCardPrefix);
  path += CardModeName(address.mode);
  for (const std::string& name : address.names) {
    path += '/';
    path += platform::PercentEncode(name);
  }
  path += '/';
  path += platform::PercentEncode(address.kills);
  path += address.format == CardFormat::Json ? ".json" : ".jpg";
  return path;
}

std::string CardFieldLabel(CardField field) {
  switch (field) {
    case CardField::Mode:
      return "the mode";
    case CardField::Kills:
      return "the kill text";
    case CardField::Time:
      return "time";
    default:
      return "name " + std::to_string(int(field) - int(CardField::Name1) + 1);
  }
}

CardRequest MakeCardRequest(const CardAddress& address) {
  const std::vector<std::string_view> names(address.names.begin(), address.names.end());
  return BuildCardRequest({CardModeName(address.mode), names, address.kills, std::nullopt}).request;
}

}  // namespace marrowby::serve
