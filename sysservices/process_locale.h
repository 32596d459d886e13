#pragma once
// XLocale: switches the C library's locale for the whole process, once, at
// start-up. The narrow encoding is UTF-8: a Chinese (Simplified) UTF-8
// locale when one is installed, else C.UTF-8. The previous locale is not
// restored on destruction.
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
