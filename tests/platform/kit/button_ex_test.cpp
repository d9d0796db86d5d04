/*
 * Tests kit::ButtonEx on a shown window. Clicks fire only on a left release inside the button, and
 * a disabled button neither clicks nor looks the same. Hover and press change its look, the
 * caption is drawn centred, colour and opacity take effect, and the click handler may delete the
 * button. The fixture builds a fresh window with one button for each test and counts clicks
 * through its handler. Looks are compared by grabbing the button into images, so no reference
 * pictures are needed.
 */
#include "platform/kit/button_ex.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <memory>

#include "platform/win32/gbk_literal.h"
#include "tests/platform/kit/kit_test_util.h"

namespace {

class ButtonExTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(458, 332);
    // The button is a child of window_, so deleting the window deletes it too; tests hold only a
    // raw pointer.
    button_ = new kit::ButtonEx(window_.get());
    // A 222x263 button: its centre in its own coordinates is (111, 131), which
    // CaptionIsCentredAndLarge checks.
    button_->setGeometry(8, 32, 222, 263);
    button_->SetCaption(win32::GbkText("上传提速↑"));
    button_->SetClickHandler([this] { ++clicks_; });
    window_->show();
    // Stops the test in SetUp when the window is never exposed, so no grab or click runs against
    // an unshown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  std::unique_ptr<QWidget> window_;
  kit::ButtonEx* button_ = nullptr;
  int clicks_ = 0;
};

TEST_F(ButtonExTest, ClickOnReleaseInsideOnly) {
  // (100, 100) lies inside the button; a press alone must not click.
  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(clicks_, 0);
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(clicks_, 1);

  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(100, 100));
  // x = 300 is past the button's right edge at 222, so this release must not click even though the
  // press was inside.
  QTest::mouseMove(button_, QPoint(300, 100));
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(300, 100));
  EXPECT_EQ(clicks_, 1);

  // Only the left button clicks.
  QTest::mouseClick(button_, Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_EQ(clicks_, 1);
}

TEST_F(ButtonExTest, DisabledButtonRaisesNoClickAndLooksGrey) {
  // The enabled look is grabbed first so the disabled look can be compared against it.
  const QImage enabled = button_->grab().toImage();
  button_->SetDisabled(true);
  EXPECT_TRUE(button_->Disabled());
  QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(clicks_, 0);
  EXPECT_NE(button_->grab().toImage(), enabled);

  // Disabled between press and release, as a handler elsewhere may do.
  button_->SetDisabled(false);
  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(100, 100));
  // Disabling between press and release must cancel the pending click.
  button_->SetDisabled(true);
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(clicks_, 0);

  // Re-enabling brings clicks back, so the disabled state left no stuck press behind.
  button_->SetDisabled(false);
  QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(clicks_, 1);
}

TEST_F(ButtonExTest, HoverAndPressChangeTheLook) {
  const QImage calm = button_->grab().toImage();
  QTest::mouseMove(button_, QPoint(100, 100));
  const QImage hovered = button_->grab().toImage();
  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(100, 100));
  const QImage pressed = button_->grab().toImage();
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(100, 100));
  // All three pairs must differ, so rest, hover and press each have a distinct look.
  EXPECT_NE(calm, hovered);
  EXPECT_NE(hovered, pressed);
  EXPECT_NE(calm, pressed);
}

TEST_F(ButtonExTest, CaptionIsCentredAndLarge) {
  const QImage image = button_->grab().toImage();
  // The pixel at (111, 20), on the centre column near the top, is taken as the fill colour.
  const QColor fill = image.pixelColor(111, 20);
  // A 10-pixel inset keeps the border out of the search, and the box is shifted back into button
  // coordinates.
  const QRect ink = kit_test::InkBox(image.copy(10, 10, 202, 243), fill).translated(10, 10);
  ASSERT_FALSE(ink.isEmpty());
  // The ink's centre must be within 4 pixels of the button's centre (111, 131).
  EXPECT_NEAR(ink.center().x(), 111, 4);
  EXPECT_NEAR(ink.center().y(), 131, 4);
  EXPECT_GE(ink.height(), 16);
  EXPECT_GE(ink.width(), 90);
}

TEST_F(ButtonExTest, CaptionColourAndOpacity) {
  button_->SetCaptionColor(0x0000FF);  // red in the low byte
  const QImage image = button_->grab().toImage();
  bool has_red = false;
  // Searches rows 100 to 159 and columns 40 to 179 for one strongly red pixel; both loops stop at
  // the first one.
  for (int y = 100; y < 160 && !has_red; ++y) {
    for (int x = 40; x < 180 && !has_red; ++x) {
      const QColor c = image.pixelColor(x, y);
      has_red = c.red() > 180 && c.green() < 80 && c.blue() < 80;
    }
  }
  EXPECT_TRUE(has_red);
  button_->SetOpacity(0);
  // Filling the background means the grab under an invisible button comes out as a single colour,
  // so InkBox finds nothing.
  window_->setAutoFillBackground(true);
  const QImage invisible = window_->grab(button_->geometry()).toImage();
  const QRect ink = kit_test::InkBox(invisible, invisible.pixelColor(0, 0));
  EXPECT_TRUE(ink.isEmpty());
  // Values above 255 are clamped: 400 reads back as 255.
  button_->SetOpacity(400);
  EXPECT_EQ(button_->Opacity(), 255);
}

TEST_F(ButtonExTest, HandlerMayDeleteTheButton) {
  // QPointer turns null when the button is destroyed; reaching the check shows the click survived
  // the deletion.
  const QPointer<kit::ButtonEx> alive(button_);
  button_->SetClickHandler([this] { delete button_; });
  QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(alive.isNull());
}

}  // namespace
