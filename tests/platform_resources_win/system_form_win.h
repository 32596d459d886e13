#pragma once
// Two standard resource types read back as the system's own calls see them
// (apart from platform/resources: windows.h and its macros stay in the .cpp).
#include <string>

// String id through LoadStringW, as its UTF-16LE bytes; empty when missing.
std::string SystemString(int id);
// Icon group id as the .ico file it was made from: the directory with each
// image's offset, then the images (RT_ICON) in order; empty when missing.
std::string SystemIconFile(int id);
