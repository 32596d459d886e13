#include "sysservices/process_locale.h"

#include <clocale>

namespace marrowby {

XLocale::XLocale() {
  if (const char* before = std::setlocale(LC_ALL, nullptr)) previousLocale = before;
  // Spellings differ between systems; the first that is installed wins.
  // glibc keeps the C one in C.utf8: asking for that spelling first spares
  // a failed open per category.
  for (const char* name : {"zh_CN.UTF-8", "zh_CN.utf8", "C.utf8", "C.UTF-8"}) {
    if (const char* now = std::setlocale(LC_ALL, name)) {
      currentLocale = now;
      return;
    }
  }
  if (const char* now = std::setlocale(LC_ALL, nullptr)) currentLocale = now;
}

}  // namespace marrowby
