// A window loaded from its design, with its units, and the process-wide record of the
// loaded windows. Internal to the run time. Lives on the UI thread.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/app/design.h"
#include "platform/app/units.h"

namespace app {

// A window's design with each event's handler resolved.
struct BoundWindow {
  WindowDesign design;
  Routine on_created = nullptr;
  std::vector<EventHandlers> unit_handlers;  // one per design.units entry
};

// A top-level window without system frame or system title, of fixed size, centred on the
// primary screen. It and its unit widgets are named (objectName) as in the design. It is
// destroyed once closed.
class RuntimeWindow final : public QWidget {
 public:
  // Creates the window hidden, with its units in design order.
  explicit RuntimeWindow(const BoundWindow& bound);
  ~RuntimeWindow() override;

  [[nodiscard]] WindowId id() const { return id_; }
  // The unit of that id; nullptr when the window has none.
  [[nodiscard]] Unit* FindUnit(UnitId unit) const;

 private:
  WindowId id_;
  std::map<UnitId, std::unique_ptr<Unit>> units_;
};

// The loaded window of that id; nullptr when none is loaded.
[[nodiscard]] RuntimeWindow* FindLoadedWindow(WindowId window);

// Whether any window is loaded.
[[nodiscard]] bool AnyWindowLoaded();

// Calls on_last_gone whenever the last loaded window has been destroyed (empty: nothing).
void SetLastWindowGoneCallback(std::function<void()> on_last_gone);

}  // namespace app
