#pragma once
// Memory that processes forked after its making share: counters the service's
// workers add to and the supervisor reads.
#include <cstddef>

namespace marrowby::platform {

// size bytes of zeroed pages shared with every child forked later; null on
// failure. Freed by ReleaseSharedPages with the same size.
void* MakeSharedPages(std::size_t size);
void ReleaseSharedPages(void* pages, std::size_t size);

}  // namespace marrowby::platform
