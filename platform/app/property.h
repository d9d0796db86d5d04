// Reading and writing the properties of loaded windows' units by window id, unit id and
// property number (see unit_types.h). Call on the UI thread only.
#pragma once

#include <cstdint>
#include <variant>

#include "platform/app/unit_types.h"
#include "platform/runtime/text.h"

namespace app {

// A property value: empty (std::monostate), a 32-bit integer, a bool or a Text.
using PropertyValue = std::variant<std::monostate, int32_t, bool, runtime::Text>;

// Sets the property and the unit shows the new value at once. The value is copied and
// converted to the property's kind (an integer to its decimal text, a text to the number it
// begins with, a bool to 0 or 1 and back). A window or unit that is not loaded (or no longer
// is) makes this do nothing. RuntimeWriteProperty(w, u, label_ex::kCaption, Text("ok")).
void RuntimeWriteProperty(WindowId window, UnitId unit, PropertyNumber property,
                          const PropertyValue& value);

// The property's value as the unit shows it now (a Text for a caption or title). A number the
// unit's type does not know gives the value last set, empty (std::monostate) when never set.
// Empty when the window or unit is not loaded.
[[nodiscard]] PropertyValue RuntimeReadProperty(WindowId window, UnitId unit,
                                                PropertyNumber property);

}  // namespace app
