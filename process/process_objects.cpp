/*
 * Backs the accessors of the process-wide objects: each typed object's pointer lives in the static
 * of its Slot, the application's untyped pointer in the function-local static below.
 * ApplicationSlot publishes that pointer after the factory returns and then reapplies XLocale's
 * locale, which relies on the XLocale slot being built first.
 */
#include "process/process_objects.h"

#include <clocale>

namespace marrowby {
namespace {

// A function-local static starts as null before any ApplicationSlot can write to it.
void*& CurrentApplication() {
  static void* current = nullptr;
  return current;
}

}  // namespace

XLocale* TheLocale() { return process_detail::Slot<XLocale>::Current(); }
void* TheApplication() { return CurrentApplication(); }
CUserInfo* TheUserInfo() { return process_detail::Slot<CUserInfo>::Current(); }
CClientInfo* TheClientInfo() { return process_detail::Slot<CClientInfo>::Current(); }
CUpdateInfo* TheUpdateInfo() { return process_detail::Slot<CUpdateInfo>::Current(); }
CWindowMap* TheWindowMap() { return process_detail::Slot<CWindowMap>::Current(); }

bool ReapplyProcessLocale() {
  const XLocale* locale = TheLocale();
  // An empty locale name returns false without calling setlocale.
  return locale != nullptr && !locale->currentLocale.empty() &&
         std::setlocale(LC_ALL, locale->currentLocale.c_str()) != nullptr;
}

namespace process_detail {

ApplicationSlot::ApplicationSlot(const std::function<std::shared_ptr<void>()>& make) {
  // An empty factory leaves object_ null, so TheApplication gives null.
  if (make) object_ = make();
  CurrentApplication() = object_.get();
  // A QApplication has just set the locale from the environment.
  ReapplyProcessLocale();
}

ApplicationSlot::~ApplicationSlot() {
  object_.reset();  // before XLocale, which outlives it
  // Cleared only after reset, so code run while the application object is destroyed still reaches
  // it through TheApplication.
  CurrentApplication() = nullptr;
}

}  // namespace process_detail

ProcessObjects::ProcessObjects(std::function<std::shared_ptr<void>()> makeApplication)
    : application_(makeApplication) {}

ProcessObjects::~ProcessObjects() = default;

}  // namespace marrowby
