#pragma once
// The process-wide objects of the client framework, built in one order and
// torn down in the reverse one:
//
//   build:    XLocale -> application object -> CUserInfo -> CClientInfo
//             (defaults) -> CUpdateInfo (version "0.0.0.0") -> CWindowMap
//   teardown: CWindowMap (releasing any windows left) -> CUpdateInfo (its
//             items) -> CClientInfo -> CUserInfo -> application -> XLocale
//
// A program makes one ProcessObjects at the top of main() and keeps it for
// the whole run; each object is then reachable from anywhere through
// TheLocale(), TheUserInfo() and so on, which give null before the object
// is built and after it is gone.
//
// The application object is the program's own (the desktop dialog's
// CMarrowbyApp, which owns the QApplication; none for the command-line
// programs). It cannot be a static, so it is made by a factory that the
// constructor calls between XLocale and CUserInfo:
//
//   int main(int argc, char** argv) {
//     char* const program = argc > 0 ? argv[0] : nullptr;
//     const marrowby::ProcessObjects process(
//         [program] { return std::make_shared<marrowby::CMarrowbyApp>(program); });
//     process.Application<marrowby::CMarrowbyApp>()->InitInstance();
//     return 0;
//   }
//
// The command-line programs have none: `const ProcessObjects process;`.
//
// Creating a QApplication sets the process locale from the environment (on
// Linux it calls setlocale(LC_ALL, "")), which would undo XLocale's switch
// to a UTF-8 locale. The constructor therefore applies XLocale's locale
// again right after the factory returns; ReapplyProcessLocale() does the
// same for a program that makes its QApplication some other way.
#include <functional>
#include <memory>
#include <optional>

#include "info/client_info.h"
#include "info/update_info.h"
#include "info/user_info.h"
#include "sysservices/process_locale.h"
#include "windowmap/window_map.h"

namespace marrowby {

// Null outside the lifetime of the ProcessObjects that holds them.
XLocale* TheLocale();
void* TheApplication();
CUserInfo* TheUserInfo();
CClientInfo* TheClientInfo();
CUpdateInfo* TheUpdateInfo();
CWindowMap* TheWindowMap();

// setlocale(LC_ALL, ...) back to what XLocale chose. False when there is no
// XLocale or the locale cannot be set.
bool ReapplyProcessLocale();

namespace process_detail {

// One process-wide object: reachable once built and until its destructor
// has returned, so that what it calls out to while being torn down (the
// window map releasing its windows) can still reach it.
template <class T>
class Slot {
 public:
  Slot() {
    object_.emplace();
    Current() = &*object_;
  }
  ~Slot() {
    object_.reset();
    Current() = nullptr;
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  static T*& Current() {
    static T* current = nullptr;
    return current;
  }

 private:
  std::optional<T> object_;
};

// The application object, whatever its type.
class ApplicationSlot {
 public:
  explicit ApplicationSlot(const std::function<std::shared_ptr<void>()>& make);
  ~ApplicationSlot();
  ApplicationSlot(const ApplicationSlot&) = delete;
  ApplicationSlot& operator=(const ApplicationSlot&) = delete;
  void* Get() const { return object_.get(); }

 private:
  std::shared_ptr<void> object_;
};

}  // namespace process_detail

class ProcessObjects {
 public:
  // makeApplication may be empty (no application object). Only one
  // ProcessObjects may exist at a time.
  explicit ProcessObjects(std::function<std::shared_ptr<void>()> makeApplication = {});
  ~ProcessObjects();
  ProcessObjects(const ProcessObjects&) = delete;
  ProcessObjects& operator=(const ProcessObjects&) = delete;

  template <class App>
  App* Application() const {
    return static_cast<App*>(application_.Get());
  }

 private:
  // Members are built in declaration order and destroyed in reverse: this
  // order is the process's start-up and exit order.
  process_detail::Slot<XLocale> locale_;
  process_detail::ApplicationSlot application_;
  process_detail::Slot<CUserInfo> user_;
  process_detail::Slot<CClientInfo> client_;
  process_detail::Slot<CUpdateInfo> update_;
  process_detail::Slot<CWindowMap> windowMap_;
};

}  // namespace marrowby
