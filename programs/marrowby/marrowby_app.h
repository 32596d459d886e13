#pragma once
// The application object: shows the generator dialog modally and ends when
// it closes. Reads no command line, environment or settings of its own.
#include <QApplication>
#include <QTranslator>

namespace marrowby {

class CMarrowbyApp : public QApplication {
  Q_OBJECT
 public:
  // Qt gets the program's name only: the generator takes no options.
  explicit CMarrowbyApp(char* argv0);

  // Runs the dialog; false, as the process ends when the dialog closes.
  bool InitInstance();

 private:
  QTranslator m_qtTexts;
};

}  // namespace marrowby
