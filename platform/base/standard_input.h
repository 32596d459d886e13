#pragma once
// Standard input a piece at a time, as bytes (no text-mode CRLF on
// Windows), for readers that digest a stream of any length.
#include <cstddef>

namespace marrowby::platform {

// Up to size bytes into buffer: how many were read, 0 at the end of the
// input (a closed pipe included), -1 with errno on a failure.
long ReadStandardInputPiece(void* buffer, std::size_t size);

}  // namespace marrowby::platform
