#include "serve/card_address.h"

#include <charconv>

#include "platform/base/utf.h"
#include "platform/base/percent_encoding.h"
#include "serve/service_limits.h"

namespace marrowby::serve {
namespace {

constexpr std::string_view kCardPrefix = "/card/";

struct ModeName {
  std::string_view name;
  CardMode mode;
};
constexpr ModeName kModeNames[] = {
    {"solo", CardMode::Solo},   {"duo", CardMode::Duo},    {"squad", CardMode::Squad},
    {"单排", CardMode::Solo}, {"双排", CardMode::Duo}, {"四排", CardMode::Squad},
};

CardAddressResult Fail(int status, std::string message) {
  CardAddressResult result;
  result.status = status;
  result.error = std::move(message);
  return result;
}

// A decoded segment or value: well-formed UTF-8 without NUL (which no
// command line can carry).
bool DecodeText(std::string_view encoded, std::string& out, std::string_view what,
                std::string& error) {
  if (!platform::PercentDecode(encoded, out)) {
    error = std::string(what) + " has a '%' that is not followed by two hex digits";
    return false;
  }
  if (!platform::IsValidUtf8(out)) {
    error = std::string(what) + " is not valid UTF-8";
    return false;
  }
  if (out.find('\0') != std::string::npos) {
    error = std::string(what) + " holds a NUL character";
    return false;
  }
  return true;
}

template <class T>
bool ParseWhole(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string NameLabel(std::size_t index) { return "name " + std::to_string(index + 1); }

std::string ParseQuery(std::string_view query, CardAddress& address) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    if (key != "time" && key != "width") continue;
    std::string value;
    std::string error;
    if (!DecodeText(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                    value, key == "time" ? "time" : "width", error)) {
      return error;
    }
    if (key == "time") {
      if (address.time) return "time is given twice";
      std::int64_t seconds = 0;
      if (!ParseWhole(value, seconds)) return "time must be a whole number of seconds";
      address.time = seconds;
    } else {
      if (address.width) return "width is given twice";
      int width = 0;
      if (!ParseWhole(value, width) || width < kMinScaledWidth || width > kMaxScaledWidth) {
        return "width must be a whole number from " + std::to_string(kMinScaledWidth) + " to " +
               std::to_string(kMaxScaledWidth);
      }
      address.width = width;
    }
  }
  return {};
}

}  // namespace

CardAddressResult ParseCardAddress(std::string_view path, std::string_view query) {
  static const std::string kShape =
      "a card's path is /card/{solo|duo|squad}/{name}.../{kills}.jpg (or .json), with one "
      "name for solo, two for duo and four for squad";
  if (!path.starts_with(kCardPrefix)) return Fail(404, kShape);
  std::string_view rest = path.substr(kCardPrefix.size());

  // Split on '/' before decoding; empty segments are empty names.
  std::vector<std::string_view> segments;
  for (;;) {
    const std::size_t slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
    // Far beyond any card's path; the request line's bound comes first anyway.
    if (segments.size() > 6) return Fail(404, kShape);
  }
  if (segments.size() < 3) return Fail(404, kShape);

  CardAddressResult result;
  CardAddress& address = result.address;
  std::string mode;
  if (!platform::PercentDecode(segments.front(), mode)) return Fail(404, kShape);
  const ModeName* known = nullptr;
  for (const ModeName& m : kModeNames) {
    if (m.name == mode) known = &m;
  }
  if (known == nullptr) return Fail(404, kShape);
  address.mode = known->mode;
  if (segments.size() != NamesDrawn(address.mode) + 2) return Fail(404, kShape);

  std::string_view last = segments.back();
  if (last.ends_with(".jpg")) {
    address.format = CardFormat::Jpeg;
    last.remove_suffix(4);
  } else if (last.ends_with(".json")) {
    address.format = CardFormat::Json;
    last.remove_suffix(5);
  } else {
    return Fail(404, kShape);
  }

  std::string error;
  for (std::size_t i = 1; i + 1 < segments.size(); ++i) {
    std::string& name = address.names.emplace_back();
    if (!DecodeText(segments[i], name, NameLabel(i - 1), error)) return Fail(400, error);
  }
  if (!DecodeText(last, address.kills, "the kill text", error)) return Fail(400, error);
  error = ParseQuery(query, address);
  if (!error.empty()) return Fail(400, error);
  return result;
}

std::string CardPath(const CardAddress& address) {
  static constexpr std::string_view kModes[] = {"solo", "duo", "squad"};
  const auto mode = static_cast<std::size_t>(address.mode);
  std::string path(kCardPrefix);
  path += kModes[mode < 3 ? mode : 0];
  for (const std::string& name : address.names) {
    path += '/';
    path += platform::PercentEncode(name);
  }
  path += '/';
  path += platform::PercentEncode(address.kills);
  path += address.format == CardFormat::Json ? ".json" : ".jpg";
  return path;
}

CardRequest MakeCardRequest(const CardAddress& address) {
  CardRequest request;
  request.mode = address.mode;
  for (std::size_t i = 0; i < address.names.size() && i < 4; ++i) {
    request.playerNames[i] = platform::Utf8ToUtf16(address.names[i]);
  }
  request.killText = platform::Utf8ToUtf16(address.kills);
  return request;
}

}  // namespace marrowby::serve
