// marrowby's start-up as main() does it, in an environment whose locale is
// not UTF-8 (LC_ALL=C): once the dialog runs, the C library's narrow
// encoding must still be the UTF-8 that XLocale chose, although creating
// the QApplication sets the locale from the environment.
#include <langinfo.h>

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "programs/marrowby/marrowby_app.h"
#include "programs/marrowby/marrowby_dlg.h"
#include "process/process_objects.h"

int main(int argc, char** argv) {
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    std::fprintf(stderr, "%s: %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok) ++failures;
  };
  char* const program = argc > 0 ? argv[0] : nullptr;
  const marrowby::ProcessObjects process(
      [program] { return std::make_shared<marrowby::CMarrowbyApp>(program); });

  bool sawDialog = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<marrowby::CMarrowbyDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll.stop();
    sawDialog = true;
    check(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0, "the narrow encoding is UTF-8");
    check(marrowby::TheLocale() != nullptr &&
              marrowby::TheLocale()->currentLocale == std::setlocale(LC_ALL, nullptr),
          "the locale is XLocale's");
    // 小明 through the C library's wide-to-narrow conversion.
    char narrow[16] = {};
    const std::size_t n = std::wcstombs(narrow, L"\u5c0f\u660e", sizeof narrow);
    check(n == 6 && std::strcmp(narrow, "\xe5\xb0\x8f\xe6\x98\x8e") == 0,
          "wide text converts to UTF-8");
    dialog->reject();
  });
  poll.start();
  process.Application<marrowby::CMarrowbyApp>()->InitInstance();
  check(sawDialog, "the dialog ran");
  return failures == 0 ? 0 : 1;
}
