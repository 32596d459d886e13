/*
 * Checks ProcessObjects, which builds the process-wide objects reached through TheLocale through
 * TheWindowMap and takes them down again when it leaves scope. Reachable turns those six accessors
 * into one letter each, or '-'. The test classes log that string when built and when released, so
 * the log shows the order of both phases. The locale tests run in forked children started in the C
 * locale.
 */
#include "process/process_objects.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#ifdef MARROWBY_HAVE_QT_CORE
#include <QCoreApplication>
#endif

namespace marrowby {
namespace {

using Log = std::vector<std::string>;

// What exists at a moment, as the framework's code would find it.
std::string Reachable() {
  std::string s;
  s += TheLocale() ? "L" : "-";
  s += TheApplication() ? "A" : "-";
  s += TheUserInfo() ? "U" : "-";
  s += TheClientInfo() ? "C" : "-";
  s += TheUpdateInfo() ? "M" : "-";
  s += TheWindowMap() ? "W" : "-";
  return s;
}

struct TestApplication {
  // This runs inside the factory call, so the logged string shows what existed before the
  // application: the locale only.
  explicit TestApplication(Log& log) : log_(log) { log_.push_back("app built, " + Reachable()); }
  ~TestApplication() { log_.push_back("app gone, " + Reachable()); }
  Log& log_;
};

// A window still registered at exit: released while the map is torn down,
// with the manifest still there.
struct ExitWindow final : IMappedWindow {
  explicit ExitWindow(Log& log) : log_(log) {}
  void ReleaseWindow() override { log_.push_back("window released, " + Reachable()); }
  bool QueryAny() override { return false; }
  std::int32_t GetWindowId() override { return 1; }
  void SetMapKey(std::int32_t) override {}
  void SetWindowMap(IWindowMap*) override {}
  bool QueryAll() override { return true; }
  Log& log_;
};

TEST(ProcessObjects, BuiltInStartUpOrderAndTornDownInExitOrder) {
  Log log;
  // Declared outside the ProcessObjects scope, so the window is still alive when the map releases
  // it during teardown.
  ExitWindow window(log);
  EXPECT_EQ(Reachable(), "------");
  {
    ProcessObjects process([&] { return std::make_shared<TestApplication>(log); });
    log.push_back("running, " + Reachable());
    EXPECT_EQ(TheApplication(), process.Application<TestApplication>());
    EXPECT_EQ(std::u16string(TheUpdateInfo()->GetVersion()), u"0.0.0.0");
    EXPECT_EQ(TheUpdateInfo()->GetItemCount(), 0u);
    EXPECT_EQ(std::u16string(TheClientInfo()->GetApp()), u"test");
    EXPECT_EQ(TheClientInfo()->GetInterval(), 3u);
    EXPECT_EQ(TheUserInfo()->GetStyle(), 0u);
    EXPECT_EQ(TheWindowMap()->Size(), 0u);
    // The window stays registered, so tearing down the map calls ReleaseWindow and logs the third
    // line.
    TheWindowMap()->Add(1, &window);
  }
  // The map goes first, while every object is still reachable. The user, client and update infos
  // are gone before the application, which still finds itself and the locale while it is
  // destroyed.
  EXPECT_EQ(log, (Log{
                     "app built, L-----",
                     "running, LAUCMW",
                     "window released, LAUCMW",
                     "app gone, LA----",
                 }));
  EXPECT_EQ(Reachable(), "------");
}

bool NarrowEncodingIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) return false;
  std::mbstate_t state{};
  wchar_t wide = 0;
  // Both the codeset name and a real conversion are required: the three bytes must decode as one
  // UTF-8 sequence to the wide character the code names.
  return std::mbrtowc(&wide, "\xE4\xB8\xAD", 3, &state) == 3 && wide == L'\u4E2D';
}

// Runs body in a child with the environment asking for the plain C locale,
// so that whatever sets the locale "from the environment" picks ASCII.
int InCLocaleChild(const std::function<bool()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C", 1);
    // _exit skips atexit handlers and the test framework's teardown in the child, and no locale
    // change reaches the parent.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Gives -1 when the child did not exit normally, such as on a signal, which fails the comparison
  // with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessObjects, LocaleStaysUtf8AfterTheApplicationResetsIt) {
  EXPECT_EQ(InCLocaleChild([] {
              ProcessObjects process([] {
                std::setlocale(LC_ALL, "");  // what a GUI toolkit does on start
                return std::shared_ptr<void>();
              });
              // Under LANG=C the factory's setlocale picks ASCII, so UTF-8 here means
              // ProcessObjects set its locale again after the factory returned.
              return NarrowEncodingIsUtf8();
            }),
            0);
  EXPECT_EQ(InCLocaleChild([] {
              ProcessObjects process;
              std::setlocale(LC_ALL, "C");
              return ReapplyProcessLocale() && NarrowEncodingIsUtf8();
            }),
            0);
  EXPECT_FALSE(ReapplyProcessLocale()) << "no XLocale outside ProcessObjects";
}

#ifdef MARROWBY_HAVE_QT_CORE
TEST(ProcessObjects, LocaleStaysUtf8WithAQtApplication) {
  EXPECT_EQ(InCLocaleChild([] {
              // These are static because QCoreApplication keeps references to argc and argv for
              // its whole life, beyond this lambda's frame.
              static int argc = 1;
              static char name[] = "process_tests";
              static char* argv[] = {name, nullptr};
              ProcessObjects process([] {
                return std::shared_ptr<void>(std::make_shared<QCoreApplication>(argc, argv));
              });
              return process.Application<QCoreApplication>() == QCoreApplication::instance() &&
                     NarrowEncodingIsUtf8();
            }),
            0);
}
#endif

}  // namespace
}  // namespace marrowby
