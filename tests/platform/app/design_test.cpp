/*
 * Checks that ParseWindowDesign turns a JSON window design into the window's id, geometry, events
 * and units, each unit with its type, id, geometry and settings in stored order. Every malformed
 * input must give no value and a non-empty error text. The first test parses the same
 * test_window.json resource whose ids and settings the GUI tests expect after RuntimeInit.
 */
#include "platform/app/design.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/win32/gbk_literal.h"

namespace app {
namespace {

TEST(ParseWindowDesign, ReadsWindowUnitsSettingsAndEventsInStoredOrder) {
  QFile file(":/window/test_window.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray json = file.readAll();
  std::string error;
  const auto window = ParseWindowDesign(json.toStdString(), &error);
  ASSERT_TRUE(window.has_value()) << error;

  // Ids are stored as "0x" hex strings in the JSON and come back as numbers.
  EXPECT_EQ(window->id, 0x7a000001u);
  EXPECT_EQ(window->geometry, (Geometry{5, 5, 300, 200}));
  ASSERT_EQ(window->events.size(), 1u);
  EXPECT_EQ(window->events[0].event, "Created");
  EXPECT_EQ(window->events[0].handler, "OnCreated");

  std::vector<std::string> names;
  for (const UnitDesign& unit : window->units) names.push_back(unit.name);
  EXPECT_EQ(names, (std::vector<std::string>{"StoredTimer", "Timer", "Button", "Label", "Skin"}));

  // Index 2 is Button because units keep the file's order, as the names check above shows.
  const UnitDesign& button = window->units[2];
  EXPECT_EQ(button.type, UnitType::kButtonEx);
  EXPECT_EQ(button.id, 0x7b000003u);
  EXPECT_EQ(button.geometry, (Geometry{10, 40, 100, 40}));
  ASSERT_EQ(button.settings.size(), 2u);
  EXPECT_EQ(button.settings[0].first, 8);
  // UTF-8 in the file, GBK in the run time: the arrow is A1 FC.
  EXPECT_EQ(button.settings[0].second, PropertyValue(runtime::Text("\xB0\xB4\xC5\xA5\xA1\xFC")));
  EXPECT_EQ(button.settings[1].second, PropertyValue(int32_t{7}));
  // units[3] is Label. Its second setting, 0xFF0090, is the caption colour the GUI test reads from
  // the label.
  EXPECT_EQ(window->units[3].settings[1].second, PropertyValue(int32_t{0xFF0090}));
}

TEST(ParseWindowDesign, TakesBoolAndEmptyTextSettings) {
  std::string error;
  // This design has no events key and only one unit, yet it must parse. A bool and an empty string
  // are both taken as setting values.
  const auto window = ParseWindowDesign(
      R"({"id": "0x1", "geometry": [0, 0, 1, 1], "units": [{"name": "b", "type": "ButtonEx",
          "id": "0x2", "geometry": [0, 0, 1, 1], "settings": [
          {"property": 12, "value": false}, {"property": 14, "value": ""}]}]})",
      &error);
  ASSERT_TRUE(window.has_value()) << error;
  EXPECT_EQ(window->units[0].settings[0].second, PropertyValue(false));
  EXPECT_EQ(window->units[0].settings[1].second, PropertyValue(runtime::Text()));
}

struct MalformedCase {
  const char* name;
  const char* json;
  friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
};

class ParseWindowDesignMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(ParseWindowDesignMalformed, GivesNothingAndNamesTheFault) {
  std::string error;
  // The error text must be filled whenever no value comes back, so a caller can report why.
  EXPECT_FALSE(ParseWindowDesign(GetParam().json, &error).has_value());
  EXPECT_FALSE(error.empty());
}

// Builds a window with a valid id and geometry whose single unit, named "u", has the given fields,
// so each case tests one unit fault. The pieces join by adjacent string-literal concatenation.
#define UNIT(fields) \
  R"({"id": "0x1", "geometry": [0, 0, 1, 1], "units": [{"name": "u", )" fields "}]}"

// The rejected inputs cover several rules. Ids that are decimal, not hex, or longer than 32 bits
// (0x123456789 has nine hex digits) are rejected. Geometry must be exactly four whole numbers,
// with no fractions or text. Setting values that are fractions, beyond int32 (4294967296 is 2^32),
// null or arrays are rejected. A setting without a property number is rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseWindowDesignMalformed,
    ::testing::Values(
        MalformedCase{"NotJson", "{\"id\": "}, MalformedCase{"NotAnObject", "[]"},
        MalformedCase{"Empty", ""},
        MalformedCase{"WindowIdMissing", R"({"geometry": [0, 0, 1, 1]})"},
        MalformedCase{"WindowIdDecimal", R"({"id": "12", "geometry": [0, 0, 1, 1]})"},
        MalformedCase{"WindowIdNotHex", R"({"id": "0xZZ", "geometry": [0, 0, 1, 1]})"},
        MalformedCase{"WindowIdTooLarge", R"({"id": "0x123456789", "geometry": [0, 0, 1, 1]})"},
        MalformedCase{"GeometryThreeNumbers", R"({"id": "0x1", "geometry": [0, 0, 1]})"},
        MalformedCase{"GeometryFraction", R"({"id": "0x1", "geometry": [0, 0, 1.5, 1]})"},
        MalformedCase{"GeometryText", R"({"id": "0x1", "geometry": [0, 0, "1", 1]})"},
        MalformedCase{"UnitTypeUnknown",
                      UNIT(R"("type": "Slider", "id": "0x2", "geometry": [0, 0, 1, 1])")},
        MalformedCase{"UnitIdMissing", UNIT(R"("type": "Timer", "geometry": [0, 0, 1, 1])")},
        MalformedCase{"UnitGeometryMissing", UNIT(R"("type": "Timer", "id": "0x2")")},
        MalformedCase{"SettingValueFraction",
                      UNIT(R"("type": "Timer", "id": "0x2", "geometry": [0, 0, 1, 1],
                              "settings": [{"property": 8, "value": 0.5}])")},
        MalformedCase{"SettingValueBeyondInt32",
                      UNIT(R"("type": "Timer", "id": "0x2", "geometry": [0, 0, 1, 1],
                              "settings": [{"property": 8, "value": 4294967296}])")},
        MalformedCase{"SettingValueNull",
                      UNIT(R"("type": "Timer", "id": "0x2", "geometry": [0, 0, 1, 1],
                              "settings": [{"property": 8, "value": null}])")},
        MalformedCase{"SettingValueArray",
                      UNIT(R"("type": "Timer", "id": "0x2", "geometry": [0, 0, 1, 1],
                              "settings": [{"property": 8, "value": [1]}])")},
        MalformedCase{"SettingNumberMissing",
                      UNIT(R"("type": "Timer", "id": "0x2", "geometry": [0, 0, 1, 1],
                              "settings": [{"value": 1}])")}),
    [](const auto& info) { return std::string(info.param.name); });

#undef UNIT

}  // namespace
}  // namespace app
