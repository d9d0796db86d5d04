// The program's start and its main window on a real (offscreen) Qt application: the design
// data, the two notices, the query timer, the title timer and the close button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <array>
#include <string>
#include <vector>

#include "platform/app/property.h"
#include "platform/kit/label_ex.h"
#include "platform/kit/skin_pictures.h"
#include "platform/win32/gbk_literal.h"
#include "speed_up_client/main_window.h"
#include "speed_up_client/main_window_units.h"
#include "speed_up_client/speed_up_client.h"
#include "tests/platform/app/gui_test_util.h"

namespace speed_up_client {
namespace {

using app::PropertyValue;
using app::testing::ClickCloseButton;
using app::testing::ClickFirstButton;
using app::testing::EnsureApplication;
using app::testing::Script;
using app::testing::TopLevelNamed;
using app::testing::VisibleBox;
using app::testing::WaitUntil;

// What the handlers saw, in milliseconds since the test began.
struct Record {
  // Started in SetUp, so every recorded time counts from the fixture's start.
  QElapsedTimer clock;
  std::vector<qint64> query_ticks;
  std::vector<runtime::Text> titles_after_tick;
};
// Handlers are plain functions, so they reach the fixture's record through this global, which is
// set in SetUp and cleared in TearDown.
Record* record = nullptr;

// Stands in for the availability query, which is not part of this window's start.
void RecordQueryTick() { record->query_ticks.push_back(record->clock.elapsed()); }

// Runs the program's real title handler, then reads the title it left; std::get throws if the
// title is not text.
void TitleTickThenReadTitle() {
  OnTitleTimerTick();
  const PropertyValue title = app::RuntimeReadProperty(MainWindow, 窗口EX1, window_ex::kTitle);
  record->titles_after_tick.push_back(std::get<runtime::Text>(title));
}

QWidget* MainWindowWidget() { return TopLevelNamed("MainWindow"); }
bool MainWindowVisible() {
  return MainWindowWidget() != nullptr && MainWindowWidget()->isVisible();
}
// Only valid while the main window exists, since it dereferences the top-level lookup.
QWidget* Unit(const char* name) { return MainWindowWidget()->findChild<QWidget*>(name); }
PropertyValue Read(app::UnitId unit, app::PropertyNumber property) {
  return app::RuntimeReadProperty(MainWindow, unit, property);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    record = &record_;
    record_.clock.start();
    // A copy of the program's bindings with the two timer handlers swapped by name; every other
    // handler stays the program's own.
    std::array<app::HandlerBinding, kHandlers.size()> handlers = kHandlers;
    for (app::HandlerBinding& binding : handlers) {
      if (binding.name == "OnQueryTimerTick") binding.handler = RecordQueryTick;
      if (binding.name == "OnTitleTimerTick") binding.handler = TitleTickThenReadTitle;
    }
    ASSERT_TRUE(app::RuntimeInit(kDesignFolder, handlers));
  }

  void TearDown() override {
    // Deleting the window lets the next test load a new one. record is cleared because it points
    // into this fixture, which is about to be destroyed.
    delete MainWindowWidget();
    record = nullptr;
  }

  // Loads MainWindow, closing both notices with Return as they come.
  void LoadClosingNotices() {
    // Started before the load because the notices are modal and RuntimeLoadWindow returns only
    // once both are closed; finished() afterwards confirms that both were.
    script_.Then([] { return VisibleBox() != nullptr; },
                 [] { QTest::keyClick(VisibleBox(), Qt::Key_Return); });
    script_.Then([] { return VisibleBox() != nullptr; },
                 [] { QTest::keyClick(VisibleBox(), Qt::Key_Return); });
    script_.Start();
    ASSERT_TRUE(app::RuntimeLoadWindow(MainWindow));
    ASSERT_TRUE(script_.finished());
  }

  Record record_;
  Script script_;
};

TEST_F(MainWindowTest, NoticesComeFirstOneAfterTheOtherThenTheWindowThenTheQueryTimer) {
  // Records what was seen as each notice appeared: its text, whether the main window was already
  // visible, how many query ticks had run, and how many dialogs were visible at once.
  struct Notice {
    std::string title;
    std::string message;
    bool window_visible;
    size_t query_ticks;
    size_t boxes_shown;
  };
  std::vector<Notice> notices;
  QPointer<QDialog> first;
  qint64 first_shown_at = 0;
  qint64 second_closed_at = 0;
  const auto note = [&] {
    QDialog* box = VisibleBox();
    int boxes = 0;
    // Counts every visible top-level dialog, so the test can show the two notices never overlap.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      boxes += qobject_cast<QDialog*>(widget) != nullptr && widget->isVisible();
    }
    notices.push_back({box->windowTitle().toStdString(), app::testing::BoxMessage(box),
                       MainWindowVisible(), record_.query_ticks.size(),
                       static_cast<size_t>(boxes)});
  };
  script_.Then([] { return VisibleBox() != nullptr; },
               [&] {
                 note();
                 first = VisibleBox();
                 first_shown_at = record_.clock.elapsed();
               });
  // Held open past the query timer's period and the title timer's: neither may matter.
  script_.Then([&] { return record_.clock.elapsed() - first_shown_at > 1100; },
               [&] { ClickFirstButton(first); });
  // The QPointer turns null when the first box is destroyed, so a visible box now must be the
  // second one.
  script_.Then([&] { return first.isNull() && VisibleBox() != nullptr; },
               [&] {
                 note();
                 // The second notice is closed through its window rather than its button; the load
                 // must carry on either way.
                 VisibleBox()->close();
                 second_closed_at = record_.clock.elapsed();
               });
  script_.Start();
  ASSERT_TRUE(app::RuntimeLoadWindow(MainWindow));
  ASSERT_TRUE(script_.finished());

  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].message, std::string(kFirstNotice));
  EXPECT_EQ(notices[1].message, std::string(kSecondNotice));
  for (const Notice& notice : notices) {
    EXPECT_EQ(notice.title, "提示:");
    EXPECT_FALSE(notice.window_visible);
    EXPECT_EQ(notice.query_ticks, 0u);
    EXPECT_EQ(notice.boxes_shown, 1u);
  }
  // The title timer runs from creation, notices or not.
  EXPECT_FALSE(record_.titles_after_tick.empty());

  EXPECT_TRUE(MainWindowVisible());
  ASSERT_TRUE(WaitUntil([&] { return !record_.query_ticks.empty(); }));
  // The first query tick comes at least one 500 ms period after the second notice closed, so the
  // query timer did not run during the notices.
  EXPECT_GE(record_.query_ticks[0] - second_closed_at, 500);
}

// Expects a fixed 458 x 332 window placed in the middle of the primary screen.
TEST_F(MainWindowTest, TheWindowShowsCentredFixedWithButtonsHiddenAndTheLabelEmpty) {
  LoadClosingNotices();
  QWidget* window = MainWindowWidget();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(458, 332));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centring uses integer division: on a 1920 x 1080 screen the window sits at (731, 374).
  EXPECT_EQ(window->pos(),
            screen.topLeft() + QPoint((screen.width() - 458) / 2, (screen.height() - 332) / 2));
  // The Qt window title stays empty; the title is a property of the 窗口EX1 unit, which fills the
  // whole window.
  EXPECT_TRUE(window->windowTitle().isEmpty());

  EXPECT_FALSE(Unit("按钮EX_上传")->isVisible());
  EXPECT_FALSE(Unit("按钮EX_下载")->isVisible());
  EXPECT_TRUE(Unit("标签EX_提示")->isVisible());
  EXPECT_EQ(Read(标签EX_提示, label_ex::kCaption), PropertyValue(runtime::Text()));
  EXPECT_EQ(Unit("窗口EX1")->geometry(), window->rect());
}

TEST_F(MainWindowTest, UnitsHoldTheDesignsGeometryAndSettings) {
  LoadClosingNotices();
  // The two buttons sit side by side, with the label below them across almost the full width.
  EXPECT_EQ(Unit("按钮EX_上传")->geometry(), QRect(8, 32, 222, 263));
  EXPECT_EQ(Unit("按钮EX_下载")->geometry(), QRect(231, 32, 222, 263));
  EXPECT_EQ(Unit("标签EX_提示")->geometry(), QRect(8, 296, 443, 30));

  // 上传提速↑ and 下载提速↓, the arrows GBK A1 FC and A1 FD.
  EXPECT_EQ(Read(按钮EX_上传, button_ex::kCaption),
            PropertyValue(runtime::Text("\xC9\xCF\xB4\xAB\xCC\xE1\xCB\xD9\xA1\xFC")));
  EXPECT_EQ(Read(按钮EX_下载, button_ex::kCaption),
            PropertyValue(runtime::Text("\xCF\xC2\xD4\xD8\xCC\xE1\xCB\xD9\xA1\xFD")));
  for (app::UnitId button : {按钮EX_上传, 按钮EX_下载}) {
    EXPECT_EQ(Read(button, button_ex::kCaptionColour), PropertyValue(int32_t{0}));
    EXPECT_EQ(Read(button, button_ex::kVisible), PropertyValue(false));
    EXPECT_EQ(Read(button, button_ex::kOpacity), PropertyValue(int32_t{255}));
    EXPECT_EQ(Read(button, button_ex::kDisabled), PropertyValue(false));
  }

  EXPECT_EQ(Read(标签EX_提示, label_ex::kAlignment), PropertyValue(int32_t{4}));
  EXPECT_EQ(Read(标签EX_提示, label_ex::kWordWrap), PropertyValue(false));
  EXPECT_EQ(Read(标签EX_提示, label_ex::kCaptionColour), PropertyValue(int32_t{0xFF0090}));
  EXPECT_EQ(Read(标签EX_提示, label_ex::kVisible), PropertyValue(true));
  EXPECT_EQ(Read(标签EX_提示, label_ex::kOpacity), PropertyValue(int32_t{255}));
  EXPECT_EQ(Read(标签EX_提示, label_ex::kStateColours), PropertyValue(true));
  EXPECT_EQ(Read(标签EX_提示, label_ex::kHoverColour), PropertyValue(app::ColourValue(0, 0, 255)));
  EXPECT_EQ(Read(标签EX_提示, label_ex::kPressedColour),
            PropertyValue(app::ColourValue(255, 0, 0)));
  EXPECT_EQ(Read(标签EX_提示, label_ex::kDisabled), PropertyValue(false));

  // The 1000 ms interval matches the once-a-second title writes checked below.
  EXPECT_EQ(Read(时钟2, timer::kInterval), PropertyValue(int32_t{1000}));
  EXPECT_EQ(Read(时钟1, timer::kInterval), PropertyValue(int32_t{500}));  // armed at start
  EXPECT_EQ(Read(窗口EX1, window_ex::kTitle), PropertyValue(win32::GbkText(kWindowTitle)));

  const kit::SkinPictures& pictures = kit::LastSkinPictures();
  // The 1600x1200 background is kept only at the size it is drawn.
  EXPECT_EQ(pictures.background.size(), QSize(458, 332) * qApp->devicePixelRatio());
  EXPECT_EQ(pictures.icon.size(), QSize(200, 200));
  for (const QImage& close : pictures.close) EXPECT_EQ(close.size(), QSize(39, 20));
}

TEST_F(MainWindowTest, TheTitleStaysTheSameWhileWrittenEverySecond) {
  LoadClosingNotices();
  // Counted after loading, so the wait needs two further ticks, about two seconds at the 1000 ms
  // interval.
  const size_t before = record_.titles_after_tick.size();
  ASSERT_TRUE(WaitUntil([&] { return record_.titles_after_tick.size() >= before + 2; }));
  // Every title read after a tick, including those written while the notices were open, must be
  // the same text.
  for (const runtime::Text& title : record_.titles_after_tick) {
    EXPECT_EQ(title, win32::GbkText(kWindowTitle));
  }
  // rfind from position 0 can only match at the start, so this checks that the title begins with
  // the given bytes.
  EXPECT_EQ(win32::GbkText(kWindowTitle)
                .bytes()
                .rfind("Zel\xB5\xE7\xD0\xC5\xBF\xED\xB4\xF8\xCC\xE1\xCB\xD9 By:Zel\xD8\xBC"
                       "Tarn ",
                       0),
            0u);
}

TEST_F(MainWindowTest, TheLabelsCaptionColourFollowsTheMouse) {
  LoadClosingNotices();
  app::RuntimeWriteProperty(MainWindow, 标签EX_提示, label_ex::kCaption, runtime::Text("x"));
  auto* label = dynamic_cast<kit::LabelEx*>(Unit("标签EX_提示"));
  ASSERT_NE(label, nullptr);
  const QPoint inside = label->rect().center();
  // Moving over the main window first puts the pointer outside the label, so the next move is a
  // real enter.
  QTest::mouseMove(MainWindowWidget(), QPoint(200, 10));
  QTest::mouseMove(label, inside);
  EXPECT_EQ(label->ShownColor(), static_cast<uint32_t>(app::ColourValue(0, 0, 255)));
  // Pressing switches to the pressed colour, and releasing while the pointer stays inside returns
  // to the hover colour.
  QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(label->ShownColor(), static_cast<uint32_t>(app::ColourValue(255, 0, 0)));
  QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(label->ShownColor(), static_cast<uint32_t>(app::ColourValue(0, 0, 255)));
  // Leaving the label gives the colour it shows at rest.
  QTest::mouseMove(MainWindowWidget(), QPoint(200, 10));
  EXPECT_EQ(label->ShownColor(), static_cast<uint32_t>(app::ColourValue(144, 0, 255)));
}

// StartClient runs the whole program: the notices, the window and its event loop, returning 0 once
// the close button ends the loop.
TEST(StartClientTest, TheCloseButtonEndsTheLoopAndTheEntryReturnsZero) {
  EnsureApplication();
  Script script;
  // One notice closed by its button, one by the window's own close.
  script.Then([] { return VisibleBox() != nullptr; }, [] { ClickFirstButton(VisibleBox()); });
  script.Then([] { return VisibleBox() != nullptr; }, [] { VisibleBox()->close(); });
  // The close button belongs to the 窗口EX1 unit and is pressed only once the main window is shown.
  script.Then([] { return MainWindowVisible(); }, [] { ClickCloseButton(Unit("窗口EX1")); });
  script.Start();
  EXPECT_EQ(StartClient(), 0);
  EXPECT_TRUE(script.finished());
  // The window was destroyed, not just hidden.
  EXPECT_EQ(MainWindowWidget(), nullptr);
  // The window is gone: writes find nothing and do nothing.
  app::RuntimeWriteProperty(MainWindow, 标签EX_提示, label_ex::kCaption, runtime::Text("x"));
  // A read on a missing window gives the empty value rather than an error.
  EXPECT_EQ(Read(标签EX_提示, label_ex::kCaption), PropertyValue());
}

}  // namespace
}  // namespace speed_up_client
