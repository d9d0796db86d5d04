/*
 * Routes property reads and writes to the unit found through the record of loaded windows. When
 * the window or unit is absent, a write does nothing and a read returns an empty PropertyValue.
 */
#include "platform/app/property.h"

#include "platform/app/runtime_window.h"

namespace app {
namespace {

Unit* FindLoadedUnit(WindowId window, UnitId unit) {
  const RuntimeWindow* loaded = FindLoadedWindow(window);
  return loaded == nullptr ? nullptr : loaded->FindUnit(unit);
}

}  // namespace

void RuntimeWriteProperty(WindowId window, UnitId unit, PropertyNumber property,
                          const PropertyValue& value) {
  if (Unit* target = FindLoadedUnit(window, unit)) target->Write(property, value);
}

PropertyValue RuntimeReadProperty(WindowId window, UnitId unit, PropertyNumber property) {
  const Unit* source = FindLoadedUnit(window, unit);
  return source == nullptr ? PropertyValue() : source->Read(property);
}

}  // namespace app
