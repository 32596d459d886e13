#include "sysservices/process_locale.h"

#include <clocale>

namespace marrowby {

XLocale::XLocale() {
  if (const char* before = std::setlocale(LC_ALL, nullptr)) previousLocale = before;
  // Chinese (Simplified): the runtime's name for code page 936.
  if (const char* now = std::setlocale(LC_ALL, "chs")) {
    currentLocale = now;
  } else if (const char* unchanged = std::setlocale(LC_ALL, nullptr)) {
    currentLocale = unchanged;
  }
}

}  // namespace marrowby
