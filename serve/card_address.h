#pragma once
// The URL of a card holds the whole request, so a link is the card:
//
//   /card/{mode}/{name 1}[/{name 2}...]/{kills}.jpg|.json[?time=T][&width=N]
//
// mode is any spelling of card_mode.h's table (solo, duo, squad in any case,
// or 单排, 双排, 四排), then one segment per name
// the mode draws (1, 2 or 4, in card order), then the kill text as typed.
// Segments are percent-encoded UTF-8, decoded after the path is split, so
// "%2F" is a '/' inside a name. Parameters other than time and width are
// ignored (chat apps append their own).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/card_request.h"
#include "serve/refusal.h"

namespace marrowby::serve {

enum class CardFormat { Jpeg, Json };

struct CardAddress {
  CardMode mode = CardMode::Solo;
  std::vector<std::string> names;  // UTF-8, decoded; as many as the mode draws
  std::string kills;               // UTF-8, decoded
  CardFormat format = CardFormat::Jpeg;
  std::optional<std::int64_t> time;  // seconds, as marrowby-card --time
  std::optional<int> width;          // a scaled copy, kMinScaledWidth..kMaxScaledWidth
};

// What a target read as: a card's address; or a card's path that cannot be
// read (400), with the refusal; or neither, not a card's path at all (404,
// told with CardPathShape()).
struct CardAddressRead {
  std::optional<CardAddress> address;
  std::optional<Refusal> refusal;
};

// A card's address from the target: path is the part before '?', still
// encoded; query what follows it. No refusal quotes anything of the URL.
CardAddressRead ParseCardAddress(std::string_view path, std::string_view query);

// What a card's path looks like, for a 404.
const Refusal& CardPathShape();

// The canonical path of the card (English mode, every segment encoded),
// without the query.
std::string CardPath(const CardAddress& address);

// The request the card code checks and plans, from the card's one builder.
CardRequest MakeCardRequest(const CardAddress& address);

}  // namespace marrowby::serve
