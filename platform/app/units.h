// The units of a loaded window: each holds its property values and shows them through its
// kit widget or timer. Internal to the run time. Live on the UI thread.
#pragma once

#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/app/design.h"
#include "platform/app/program.h"
#include "platform/app/property.h"

class QWidget;

namespace app {

// The handler bound to each event name of a unit ("Tick", "Click"); absent: none.
using EventHandlers = std::map<std::string, Routine, std::less<>>;

class Unit {
 public:
  virtual ~Unit() = default;

  // Converts value to the property's kind and shows it; a number the unit's type does not
  // know is kept as given.
  void Write(PropertyNumber property, const PropertyValue& value);
  // See RuntimeReadProperty.
  [[nodiscard]] PropertyValue Read(PropertyNumber property) const;

 protected:
  enum class Kind { kUnknown, kInt, kBool, kText };

  [[nodiscard]] virtual Kind KindOf(PropertyNumber property) const = 0;
  // Shows a known property's value, already of its kind.
  virtual void Set(PropertyNumber property, const PropertyValue& value) = 0;
  // A known property's value as the unit shows it now.
  [[nodiscard]] virtual PropertyValue Get(PropertyNumber property) const = 0;

 private:
  std::map<PropertyNumber, PropertyValue> unknown_;
};

// Whether units of type have an event of that name.
[[nodiscard]] bool HasEvent(UnitType type, std::string_view event);

// Creates the unit of design as a child of window (timers are not widgets) with its stored
// settings and its events bound.
[[nodiscard]] std::unique_ptr<Unit> CreateUnit(const UnitDesign& design, QWidget* window,
                                               const EventHandlers& handlers);

}  // namespace app
