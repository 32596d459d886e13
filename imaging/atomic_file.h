#pragma once
// The system's one file writer lives at the bottom layer (platform/base), so
// that resources, links and records use it as well as images.
#include "platform/base/atomic_file.h"

namespace marrowby {

using platform::WriteFileAtomically;

}  // namespace marrowby
