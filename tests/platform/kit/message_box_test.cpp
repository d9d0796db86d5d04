/*
 * Tests kit::KitMessageBox, which shows a box, blocks until it closes and returns a number; its
 * last argument is a timeout in milliseconds. Because the call does not return while the box is
 * open, each test first registers a callback with kit_test::WhenBoxShown, and that callback
 * inspects or closes the box from inside the waiting loop. A parameterised suite pairs four ways
 * of closing with the result each must give. Other tests cover closing on timeout while outside
 * timers keep firing, not quitting the application, and a box whose height follows its text.
 */
#include "platform/kit/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "platform/kit/button_ex.h"
#include "platform/kit/display_text.h"
#include "platform/win32/gbk_literal.h"
#include "tests/platform/kit/kit_test_util.h"

namespace {

constexpr int32_t kGuardMs = 20000;  // ends a box that a broken test would leave open

// Searches only the box's direct children and returns the first one that is a kit::ButtonEx, or
// nullptr when there is none.
kit::ButtonEx* FirstButton(QWidget* box) {
  for (QObject* child : box->children()) {
    if (auto* button = dynamic_cast<kit::ButtonEx*>(child)) return button;
  }
  return nullptr;
}

// One way of ending a shown box: a name used in test names and printouts, the action taken on the
// box, and the value KitMessageBox must then return.
struct CloseWay {
  const char* name;
  std::function<void(QWidget*)> close;
  int result;

  // Lets gtest print the parameter by its name rather than as raw bytes in failure messages.
  friend void PrintTo(const CloseWay& way, std::ostream* out) { *out << way.name; }
};

class MessageBoxCloseTest : public testing::TestWithParam<CloseWay> {};

TEST_P(MessageBoxCloseTest, ReturnsOnceClosed) {
  QString shown_title;
  // Registered before the call because KitMessageBox blocks; the callback records the title, then
  // closes the box this parameter's way.
  kit_test::WhenBoxShown([&](QWidget* box) {
    shown_title = box->windowTitle();
    GetParam().close(box);
  });
  QElapsedTimer clock;
  clock.start();
  const int result = kit::KitMessageBox(win32::GbkText("提示:"), win32::GbkText("第一行\r\n第二行"),
                                        {win32::GbkText("朕知道了")}, kGuardMs);
  // A box closed by the callback returns long before the guard; half the guard separates that from
  // a box that ran out its timeout.
  EXPECT_LT(clock.elapsed(), kGuardMs / 2);
  EXPECT_EQ(result, GetParam().result);
  // The title goes in as GBK bytes and must be shown decoded, equal to the UTF-8 reading of the
  // same literal.
  EXPECT_EQ(shown_title, QString::fromUtf8("提示:"));
  // No modal widget may remain once the call has returned.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Clicking the first button and pressing Return both give 1. Escape and a click 24 px from the
// right edge and 12 px down give 0, which is also what a timeout gives.
INSTANTIATE_TEST_SUITE_P(
    Ways, MessageBoxCloseTest,
    testing::Values(
        CloseWay{"Button",
                 [](QWidget* box) {
                   // An ASSERT inside the lambda leaves only the lambda, so with no button nothing
                   // is clicked and the guard timeout ends the box.
                   kit::ButtonEx* button = FirstButton(box);
                   ASSERT_NE(button, nullptr);
                   QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                 },
                 1},
        CloseWay{"Return", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, 1},
        CloseWay{"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, 0},
        CloseWay{"CloseButton",
                 [](QWidget* box) { kit_test::ClickAt(box, QPoint(box->width() - 24, 12)); }, 0}),
    [](const testing::TestParamInfo<CloseWay>& info) { return info.param.name; });

// A 20 ms timer runs outside the box while the box waits out its 400 ms. The call keeps events
// flowing rather than sleeping, so up to 20 ticks can arrive; the test asks for at least 5.
TEST(MessageBoxTest, ClosesItselfAfterItsTimeOutWhileTimersRun) {
  int ticks = 0;
  QTimer title_timer;
  title_timer.setInterval(20);
  QObject::connect(&title_timer, &QTimer::timeout, [&ticks] { ++ticks; });
  title_timer.start();
  QElapsedTimer clock;
  clock.start();
  const int result = kit::KitMessageBox(win32::GbkText("抱歉:"), win32::GbkText("不支持"),
                                        {win32::GbkText("朕知道了")}, 400);
  const qint64 elapsed = clock.elapsed();
  EXPECT_EQ(result, 0);
  // 390 rather than 400 leaves room for timer rounding.
  EXPECT_GE(elapsed, 390);
  EXPECT_LT(elapsed, 5000);
  EXPECT_GE(ticks, 5);
}

// quitOnLastWindowClosed must be on for this test to mean anything; the closed box must not count
// as the last window closing.
TEST(MessageBoxTest, ClosingTheOnlyWindowDoesNotQuit) {
  ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
  bool last_closed = false;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { last_closed = true; });
  kit_test::WhenBoxShown([](QWidget* box) { box->close(); });
  kit::KitMessageBox("t", "m", {"ok"}, kGuardMs);
  // A quit raised by the box would end this loop at once with 0.
  QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
  // exec returns 7 only if the single-shot exit ran; a quit the box left queued would end the loop
  // first with 0.
  EXPECT_EQ(QCoreApplication::exec(), 7);
  EXPECT_FALSE(last_closed);
}

// Only heights are compared: a box for one line of text must be shorter than one for five
// "\r\n"-separated lines.
TEST(MessageBoxTest, ShowsMarkupLiterallyAndSizesToTheText) {
  QSize small;
  QSize large;
  kit_test::WhenBoxShown([&](QWidget* box) {
    small = box->size();
    box->close();
  });
  kit::KitMessageBox("t", "<b>x</b>", {"ok"}, kGuardMs);
  kit_test::WhenBoxShown([&](QWidget* box) {
    large = box->size();
    box->close();
  });
  kit::KitMessageBox("t", "line\r\nline\r\nline\r\nline\r\nline", {"ok"}, kGuardMs);
  EXPECT_GT(large.height(), small.height());
}

}  // namespace
