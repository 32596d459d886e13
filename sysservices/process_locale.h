#pragma once
// XLocale: switches the C library's locale for the whole process, once, at
// start-up. On Windows "chs", Chinese (Simplified), whose narrow code page
// is 936. On Linux the narrow encoding stays UTF-8: a Chinese (Simplified)
// UTF-8 locale when one is installed, else C.UTF-8. The previous locale is
// not restored on destruction.
#include <string>

namespace marrowby {

class XLocale {
 public:
  XLocale();
  virtual ~XLocale() = default;

  // Both as setlocale(LC_ALL, ...) reported them.
  std::string previousLocale;
  std::string currentLocale;
};

}  // namespace marrowby
