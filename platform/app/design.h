// The design data of a window: its geometry, its units in creation order with their stored
// settings, and which handler each event is bound to. Stored as UTF-8 JSON:
//
//   {"name": "MainWindow", "id": "0x52010001", "geometry": [50, 50, 458, 332],
//    "events": {"Created": "OnMainWindowCreated"},
//    "units": [{"name": "时钟2", "type": "Timer", "id": "0x16012875",
//               "geometry": [352, 8, 26, 26],
//               "settings": [{"property": 8, "name": "Interval", "value": 1000}],
//               "events": {"Tick": "OnTitleTimerTick"}}]}
//
// Ids are hexadecimal texts; geometry is left, top, width, height; a setting's value is a
// JSON number (int32), bool or string (becomes GBK Text); its "name" is for the reader only.
// Plain data, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app/property.h"
#include "platform/app/unit_types.h"

namespace app {

enum class UnitType { kTimer, kWindowEx, kButtonEx, kLabelEx };

struct Geometry {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

// An event name ("Created", "Tick", "Click") and the name of the handler bound to it.
struct EventBinding {
  std::string event;
  std::string handler;
};

struct UnitDesign {
  std::string name;  // UTF-8
  UnitType type = UnitType::kTimer;
  UnitId id = 0;
  Geometry geometry;
  std::vector<std::pair<PropertyNumber, PropertyValue>> settings;  // in stored order
  std::vector<EventBinding> events;
};

struct WindowDesign {
  std::string name;  // UTF-8
  WindowId id = 0;
  Geometry geometry;
  std::vector<EventBinding> events;
  std::vector<UnitDesign> units;  // in creation order
};

// Reads one window's design from its JSON text. nullopt, with the fault described in
// *error, when the text is not a window design of the shape above (an unknown unit type,
// a missing or non-hexadecimal id, a geometry that is not four integers, a setting whose
// value is neither number, bool nor string).
[[nodiscard]] std::optional<WindowDesign> ParseWindowDesign(std::string_view json,
                                                            std::string* error);

}  // namespace app
