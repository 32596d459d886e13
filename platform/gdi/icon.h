#pragma once
#include "platform/gdi/gdi_types.h"

namespace marrowby::platform {

// Copies both bitmaps; the caller keeps (and deletes) its own.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);

}  // namespace marrowby::platform
