/*
 * Reads a card's target into a CardAddress and writes the canonical path back out. The path is
 * split on '/' while still encoded, and the mode segment decides how many name segments must
 * follow. A .jpg or .json suffix sets the format, then each name and the kill text are decoded and
 * checked, and only then is the query read. Shapes that cannot be a card give an empty result,
 * which means 404. Readable shapes with bad text give a bilingual Refusal, which means 400.
 */
#include "serve/card_address.h"

#include "card/card_request_builder.h"
#include "platform/base/utf.h"
#include "platform/base/percent_encoding.h"
#include "platform/base/whole_number.h"
#include "serve/service_limits.h"

namespace marrowby::serve {
namespace {

constexpr std::string_view kCardPrefix = "/card/";

// The two names of a field or parameter in a refusal.
struct Named {
  std::string chinese;
  std::string english;
};

Named FieldNames(CardField field) { return {PageFieldLabel(field), UrlFieldLabel(field)}; }

// A decoded segment or value: well-formed UTF-8 without NUL (which no
// command line can carry).
std::optional<Refusal> DecodeText(std::string_view encoded, const Named& what, std::string& out) {
  // The checks run in this order, so the first failing one decides the refusal. Each refusal names
  // the field in both languages but never quotes its text.
  if (!platform::PercentDecode(encoded, out)) {
    return Refusal{what.chinese + "里的“%”后面不是两位十六进制数字。",
                   what.english + " has a '%' that is not followed by two hex digits"};
  }
  if (!platform::IsValidUtf8(out)) {
    return Refusal{what.chinese + "不是有效的 UTF-8 文字。", what.english + " is not valid UTF-8"};
  }
  if (out.find('\0') != std::string::npos) {
    return Refusal{what.chinese + "不能含有 NUL 字符！", what.english + " holds a NUL character"};
  }
  return std::nullopt;
}

// Walks the '&'-separated pairs and fills only time and width. Any other key is skipped without
// being decoded.
std::optional<Refusal> ParseQuery(std::string_view query, CardAddress& address) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    // Keys are compared as sent, not decoded. Empty pairs such as those from "&&" have an empty
    // key and are skipped.
    if (key != "time" && key != "width") continue;
    const Named name{std::string(key), std::string(key)};
    std::string value;
    // A pair with no '=' is read with an empty value.
    if (auto refused = DecodeText(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                                  name, value)) {
      return refused;
    }
    if (key == "time") {
      // A repeated key is refused rather than letting the later value win.
      if (address.time) return Refusal{"time 只能给一次。", "time is given twice"};
      std::int64_t seconds = 0;
      if (!platform::ParseWholeNumber(value, seconds)) {
        return CardCheckRefusal({CardRequestError::BadTime, CardField::Time});
      }
      address.time = seconds;
    } else {
      if (address.width) return Refusal{"width 只能给一次。", "width is given twice"};
      int width = 0;
      // A width that does not parse and one outside the range get the same refusal, which quotes
      // both bounds.
      if (!platform::ParseWholeNumber(value, width) || width < kMinScaledWidth ||
          width > kMaxScaledWidth) {
        const std::string low = std::to_string(kMinScaledWidth);
        const std::string high = std::to_string(kMaxScaledWidth);
        return Refusal{"width 必须是 " + low + " 到 " + high + " 之间的整数。",
                       "width must be a whole number from " + low + " to " + high};
      }
      address.width = width;
    }
  }
  return std::nullopt;
}

}  // namespace

// Built once, on the first call, from the mode captions, so the Chinese text follows the mode
// table.
const Refusal& CardPathShape() {
  static const Refusal kShape{
      "没有这样的图片地址：应为 /card/" + ModePlaceholder() +
          "/{游戏ID}…/{击杀数}.jpg（或 .json），" + std::string(CardModeCaption(CardMode::Solo)) +
          "一个游戏ID，" + std::string(CardModeCaption(CardMode::Duo)) + "两个，" +
          std::string(CardModeCaption(CardMode::Squad)) + "四个。",
      "a card's path is /card/{solo|duo|squad}/{name}.../{kills}.jpg (or .json), with one "
      "name for solo, two for duo and four for squad"};
  return kShape;
}

CardAddressRead ParseCardAddress(std::string_view path, std::string_view query) {
  const CardAddressRead notACard;
  const auto refused = [](Refusal refusal) {
    CardAddressRead read;
    read.refusal = std::move(refusal);
    return read;
  };
  // Any other prefix is neither a card nor a refusal, so the caller answers 404.
  if (!path.starts_with(kCardPrefix)) return notACard;
  std::string_view rest = path.substr(kCardPrefix.size());

  // Split on '/' before decoding; empty segments are empty names.
  std::vector<std::string_view> segments;
  // For example, "solo/a/5.jpg" splits into "solo", "a" and "5.jpg". A trailing '/' adds an empty
  // last segment, which then fails the suffix test below.
  for (;;) {
    const std::size_t slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
    // Far beyond any card's path; the request line's bound comes first anyway.
    if (segments.size() > 6) return notACard;
  }
  // Fewer than three segments cannot hold a mode, a name and the kill text.
  if (segments.size() < 3) return notACard;

  CardAddress address;
  std::string mode;
  // A mode segment that fails to decode or names no known mode counts as not a card (404), not as
  // a refusal.
  if (!platform::PercentDecode(segments.front(), mode)) return notACard;
  const std::optional<CardMode> known = ParseCardMode(mode);
  if (!known) return notACard;
  address.mode = *known;
  // The count must be the mode's names plus the mode and kill segments. For example, solo needs
  // three segments and squad needs six.
  if (segments.size() != NamesDrawn(address.mode) + 2) return notACard;

  std::string_view last = segments.back();
  // The suffix is matched and removed on the still-encoded text. Only what remains is decoded as
  // the kill text.
  if (last.ends_with(".jpg")) {
    address.format = CardFormat::Jpeg;
    last.remove_suffix(4);
  } else if (last.ends_with(".json")) {
    address.format = CardFormat::Json;
    last.remove_suffix(5);
  } else {
    return notACard;
  }

  // Segment i holds name i, so its refusal names the field counted from Name1.
  for (std::size_t i = 1; i + 1 < segments.size(); ++i) {
    std::string name;
    const CardField field = CardField(int(CardField::Name1) + int(i - 1));
    if (auto refusal = DecodeText(segments[i], FieldNames(field), name)) return refused(*refusal);
    address.names.push_back(std::move(name));
  }
  if (auto refusal = DecodeText(last, FieldNames(CardField::Kills), address.kills)) {
    return refused(*refusal);
  }
  // The query is read only after the whole path has read cleanly.
  if (auto refusal = ParseQuery(query, address)) return refused(*refusal);
  CardAddressRead read;
  read.address = std::move(address);
  return read;
}

// The inverse of ParseCardAddress's path part. It always writes the English mode name and encodes
// every segment, so differently spelled targets for the same card give the same path.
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

CardRequest MakeCardRequest(const CardAddress& address) {
  // The views point into address.names, so the address must stay alive while the builder reads
  // them.
  const std::vector<std::string_view> names(address.names.begin(), address.names.end());
  return BuildCardRequest({CardModeName(address.mode), names, address.kills, std::nullopt}).request;
}

}  // namespace marrowby::serve
