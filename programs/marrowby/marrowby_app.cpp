#include "programs/marrowby/marrowby_app.h"

#include <QLibraryInfo>

#include "programs/marrowby/marrowby_dlg.h"

namespace marrowby {
namespace {

// QApplication keeps references to both for its whole life.
int g_argc = 1;
char g_defaultName[] = "marrowby";
char* g_argv[2] = {nullptr, nullptr};

char** ProgramNameOnly(char* argv0) {
  g_argv[0] = argv0 != nullptr ? argv0 : g_defaultName;
  return g_argv;
}

}  // namespace

CMarrowbyApp::CMarrowbyApp(char* argv0) : QApplication(g_argc, ProgramNameOnly(argv0)) {
  setDesktopFileName(QStringLiteral(MARROWBY_APP_ID));
  // The dialog speaks Chinese; so should the file dialog and the standard
  // buttons Qt draws, when Qt's translations are installed.
  if (m_qtTexts.load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&m_qtTexts);
  }
}

bool CMarrowbyApp::InitInstance() {
  CMarrowbyDlg dialog;
  setWindowIcon(dialog.Icon());
  dialog.exec();
  return false;
}

}  // namespace marrowby
