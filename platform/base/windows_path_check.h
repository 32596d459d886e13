#pragma once
// Whether Windows would write a file under a path a person gave (an
// --output, a card's file name), and if not, why in words. Windows parses a
// path's text itself: a name it cannot hold, or one that names a device
// rather than a file, would otherwise fail with a vague error or, worse,
// write to a device (NUL swallows a card, COM1 waits on a serial port).
//
// Taken: drive paths (C:\cards\a.jpg, C:/cards/a.jpg), relative paths, UNC
// paths (\\server\share\a.jpg), the long-path form (\\?\C:\...), and any
// length (the writer adds \\?\ past 260 characters) and any Unicode name
// (the writer calls the wide functions only).
// Refused: an empty path; a reserved device name as any part, with or
// without an extension or trailing spaces (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, COM¹-COM³, LPT¹-LPT³, CONIN$, CONOUT$: "nul.jpg", "Com1 .txt");
// a part ending in a dot or a space (Windows drops them, so another file
// would be written); the characters < > " | ? * and controls; a ':' beyond
// the drive's (an alternate data stream); a drive-relative path ("C:a.jpg",
// written in that drive's current folder, which a person rarely means); the
// device namespace (\\.\); a UNC path without its share; a part longer than
// 255 UTF-16 units; text that is not UTF-8.
//
// Pure text rules, the same on every system, so they are tested anywhere;
// the writer applies them on Windows only.
#include <string_view>

#include "platform/base/result.h"

namespace marrowby::platform {

Result<> CheckWindowsPath(std::string_view utf8Path);

}  // namespace marrowby::platform
