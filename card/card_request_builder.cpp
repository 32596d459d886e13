/*
 * Converts a front end's UTF-8 fields into a CardRequest and stops at the first failing field: an
 * unknown mode returns before any name is set, a bad time after names and kills are converted.
 */
#include "card/card_request_builder.h"

#include "platform/base/utf.h"
#include "platform/base/whole_number.h"

namespace marrowby {

BuiltCardRequest BuildCardRequest(const CardRequestFields& fields) {
  BuiltCardRequest built;
  const std::optional<CardMode> mode = ParseCardMode(fields.mode);
  if (!mode) {
    built.check = {CardRequestError::UnknownMode, CardField::Mode};
    return built;
  }
  built.request.mode = *mode;
  // Names past the request's slots are dropped; slots without a name keep their defaults.
  for (std::size_t i = 0; i < fields.names.size() && i < built.request.playerNames.size(); ++i) {
    built.request.playerNames[i] = platform::Utf8ToUtf16(fields.names[i]);
  }
  built.request.killText = platform::Utf8ToUtf16(fields.kills);
  if (fields.time) {
    std::int64_t seconds = 0;
    if (!platform::ParseWholeNumber(*fields.time, seconds)) {
      built.check = {CardRequestError::BadTime, CardField::Time};
      return built;
    }
    built.time = seconds;
  }
  return built;
}

}  // namespace marrowby
