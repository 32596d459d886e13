#pragma once
// One card of a batch, as the parent settles it and a worker makes it; as
// bytes for the job frame, since a worker started anew (Windows) knows
// nothing else of the batch.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "card/card_request.h"

namespace marrowby {

struct CardJob {
  std::size_t row = 0;  // the parent's only: not carried
  CardPlan plan;
  std::string path;
  int quality = 100;
};

std::string CardJobBytes(const CardJob& job);
// None when the bytes are not a whole job.
std::optional<CardJob> CardJobFromBytes(std::string_view bytes);

}  // namespace marrowby
