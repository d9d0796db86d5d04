#include "platform/runtime/events.h"

#include <QCoreApplication>

namespace runtime {

void ProcessEvents() {
  // A quit request only marks the running loops to end, so the main loop still sees it.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

}  // namespace runtime
