// Windows, units, events, timers and the message loop on a real (offscreen) Qt application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <functional>
#include <vector>

#include "platform/app/program.h"
#include "platform/app/property.h"
#include "platform/app/runtime_window.h"
#include "platform/kit/button_ex.h"
#include "platform/kit/label_ex.h"
#include "platform/kit/message_box.h"
#include "platform/kit/window_ex.h"
#include "platform/win32/gbk_literal.h"
#include "tests/platform/app/gui_test_util.h"

namespace app {
namespace {

using testing::ClickCloseButton;
using testing::ClickFirstButton;
using testing::EnsureApplication;
using testing::Script;
using testing::TopLevelNamed;
using testing::VisibleBox;
using testing::WaitUntil;

// These ids must match the design read from ":/window". The design test reads 0x7a000001 and
// 0x7b000003 from test_window.json for the window and its Button. Ids ending in ff are used below
// as ids the design does not hold.
constexpr WindowId kTestWindow = 0x7a000001;
constexpr WindowId kSecondWindow = 0x7a000002;
constexpr UnitId kStoredTimer = 0x7b000001;
constexpr UnitId kTimer = 0x7b000002;
constexpr UnitId kButton = 0x7b000003;
constexpr UnitId kLabel = 0x7b000004;
constexpr UnitId kSkin = 0x7b000005;

// What the handlers saw, in milliseconds since the test began.
struct Record {
  // Started in SetUp, so every elapsed value in the record counts from the start of the fixture.
  // RunTimer later rebases the timer ticks to its own first write.
  QElapsedTimer clock;
  // Set by OnCreated at the moment Created fires. The first test expects existed true and visible
  // false, meaning the window is built but not yet shown while Created runs.
  bool window_existed_in_created = false;
  bool window_visible_in_created = false;
  std::function<void()> in_created;  // extra work of the Created handler
  std::function<void()> on_click;    // extra work of the Click handler
  // Ticks of the StoredTimer unit, whose interval comes from the design. The ticks of the Timer
  // unit, whose interval the tests write, go into the next vector.
  std::vector<qint64> stored_ticks;
  std::vector<qint64> ticks;
  int clicks = 0;
};
// The handlers are plain functions with no context, so they reach the running fixture's Record
// through this pointer. SetUp sets it and TearDown clears it, so handlers may only fire between
// the two.
Record* record = nullptr;

// Looks the window up by object name rather than by id, so the record shows whether the widget
// already exists when the runtime raises Created.
void OnCreated() {
  const QWidget* window = TopLevelNamed("TestWindow");
  record->window_existed_in_created = window != nullptr;
  record->window_visible_in_created = window != nullptr && window->isVisible();
  if (record->in_created) record->in_created();
}
void OnStoredTimerTick() { record->stored_ticks.push_back(record->clock.elapsed()); }
void OnTimerTick() { record->ticks.push_back(record->clock.elapsed()); }
void OnButtonClick() {
  ++record->clicks;
  if (record->on_click) record->on_click();
}

// Maps the handler names that the design's events name (test_window.json binds Created to
// "OnCreated") to these functions. RuntimeInitFaults expects a design naming a handler missing
// from this table to make RuntimeInit fail.
constexpr HandlerBinding kHandlers[] = {
    {"OnCreated", OnCreated},
    {"OnStoredTimerTick", OnStoredTimerTick},
    {"OnTimerTick", OnTimerTick},
    {"OnButtonClick", OnButtonClick},
};

// Finds the named child under the TestWindow top-level and casts it to Widget. Gives nullptr when
// the window is not loaded, when no child has the name, or when the child is another type, because
// dynamic_cast of a null pointer is null.
template <typename Widget>
Widget* UnitWidget(const char* name) {
  QWidget* window = TopLevelNamed("TestWindow");
  return window == nullptr ? nullptr : dynamic_cast<Widget*>(window->findChild<QWidget*>(name));
}

class RuntimeWindows : public ::testing::Test {
 protected:
  // The application must exist before RuntimeInit. The record pointer is set before any window
  // loads, because loading raises Created. A failed ASSERT here stops the test before its body
  // runs.
  void SetUp() override {
    EnsureApplication();
    record = &record_;
    record_.clock.start();
    ASSERT_TRUE(RuntimeInit(":/window", kHandlers));
  }

  void TearDown() override {
    // Deletes whichever test windows are still loaded so the next test can load the same ids
    // again. A second load of a loaded id fails, as LoadsOnlyKnownWindowsNotYetLoaded shows.
    // Deleting the null result for an unloaded id does nothing.
    for (WindowId id : {kTestWindow, kSecondWindow}) delete FindLoadedWindow(id);
    record = nullptr;
  }

  // Writes Interval on the test timer at each (time, value), records ticks until there are
  // ticks_wanted of them and returns the times the writes were made; all times relative to the
  // first write.
  std::vector<qint64> RunTimer(std::vector<std::pair<qint64, int32_t>> writes,
                               size_t ticks_wanted) {
    std::vector<qint64> written_at;
    // An empty result means the load failed, which is why callers assert on the size of the
    // returned vector.
    if (!RuntimeLoadWindow(kTestWindow)) return written_at;
    const qint64 start = record_.clock.elapsed();
    const auto now = [&] { return record_.clock.elapsed() - start; };
    for (const auto& [at, value] : writes) {
      // The writes are waited for in list order, so they must be listed by rising time. The actual
      // time is pushed rather than `at`, since the wait can overshoot.
      WaitUntil([&, at = at] { return now() >= at; });
      written_at.push_back(now());
      RuntimeWriteProperty(kTestWindow, kTimer, timer::kInterval, value);
    }
    // A longer limit than the other waits, because RunTimer is used with intervals up to 1000 and
    // that many ticks must arrive.
    WaitUntil([&] { return record_.ticks.size() >= ticks_wanted; }, 10000);
    // Rebased so the ticks compare directly with written_at. For example, writing 100 at 0 should
    // give a first tick of at least 100.
    for (qint64& tick : record_.ticks) tick -= start;
    return written_at;
  }

  Record record_;
};

// Expects centring on the primary screen. On a 1024x768 screen the window would sit at (362, 284),
// which is (1024−300)/2 and (768−200)/2 from the screen's top-left. Equal minimum and maximum
// sizes mean the window cannot be resized.
TEST_F(RuntimeWindows, CreatedRunsWhileTheWindowIsHiddenThenItShowsCentredAndFixed) {
  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  EXPECT_TRUE(record_.window_existed_in_created);
  EXPECT_FALSE(record_.window_visible_in_created);

  QWidget* window = TopLevelNamed("TestWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(300, 200));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window->windowTitle().isEmpty());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window->pos(),
            screen.topLeft() + QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 2));
}

// Expects an id absent from the design to fail, and a second load of an id that is still loaded to
// fail.
TEST_F(RuntimeWindows, LoadsOnlyKnownWindowsNotYetLoaded) {
  EXPECT_FALSE(RuntimeLoadWindow(0x7a0000ff));
  EXPECT_TRUE(RuntimeLoadWindow(kTestWindow));
  EXPECT_FALSE(RuntimeLoadWindow(kTestWindow));
}

// Reads each unit both through its widget's own getter and through RuntimeReadProperty, so the
// stored setting and the shown value are checked to agree.
TEST_F(RuntimeWindows, UnitsShowTheirStoredSettingsAndReadBackWhatTheyShow) {
  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  auto* button = UnitWidget<kit::ButtonEx>("Button");
  auto* label = UnitWidget<kit::LabelEx>("Label");
  auto* skin = UnitWidget<kit::WindowEx>("Skin");
  ASSERT_TRUE(button && label && skin);

  EXPECT_EQ(button->geometry(), QRect(10, 40, 100, 40));
  EXPECT_EQ(button->Caption(), win32::GbkText("按钮↑"));
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kButton, button_ex::kCaption),
            PropertyValue(win32::GbkText("按钮↑")));
  EXPECT_EQ(label->CaptionColor(), 0xFF0090u);
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kLabel, label_ex::kCaptionColour),
            PropertyValue(int32_t{0xFF0090}));
  EXPECT_EQ(skin->Title(), win32::GbkText("测试"));
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kStoredTimer, timer::kInterval),
            PropertyValue(int32_t{150}));
  // Not stored, so as the unit shows them by default.
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kButton, button_ex::kVisible), PropertyValue(true));
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kButton, button_ex::kDisabled), PropertyValue(false));
  // A setting the type does not know is kept as stored; one never set is empty.
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kButton, 16), PropertyValue(int32_t{7}));
  // Property 30 is never set on the Button, so it reads back as a default-constructed, empty
  // PropertyValue.
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kButton, 30), PropertyValue());
}

// One write followed by one read-back. `read` is what the runtime should give after converting
// `written` to the kind the property holds. `name` names the instance and is what PrintTo prints.
struct WriteCase {
  const char* name;
  UnitId unit;
  PropertyNumber property;
  PropertyValue written;
  PropertyValue read;
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class PropertyWrites : public RuntimeWindows, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PropertyWrites, ConvertToThePropertysKind) {
  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  const WriteCase& c = GetParam();
  RuntimeWriteProperty(kTestWindow, c.unit, c.property, c.written);
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, c.unit, c.property), c.read);
}

// Cases cover several conversions. A number written to a caption reads back as its decimal text,
// text "1" written to a flag reads back as true, and text "250" written to an interval reads back
// as 250. A negative interval reads back as 0, a colour of −1 keeps every bit, and an unknown
// property number keeps the value as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyWrites,
    ::testing::Values(
        WriteCase{"TextCaption", kLabel, label_ex::kCaption, runtime::Text("ok"),
                  runtime::Text("ok")},
        WriteCase{"EmptyCaption", kLabel, label_ex::kCaption, runtime::Text(), runtime::Text()},
        WriteCase{"NumberCaption", kLabel, label_ex::kCaption, int32_t{-42}, runtime::Text("-42")},
        WriteCase{"BoolCaption", kButton, button_ex::kCaption, true,
                  runtime::Text("\xD5\xE6")},  // 真
        WriteCase{"TextTitle", kSkin, window_ex::kTitle, runtime::Text("T"), runtime::Text("T")},
        WriteCase{"BoolVisible", kButton, button_ex::kVisible, false, false},
        WriteCase{"NumberVisible", kButton, button_ex::kVisible, int32_t{0}, false},
        WriteCase{"TextDisabled", kButton, button_ex::kDisabled, runtime::Text("1"), true},
        WriteCase{"TextInterval", kTimer, timer::kInterval, runtime::Text("250"), int32_t{250}},
        WriteCase{"NegativeInterval", kStoredTimer, timer::kInterval, int32_t{-5}, int32_t{0}},
        WriteCase{"LabelDisabled", kLabel, label_ex::kDisabled, true, true},
        WriteCase{"ColourWithTopBit", kLabel, label_ex::kHoverColour, int32_t{-1}, int32_t{-1}},
        WriteCase{"UnknownNumberKeptAsGiven", kLabel, 11, int32_t{1}, int32_t{1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three cases are checked: before the window is loaded, with a unit id the window lacks, and after
// the window is closed. Closing the top-level has to unload it, which the test waits to see
// through FindLoadedWindow.
TEST_F(RuntimeWindows, WritesToAWindowOrUnitThatIsGoneDoNothing) {
  RuntimeWriteProperty(kTestWindow, kLabel, label_ex::kCaption, runtime::Text("x"));
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kLabel, label_ex::kCaption), PropertyValue());

  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  RuntimeWriteProperty(kTestWindow, 0x7b0000ff, label_ex::kCaption, runtime::Text("x"));
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, 0x7b0000ff, label_ex::kCaption), PropertyValue());

  TopLevelNamed("TestWindow")->close();
  ASSERT_TRUE(WaitUntil([] { return FindLoadedWindow(kTestWindow) == nullptr; }));
  RuntimeWriteProperty(kTestWindow, kLabel, label_ex::kCaption, runtime::Text("x"));
  // Writing an interval of 10 to the closed window's timer must start nothing, so the 50 ms wait
  // below must see no tick.
  RuntimeWriteProperty(kTestWindow, kTimer, timer::kInterval, 10);
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kLabel, label_ex::kCaption), PropertyValue());
  QTest::qWait(50);
  EXPECT_TRUE(record_.ticks.empty());
}

TEST_F(RuntimeWindows, AStoredIntervalCountsFromCreation) {
  bool ticked_before_shown = false;
  // Runs inside Created and waits there for a StoredTimer tick, then checks the window is still
  // hidden. This only passes if the stored interval, 150 in the design, counts from creation
  // rather than from showing.
  record_.in_created = [&] {
    ticked_before_shown = WaitUntil([&] { return !record_.stored_ticks.empty(); }) &&
                          !TopLevelNamed("TestWindow")->isVisible();
  };
  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  EXPECT_TRUE(ticked_before_shown);
}

TEST_F(RuntimeWindows, IntervalStartsAndRepeatsNeverEarly) {
  // Interval 100 is written at 0 and two ticks are awaited. A first tick at 100 or later shows the
  // timer is never early, and a second tick shows it repeats.
  RunTimer({{0, 100}}, 2);
  ASSERT_GE(record_.ticks.size(), 2u);
  EXPECT_GE(record_.ticks[0], 100);
}

class IntervalStops : public RuntimeWindows, public ::testing::WithParamInterface<int32_t> {};

TEST_P(IntervalStops, AtZeroOrBelow) {
  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  // The timer is first started at 30 and the test waits for a tick, so the stop is tested on a
  // running timer. The value 0, −1 or INT32_MIN is then written, and the interval must read back
  // as 0.
  RuntimeWriteProperty(kTestWindow, kTimer, timer::kInterval, 30);
  ASSERT_TRUE(WaitUntil([&] { return !record_.ticks.empty(); }));
  RuntimeWriteProperty(kTestWindow, kTimer, timer::kInterval, GetParam());
  const size_t ticks_when_stopped = record_.ticks.size();
  QTest::qWait(200);
  EXPECT_EQ(record_.ticks.size(), ticks_when_stopped);
  EXPECT_EQ(RuntimeReadProperty(kTestWindow, kTimer, timer::kInterval), PropertyValue(int32_t{0}));
}

INSTANTIATE_TEST_SUITE_P(Values, IntervalStops, ::testing::Values(0, -1, INT32_MIN));

TEST_F(RuntimeWindows, WritingTheSameIntervalChangesNothing) {
  // Had the write at 500 ms restarted the count, the first tick would come 1000 ms after it.
  const std::vector<qint64> written_at = RunTimer({{0, 1000}, {500, 1000}}, 1);
  ASSERT_EQ(written_at.size(), 2u);
  ASSERT_FALSE(record_.ticks.empty());
  EXPECT_GE(record_.ticks[0], 1000);
  // The writes are at 0 and about 500. A first tick in [1000, about 1500) shows the count still
  // runs from the first write.
  EXPECT_LT(record_.ticks[0], written_at[1] + 1000);
}

TEST_F(RuntimeWindows, WritingADifferentIntervalRestartsTheCount) {
  // If 301 did not restart the count, the first tick would come near 300. With the restart it
  // cannot come before the second write plus 301, which is about 501.
  const std::vector<qint64> written_at = RunTimer({{0, 300}, {200, 301}}, 1);
  ASSERT_EQ(written_at.size(), 2u);
  ASSERT_FALSE(record_.ticks.empty());
  EXPECT_GE(record_.ticks[0], written_at[1] + 301);
}

TEST_F(RuntimeWindows, ADisabledButtonRaisesNoClick) {
  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  auto* button = UnitWidget<kit::ButtonEx>("Button");
  ASSERT_NE(button, nullptr);
  // Disabling through the property must block the click handler, and clearing the flag must
  // restore it, so the count goes from 0 to exactly 1.
  RuntimeWriteProperty(kTestWindow, kButton, button_ex::kDisabled, true);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(record_.clicks, 0);
  RuntimeWriteProperty(kTestWindow, kButton, button_ex::kDisabled, false);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(record_.clicks, 1);
}

TEST_F(RuntimeWindows, MessageLoopReturnsAtOnceWithoutWindows) {
  // With no window loaded the loop must return at once. Reaching SUCCEED is the whole check.
  RuntimeMessageLoop();
  SUCCEED();
}

TEST_F(RuntimeWindows, MessageLoopEndsWhenTheLastLoadedWindowIsClosed) {
  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  ASSERT_TRUE(RuntimeLoadWindow(kSecondWindow));
  // A box closed while a window is still loaded must not end the loop.
  record_.on_click = [] {
    kit::KitMessageBox(runtime::Text("t"), runtime::Text("m"), {runtime::Text("ok")});
  };
  // The script clicks Button, whose handler opens a box. It then dismisses the box, closes
  // SecondWindow, and finally closes TestWindow through the Skin unit's close button. Start comes
  // before the loop so the script acts while the loop runs, and the loop must return only after
  // the last step.
  Script script;
  script.Then([] { return true; },
              [] { QTest::mouseClick(UnitWidget<kit::ButtonEx>("Button"), Qt::LeftButton); });
  script.Then([] { return VisibleBox() != nullptr; }, [] { ClickFirstButton(VisibleBox()); });
  script.Then([] { return VisibleBox() == nullptr; },
              [] { TopLevelNamed("SecondWindow")->close(); });
  script.Then([] { return FindLoadedWindow(kSecondWindow) == nullptr; },
              [] { ClickCloseButton(UnitWidget<QWidget>("Skin")); });
  script.Start();
  RuntimeMessageLoop();
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(record_.clicks, 1);
  EXPECT_EQ(FindLoadedWindow(kTestWindow), nullptr);
}

TEST_F(RuntimeWindows, ClosingABoxWhileNoWindowIsVisibleDoesNotEndTheProgram) {
  // The box opens inside Created, while no window is visible yet. Closing it must not end the
  // program.
  record_.in_created = [] {
    kit::KitMessageBox(runtime::Text("t"), runtime::Text("m"), {runtime::Text("ok")});
  };
  Script script;
  script.Then([] { return VisibleBox() != nullptr; }, [] { VisibleBox()->close(); });
  // Still running a while after the box, with the window shown.
  QElapsedTimer since_shown;
  // After the box, the script waits for the window to show and then keeps it open for more than
  // 200 ms. Only then does it close the window, which ends the loop.
  script.Then([] { return TopLevelNamed("TestWindow")->isVisible(); },
              [&] { since_shown.start(); });
  script.Then([&] { return since_shown.isValid() && since_shown.elapsed() > 200; },
              [] { TopLevelNamed("TestWindow")->close(); });
  // Started before RuntimeLoadWindow because the box appears during the load, inside the Created
  // handler.
  script.Start();
  ASSERT_TRUE(RuntimeLoadWindow(kTestWindow));
  RuntimeMessageLoop();
  EXPECT_TRUE(script.finished());
}

struct InitCase {
  const char* name;
  const char* folder;
  friend void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }
};

class RuntimeInitFaults : public ::testing::TestWithParam<InitCase> {};

// This fixture is not based on RuntimeWindows, so it creates the application itself and runs
// RuntimeInit on faulty folders. After a failed init, no window id may load, not even the one the
// good design holds.
TEST_P(RuntimeInitFaults, LeaveNoWindowToLoad) {
  EnsureApplication();
  EXPECT_FALSE(RuntimeInit(GetParam().folder, kHandlers));
  EXPECT_FALSE(RuntimeLoadWindow(0x7a000003));
  EXPECT_FALSE(RuntimeLoadWindow(kTestWindow));
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeInitFaults,
                         ::testing::Values(InitCase{"UnknownHandler", ":/bad_handler"},
                                           InitCase{"EventTheTypeLacks", ":/bad_event"},
                                           InitCase{"NoDesign", ":/no_such_folder"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
