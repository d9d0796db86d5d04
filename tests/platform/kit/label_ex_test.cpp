/*
 * Tests kit::LabelEx drawn on white paper. With state colours on, its caption colour follows hover
 * and press, and with them off it stays put. Alignment values 0 to 8 place the text on a 3x3 grid,
 * and the caption is drawn as plain text on one line unless word wrap is on. The fixture sets
 * every colour before showing the window. Shot grabs the label's area, and InkBox and InkColour
 * read where and in what colour the text was drawn.
 */
#include "platform/kit/label_ex.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <memory>

#include "platform/kit/display_text.h"
#include "platform/win32/gbk_literal.h"
#include "tests/platform/kit/kit_test_util.h"

namespace {

constexpr uint32_t kViolet = 0xFF0090;  // RGB(144, 0, 255) as a colour value
// The same layout as kViolet, red in the low byte and blue in the third, so 0xFF0000 is blue and
// 0x0000FF red.
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kRed = 0x0000FF;
const QColor kPaper(255, 255, 255);

class LabelExTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(458, 332);
    // A white palette with auto-fill paints kPaper under the label, so comparisons against kPaper
    // see only the caption.
    window_->setAutoFillBackground(true);
    window_->setPalette(QPalette(kPaper));
    label_ = new kit::LabelEx(window_.get());
    label_->setGeometry(8, 296, 443, 30);
    // Alignment 4 is the middle of the grid both ways: 4 / 3 = 1 and 4 % 3 = 1.
    label_->SetAlignment(4);
    label_->SetCaptionColor(kViolet);
    label_->SetStateColors(true);
    label_->SetHoverColor(kBlue);
    label_->SetPressedColor(kRed);
    label_->SetCaption(win32::GbkText("上传可以提速"));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Grabs the window over the label's rectangle, so the paper behind the label is included.
  QImage Shot() { return window_->grab(label_->geometry()).toImage(); }

  std::unique_ptr<QWidget> window_;
  kit::LabelEx* label_ = nullptr;
};

// The most saturated pixel of the image: the caption's colour where it is drawn solid.
QColor InkColour(const QImage& image) {
  QColor best = kPaper;
  int best_distance = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Distance is how far the channel sum falls below white's 765, so the darkest pixel wins;
      // violet scores 765 - 399 = 366, and an all-white image returns kPaper.
      const int distance = 765 - c.red() - c.green() - c.blue();
      if (distance > best_distance) {
        best = c;
        best_distance = distance;
      }
    }
  }
  return best;
}

TEST_F(LabelExTest, ColoursFollowTheMouse) {
  const QPoint inside(200, 15);
  struct Step {
    const char* name;
    std::function<void()> act;
    uint32_t colour;
  };
  // Each step builds on the one before: the press happens while hovering, and leave moves the
  // mouse to (200, 100) in the window, well above the label at y 296.
  const Step steps[] = {
      {"at rest", [] {}, kViolet},
      {"enter", [&] { QTest::mouseMove(label_, inside); }, kBlue},
      {"left press", [&] { QTest::mousePress(label_, Qt::LeftButton, {}, inside); }, kRed},
      {"left release", [&] { QTest::mouseRelease(label_, Qt::LeftButton, {}, inside); }, kBlue},
      {"leave", [&] { QTest::mouseMove(window_.get(), QPoint(200, 100)); }, kViolet},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(label_->ShownColor(), step.colour) << step.name;
    // A tolerance of 30 allows for antialiased edges; the colour is checked both as reported and
    // as drawn.
    EXPECT_TRUE(kit_test::Near(InkColour(Shot()), kit::FromColorValue(step.colour), 30))
        << step.name << ": " << InkColour(Shot()).name().toStdString();
  }
}

TEST_F(LabelExTest, StateColoursOffKeepsTheCaptionColour) {
  label_->SetStateColors(false);
  QTest::mouseMove(label_, QPoint(200, 15));
  QTest::mousePress(label_, Qt::LeftButton, {}, QPoint(200, 15));
  EXPECT_EQ(label_->ShownColor(), kViolet);
  QTest::mouseRelease(label_, Qt::LeftButton, {}, QPoint(200, 15));
}

TEST_F(LabelExTest, AlignmentPlacesTheText) {
  label_->setGeometry(10, 10, 300, 90);
  label_->SetCaption("ab");
  enum Place { kStart, kMiddle, kEnd };
  // value / 3 gives the horizontal place and value % 3 the vertical one: 5 is middle across (5 / 3
  // = 1) and end down (5 % 3 = 2).
  for (int32_t value = 0; value <= 8; ++value) {
    label_->SetAlignment(value);
    const QRect ink = kit_test::InkBox(Shot(), kPaper);
    ASSERT_FALSE(ink.isEmpty()) << value;
    const auto place = [](int low, int high, int size) {
      // For the 300-wide label, start means a left edge below 75 and end a right edge past 225.
      if (low < size / 4) return kStart;
      if (high > size * 3 / 4) return kEnd;
      return kMiddle;
    };
    EXPECT_EQ(place(ink.left(), ink.right(), 300), static_cast<Place>(value / 3)) << value;
    EXPECT_EQ(place(ink.top(), ink.bottom(), 90), static_cast<Place>(value % 3)) << value;
  }
  // 42 reads back as 8.
  label_->SetAlignment(42);
  EXPECT_EQ(label_->Alignment(), 8);
}

TEST_F(LabelExTest, CaptionIsPlainTextOnOneLine) {
  label_->SetAlignment(0);
  label_->SetCaption("x");
  const int plain_x = kit_test::InkBox(Shot(), kPaper).width();
  label_->SetCaption("<b>x</b>");
  const QRect markup = kit_test::InkBox(Shot(), kPaper);
  const QFontMetrics metrics(kit::DefaultFont());
  // Rendered as markup, only one bold x would show; as plain text, eight characters appear, wider
  // than four x widths and within 4 pixels of their font bounding width.
  EXPECT_GT(markup.width(), 4 * plain_x);
  EXPECT_NEAR(markup.width(), metrics.boundingRect("<b>x</b>").width(), 4);

  label_->setGeometry(10, 10, 300, 90);
  label_->SetCaption("one\r\ntwo");
  const QRect one_line = kit_test::InkBox(Shot(), kPaper);
  // Without word wrap, \r\n starts no new line, so the ink stays within one line's height plus 2
  // pixels; with wrap on it grows past that.
  EXPECT_LT(one_line.height(), metrics.height() + 2);
  label_->SetWordWrap(true);
  EXPECT_GT(kit_test::InkBox(Shot(), kPaper).height(), metrics.height() + 2);
}

}  // namespace
