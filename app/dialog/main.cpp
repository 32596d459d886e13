// marrowby: the desktop generator. Process-wide objects are made in start-up
// order and torn down in reverse; the dialog runs once and the process ends.
#include <clocale>

#include "app/dialog/marrowby_app.h"
#include "sysservices/process_locale.h"

int main(int argc, char** argv) {
  const marrowby::XLocale locale;
  marrowby::CMarrowbyApp app(argc > 0 ? argv[0] : nullptr);
  // QApplication sets the locale from the environment; the process keeps
  // XLocale's, so the narrow encoding stays UTF-8.
  std::setlocale(LC_ALL, locale.currentLocale.c_str());
  app.InitInstance();
  return 0;
}
