// The message box with service messages of any length, on a 1280x1024 offscreen screen: it
// stays on the screen with its title bar, close button and button, wraps long lines and
// scrolls a message taller than the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/kit/button_ex.h"
#include "platform/kit/label_ex.h"
#include "platform/kit/message_box.h"
#include "platform/kit/skin.h"
#include "platform/win32/gbk_literal.h"
#include "tests/platform/kit/kit_test_util.h"

namespace {

constexpr int32_t kGuardMs = 60000;  // ends a box that a broken test would leave open
const QRect kScreen(0, 0, 1280, 1024);

// The box's first widget of type T (the kit's widgets carry no meta-object of their own).
template <typename T>
T* Child(QWidget* box) {
  for (QWidget* widget : box->findChildren<QWidget*>()) {
    if (auto* found = dynamic_cast<T*>(widget)) return found;
  }
  return nullptr;
}

// A refusal that names a long address: one 400-character run without a break opportunity.
std::string Token400() {
  std::string token = "http://speedup.example.test/member/ebit_speed/refuse?reason=";
  while (token.size() < 400) token += static_cast<char>('A' + token.size() % 26);
  return token;
}

// 61 lines: 60 line breaks.
std::string Lines60() {
  std::string text = "第1行";
  for (int i = 2; i <= 61; ++i) text += "\r\n第" + std::to_string(i) + "行";
  return text;
}

// 240 000 characters of ordinary text: Chinese phrases with ASCII words and spaces.
std::string Chars240000() {
  const std::string phrase = "您所在的网络不支持提速 please try again later ";  // 40 characters
  std::string text;
  for (int i = 0; i < 240000 / 40; ++i) text += phrase;
  return text;
}

struct LongCase {
  const char* name;
  std::function<std::string()> message;  // UTF-8
  friend void PrintTo(const LongCase& c, std::ostream* out) { *out << c.name; }
};

class LongMessageTest : public testing::TestWithParam<LongCase> {
 protected:
  void SetUp() override { ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), kScreen); }
};

TEST_P(LongMessageTest, BoxStaysOnTheScreenAndItsButtonCloses) {
  const runtime::Text message = win32::GbkText(GetParam().message());
  QRect box_rect;
  QRect button_rect;
  QRect close_rect;
  bool text_wrapped = false;
  QString shot;
  kit_test::WhenBoxShown([&](QWidget* box) {
    box_rect = box->frameGeometry();
    kit::ButtonEx* button = Child<kit::ButtonEx>(box);
    ASSERT_NE(button, nullptr);
    button_rect = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    const kit::Skin& skin = kit::DefaultSkin();
    close_rect = QRect(box->mapToGlobal(QPoint(box->width() - skin.close_right - skin.close_width,
                                               skin.close_top)),
                       QSize(skin.close_width, skin.close_height));
    // Every line fits the width: nothing hides past the right edge.
    if (auto* area = Child<QScrollArea>(box); area != nullptr) {
      text_wrapped = area->widget()->width() <= area->viewport()->width();
    }
    shot = kit_test::SaveOutput(box->grab().toImage(),
                                QStringLiteral("kit-long-message-%1.png").arg(GetParam().name));
    kit_test::ClickAt(box, button->geometry().center());
  });
  QElapsedTimer clock;
  clock.start();
  const int result =
      kit::KitMessageBox(win32::GbkText("失败！"), message, {win32::GbkText("朕知道了")}, kGuardMs);
  std::printf("%s: box %dx%d at (%d, %d), shown and closed in %lld ms, screenshot %s\n",
              GetParam().name, box_rect.width(), box_rect.height(), box_rect.x(), box_rect.y(),
              static_cast<long long>(clock.elapsed()), qPrintable(shot));
  EXPECT_EQ(result, 1) << "closed by its button";
  EXPECT_TRUE(kScreen.contains(box_rect)) << "box " << box_rect.x() << "," << box_rect.y() << " "
                                          << box_rect.width() << "x" << box_rect.height();
  EXPECT_TRUE(kScreen.contains(button_rect));
  EXPECT_TRUE(kScreen.contains(close_rect));
  EXPECT_TRUE(text_wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LongMessageTest,
    testing::Values(LongCase{"Token400", Token400}, LongCase{"Lines60", Lines60},
                    LongCase{"Chars240000", Chars240000},
                    LongCase{"Word300000", [] { return std::string(300000, 'x'); }}),
    [](const testing::TestParamInfo<LongCase>& info) { return info.param.name; });

TEST(LongMessageBoxTest, TallMessageScrollsToItsLastLine) {
  bool scrolls = false;
  QString last_line_shot;
  kit_test::WhenBoxShown([&](QWidget* box) {
    auto* area = Child<QScrollArea>(box);
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    scrolls = bar->isVisible() && bar->maximum() > 0;
    // Page Down in the text brings its last line into view.
    for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
      QTest::keyClick(box->windowHandle(), Qt::Key_PageDown);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    last_line_shot = kit_test::SaveOutput(box->grab().toImage(), "kit-long-message-end.png");
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
  });
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "第" + std::to_string(i) + "行\r\n";
  const int result = kit::KitMessageBox(win32::GbkText("失败！"), win32::GbkText(text),
                                        {win32::GbkText("朕知道了")}, kGuardMs);
  std::printf("scrolled to the end: %s\n", qPrintable(last_line_shot));
  EXPECT_TRUE(scrolls);
  EXPECT_EQ(result, 1) << "Return still chooses the button while the text has the focus";
}

// Over a window near the screen's corner the box is moved back onto the screen.
TEST(LongMessageBoxTest, BoxOverAWindowAtTheEdgeIsKeptOnTheScreen) {
  QWidget window;
  window.setGeometry(1180, 950, 300, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QRect box_rect;
  kit_test::WhenBoxShown([&](QWidget* box) {
    box_rect = box->frameGeometry();
    box->close();
  });
  kit::KitMessageBox("t", win32::GbkText(Token400()), {"ok"}, kGuardMs);
  EXPECT_TRUE(kScreen.contains(box_rect)) << box_rect.x() << "," << box_rect.y();
}

// A message that fits stays in the word-wrapped label the box has always used.
TEST(LongMessageBoxTest, ShortMessagesStayInALabel) {
  const char* const kMessages[] = {"", "不支持",
                                   "原始上传速度:1.5M\r\n提速后的速度:10M\r\n结束时间:x"};
  for (const char* message : kMessages) {
    const runtime::Text text = win32::GbkText(message);
    bool in_label = false;
    kit_test::WhenBoxShown([&](QWidget* box) {
      auto* label = Child<kit::LabelEx>(box);
      in_label = label != nullptr && label->Caption() == text && Child<QScrollArea>(box) == nullptr;
      box->close();
    });
    kit::KitMessageBox("t", text, {"ok"}, kGuardMs);
    EXPECT_TRUE(in_label) << message;
  }
}

}  // namespace
