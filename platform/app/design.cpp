/*
 * Turns one window's JSON design text into a WindowDesign, checking each field as it goes.
 * ParseWindowDesign reads the window's name, id, geometry and events, then hands each entry of
 * "units" to ParseUnit, which uses the same small parsers. The first fault stops the parse and
 * comes back through *error, prefixed with the window's name, so the caller gets nullopt and one
 * message rather than a half-filled design.
 */
#include "platform/app/design.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <cmath>
#include <limits>

#include "platform/win32/gbk_literal.h"

namespace app {
namespace {

// The match is exact and case-sensitive, so "timer" or a missing type gives nullopt, which
// ParseUnit reports as an unknown type.
std::optional<UnitType> UnitTypeNamed(const QString& name) {
  if (name == u"Timer") return UnitType::kTimer;
  if (name == u"WindowEx") return UnitType::kWindowEx;
  if (name == u"ButtonEx") return UnitType::kButtonEx;
  if (name == u"LabelEx") return UnitType::kLabelEx;
  return std::nullopt;
}

// Only a string with a lowercase "0x" prefix is accepted. "0x16012875" gives 0x16012875, while a
// JSON number, "0X1" or a bare "0x" (nothing left for toUInt) gives nullopt.
std::optional<uint32_t> ParseId(const QJsonValue& value) {
  const QString text = value.toString();
  if (!text.startsWith(u"0x")) return std::nullopt;
  bool ok = false;
  const uint32_t id = text.mid(2).toUInt(&ok, 16);
  return ok ? std::optional<uint32_t>(id) : std::nullopt;
}

// Fractions and out-of-range values are rejected before any conversion. 1000 passes, while 3.5 and
// 2147483648 fail, and NaN fails because it never equals itself.
bool IsInt32(double number) {
  return std::trunc(number) == number && number >= std::numeric_limits<int32_t>::min() &&
         number <= std::numeric_limits<int32_t>::max();
}

// Needs exactly four whole numbers in int32 range, read as left, top, width and height. A missing
// key or any other element count gives nullopt.
std::optional<Geometry> ParseGeometry(const QJsonValue& value) {
  const QJsonArray parts = value.toArray();
  if (parts.size() != 4) return std::nullopt;
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    if (!parts[i].isDouble() || !IsInt32(parts[i].toDouble())) return std::nullopt;
    numbers[i] = parts[i].toInt();
  }
  return Geometry{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// Null, arrays, objects and non-integral numbers give nullopt, which the caller turns into a
// malformed setting.
std::optional<PropertyValue> ParseSettingValue(const QJsonValue& value) {
  if (value.isBool()) return PropertyValue(value.toBool());
  if (value.isString()) return PropertyValue(win32::GbkText(value.toString().toStdString()));
  if (value.isDouble() && IsInt32(value.toDouble())) {
    return PropertyValue(static_cast<int32_t>(value.toDouble()));
  }
  return std::nullopt;
}

// A missing or non-object "events" arrives as an empty object and yields no bindings. A handler
// value that is not a string becomes an empty name.
std::vector<EventBinding> ParseEvents(const QJsonObject& events) {
  std::vector<EventBinding> bindings;
  for (auto it = events.begin(); it != events.end(); ++it) {
    bindings.push_back({it.key().toStdString(), it.value().toString().toStdString()});
  }
  return bindings;
}

// Fills *unit from one entry of "units"; an empty text on success, else the fault.
std::string ParseUnit(const QJsonObject& object, UnitDesign* unit) {
  // The name is taken first so that every fault message below can name the unit. On failure *unit
  // is left partly filled.
  unit->name = object["name"].toString().toStdString();
  const auto type = UnitTypeNamed(object["type"].toString());
  if (!type) return "unit " + unit->name + ": unknown type";
  unit->type = *type;
  const auto id = ParseId(object["id"]);
  if (!id) return "unit " + unit->name + ": id is not a hexadecimal text";
  unit->id = *id;
  const auto geometry = ParseGeometry(object["geometry"]);
  if (!geometry) return "unit " + unit->name + ": geometry is not four integers";
  unit->geometry = *geometry;
  for (const QJsonValue& entry : object["settings"].toArray()) {
    const QJsonObject setting = entry.toObject();
    const QJsonValue number = setting["property"];
    const auto value = ParseSettingValue(setting["value"]);
    // The setting's "name" is never read; only "property" and "value" decide.
    if (!number.isDouble() || !IsInt32(number.toDouble()) || !value) {
      return "unit " + unit->name + ": malformed setting";
    }
    unit->settings.emplace_back(number.toInt(), *value);
  }
  unit->events = ParseEvents(object["events"].toObject());
  return {};
}

}  // namespace

// error is written through without a null check, so callers must pass a valid pointer.
std::optional<WindowDesign> ParseWindowDesign(std::string_view json, std::string* error) {
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parse_error);
  if (!document.isObject()) {
    *error = "not a JSON object: " + parse_error.errorString().toStdString();
    return std::nullopt;
  }
  const QJsonObject object = document.object();
  WindowDesign window;
  window.name = object["name"].toString().toStdString();
  const auto id = ParseId(object["id"]);
  const auto geometry = ParseGeometry(object["geometry"]);
  if (!id || !geometry) {
    *error = "window " + window.name + ": id or geometry malformed";
    return std::nullopt;
  }
  window.id = *id;
  window.geometry = *geometry;
  window.events = ParseEvents(object["events"].toObject());
  for (const QJsonValue& entry : object["units"].toArray()) {
    UnitDesign unit;
    if (std::string fault = ParseUnit(entry.toObject(), &unit); !fault.empty()) {
      *error = "window " + window.name + ": " + fault;
      return std::nullopt;
    }
    window.units.push_back(std::move(unit));
  }
  return window;
}

}  // namespace app
