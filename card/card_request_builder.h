#pragma once
// The one way from the texts a front end receives to a CardRequest: the
// command line's options, a batch row, a card's URL and the dialog's fields
// all come as UTF-8 and go through BuildCardRequest, then
// ValidateCardRequest, so that the same texts get the same answer anywhere.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "card/card_request.h"

namespace marrowby {

struct CardRequestFields {
  std::string_view mode;               // a spelling of the mode table (card_mode.h)
  std::vector<std::string_view> names;  // card order; missing ones are empty, a fifth is ignored
  std::string_view kills;              // exactly as typed
  std::optional<std::string_view> time;  // seconds since 1970; none: the caller's clock
};

struct BuiltCardRequest {
  CardRequest request;
  std::optional<std::int64_t> time;
  // Valid, or UnknownMode (field Mode) or BadTime (field Time). The texts'
  // own checks are ValidateCardRequest's.
  CardRequestCheck check;
};

// Names and the kill text are converted from UTF-8 (a malformed sequence
// becomes U+FFFD); the mode is read from the table, the time as a whole
// number.
BuiltCardRequest BuildCardRequest(const CardRequestFields& fields);

}  // namespace marrowby
