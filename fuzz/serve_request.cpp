// Fuzzes what marrowby-serve reads from a client before any card is made:
// the head's bounds as the HTTP layer judges them, the whole head through
// Beast's parser, the Host field and the target's forms, then the card's URL
// (path segments, percent-decoding, UTF-8, query) and If-None-Match. Input
// that is no head is taken as a target itself. Whatever
// the URL reader accepts must be a card address that writes back to a path
// which reads again as the same address.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/utf.h"
#include "serve/card_address.h"
#include "serve/entity_tag.h"
#include "serve/request_head.h"
#include "serve/service_limits.h"

namespace http = boost::beast::http;
using namespace marrowby::serve;

namespace {

void CheckAddress(std::string_view target) {
  const std::size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
  const CardAddressRead read = ParseCardAddress(path, query);
  if (read.refusal) {
    if (read.address || read.refusal->chinese.empty() || read.refusal->english.empty()) std::abort();
    return;
  }
  if (!read.address) return;  // not a card's path: 404
  const CardAddress& address = *read.address;
  if (address.names.size() != NamesDrawn(address.mode)) std::abort();
  for (const std::string& name : address.names) {
    if (!marrowby::platform::IsValidUtf8(name) || name.find('\0') != std::string::npos) std::abort();
  }
  if (!marrowby::platform::IsValidUtf8(address.kills)) std::abort();
  if (address.width && (*address.width < kMinScaledWidth || *address.width > kMaxScaledWidth)) {
    std::abort();
  }
  const CardAddressRead again = ParseCardAddress(CardPath(address), "");
  if (!again.address || again.address->mode != address.mode ||
      again.address->names != address.names || again.address->kills != address.kills ||
      again.address->format != address.format) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HeadScan scan = ScanRequestHead(bytes);
  if (scan.state == HeadState::Whole &&
      (scan.bytes > bytes.size() || scan.bytes > kMaxRequestHeadBytes)) {
    std::abort();
  }
  if (scan.state == HeadState::Whole) {
    http::request_parser<http::empty_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(kMaxRequestHeadBytes));
    parser.body_limit(0);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(bytes.data(), scan.bytes), ec);
    if (!ec && parser.is_header_done()) {
      const auto& request = parser.get();
      if (const auto host = request.find(http::field::host); host != request.end()) {
        IsValidHostField(std::string_view(host->value().data(), host->value().size()));
      }
      const std::optional<std::string> target =
          OriginFormTarget(std::string_view(request.target().data(), request.target().size()));
      if (!target) return 0;
      if (!target->starts_with('/')) std::abort();
      CheckAddress(*target);
      const auto field = request.find(http::field::if_none_match);
      const std::string tag = EntityTag("fuzz", *target);
      if (field != request.end()) IfNoneMatchMatches(std::string(field->value()), tag);
      return 0;
    }
  }
  CheckAddress(bytes);
  IfNoneMatchMatches(bytes, EntityTag("fuzz", bytes));
  return 0;
}
