/*
 * Tests kit::WindowEx, a child widget that skins its parent window. It makes the window frameless,
 * fixed in size and masked with rounded corners, and it paints the background, two frame lines,
 * the title and a three-state close button. It also moves the window when dragged. The fixture
 * gives a 458x332 window solid-colour pictures so that grabbed pixels can be compared with known
 * colours, and it takes positions from kit::DefaultSkin. The last two tests check
 * SetBackgroundFile: a file picture is kept at its drawn size, and an unreadable file falls back
 * to the built-in look.
 */
#include "platform/kit/window_ex.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

#include "platform/kit/skin.h"
#include "platform/kit/skin_pictures.h"
#include "platform/win32/gbk_literal.h"
#include "tests/platform/kit/kit_test_util.h"

namespace {

using kit_test::Near;
using kit_test::Solid;

// Distinct solid colours make each close-button state recognisable from a single pixel.
const QColor kBackground(40, 80, 120);
const QColor kCloseNormal(0, 0, 255);
const QColor kCloseHover(255, 0, 0);
const QColor kClosePressed(0, 160, 0);

// Alpha blending of an ARGB colour over an opaque one.
QColor Over(uint32_t argb, QColor under) {
  const QColor over = QColor::fromRgba(argb);
  // For example, 0x80FFFFFF over (40, 80, 120) gives a ≈ 0.502 and red ≈ 0.502 + 0.157 × 0.498 ≈
  // 0.580, about 148. The result is opaque.
  const double a = over.alphaF();
  return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a),
                          over.greenF() * a + under.greenF() * (1 - a),
                          over.blueF() * a + under.blueF() * (1 - a));
}

class WindowExTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(458, 332);
    window_->move(100, 100);
    skin_ = new kit::WindowEx(window_.get());
    // The background is far larger than the window, so the skin must scale or crop it to fit.
    skin_->SetBackground(Solid(QSize(1600, 1200), kBackground));
    skin_->SetCloseButtonImages(Solid(QSize(39, 20), kCloseNormal),
                                Solid(QSize(39, 20), kCloseHover),
                                Solid(QSize(39, 20), kClosePressed));
    window_->show();
    // Waiting for exposure makes later grabs show painted content.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Grabs the whole window on each call, so the pixel shows whatever hover or pressed state the
  // last event left.
  QColor PixelAt(QPoint pos) { return window_->grab().toImage().pixelColor(pos); }
  QPoint CloseCentre() const {
    const kit::Skin& skin = kit::DefaultSkin();
    // The close button is anchored to the right edge: its centre x is the window width minus
    // close_right minus half the button width.
    return QPoint(458 - skin.close_right - skin.close_width / 2,
                  skin.close_top + skin.close_height / 2);
  }

  std::unique_ptr<QWidget> window_;
  kit::WindowEx* skin_ = nullptr;
};

TEST_F(WindowExTest, MakesItsWindowFramelessFixedAndRounded) {
  EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);
  // Minimum and maximum both equal the window's size when the skin was attached, so the window
  // cannot be resized.
  EXPECT_EQ(window_->minimumSize(), QSize(458, 332));
  EXPECT_EQ(window_->maximumSize(), QSize(458, 332));
  EXPECT_EQ(skin_->geometry(), QRect(0, 0, 458, 332));
  skin_->setGeometry(0, 0, 60, 60);  // the designer's placement of the skin unit
  // The skin ignores its own placement and keeps covering the whole window.
  EXPECT_EQ(skin_->geometry(), QRect(0, 0, 458, 332));
  const QRegion mask = window_->mask();
  // Corners fall outside the mask and edge midpoints inside it, which is what rounded corners
  // give.
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(457, 331)));
  EXPECT_TRUE(mask.contains(QPoint(229, 0)));
  EXPECT_TRUE(mask.contains(QPoint(0, 166)));
  EXPECT_TRUE(mask.contains(QPoint(457, 166)));
}

TEST_F(WindowExTest, DrawsTwoFrameLinesOverTheBackground) {
  const QImage image = window_->grab().toImage();
  const kit::Skin& skin = kit::DefaultSkin();
  // Frame colours carry alpha, so the expected pixel is that colour blended over the background.
  const QColor outer = Over(skin.outer_frame, kBackground);
  const QColor inner = Over(skin.inner_frame, kBackground);
  struct Row {
    const char* name;
    QPoint pos;
    QColor expected;
  };
  // The outer line is the outermost pixel row or column, the inner line lies one pixel in, and two
  // pixels in the background shows again.
  const Row rows[] = {
      {"outer top", {229, 0}, outer},          {"outer left", {0, 200}, outer},
      {"outer right", {457, 200}, outer},      {"outer bottom", {229, 331}, outer},
      {"inner top", {229, 1}, inner},          {"inner left", {1, 200}, inner},
      {"inner right", {456, 200}, inner},      {"inner bottom", {229, 330}, inner},
      {"background", {229, 200}, kBackground}, {"inside inner", {229, 2}, kBackground},
  };
  for (const Row& row : rows) {
    EXPECT_TRUE(Near(image.pixelColor(row.pos), row.expected))
        << row.name << ": " << image.pixelColor(row.pos).name().toStdString() << " vs "
        << row.expected.name().toStdString();
  }
}

TEST_F(WindowExTest, DrawsTheTitleTextInTheTitleBar) {
  const kit::Skin& skin = kit::DefaultSkin();
  // Spans from icon_left, 3 px down, 200 px wide to the bottom of the title bar. With no title
  // set, this area holds only background.
  const QRect title_area(skin.icon_left, 3, 200, skin.title_bar_height - 3);
  EXPECT_TRUE(kit_test::InkBox(window_->grab(title_area).toImage(), kBackground).isEmpty());

  skin_->SetTitle(win32::GbkText("Zel电信宽带提速"));
  const QRect ink = kit_test::InkBox(window_->grab(title_area).toImage(), kBackground);
  EXPECT_FALSE(ink.isEmpty());
  // A width above 60 px shows that several glyphs were drawn, not a stray mark.
  EXPECT_GT(ink.width(), 60);
  EXPECT_EQ(skin_->Title(), win32::GbkText("Zel电信宽带提速"));
}

TEST_F(WindowExTest, CloseButtonShowsItsStatesAndClosesTheWindow) {
  EXPECT_TRUE(Near(PixelAt(CloseCentre()), kCloseNormal));
  QTest::mouseMove(window_.get(), CloseCentre());
  EXPECT_TRUE(Near(PixelAt(CloseCentre()), kCloseHover));
  kit_test::PressAt(window_.get(), CloseCentre());
  // Pressing alone only changes the picture; the window must still be visible.
  EXPECT_TRUE(Near(PixelAt(CloseCentre()), kClosePressed));
  EXPECT_TRUE(window_->isVisible());
  kit_test::ReleaseAt(window_.get(), CloseCentre());
  // The window closes on release over the button, not on press.
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(WindowExTest, ReleaseAwayFromTheCloseButtonKeepsTheWindow) {
  kit_test::PressAt(window_.get(), CloseCentre());
  kit_test::MoveTo(window_.get(), QPoint(200, 200));
  kit_test::ReleaseAt(window_.get(), QPoint(200, 200));
  EXPECT_TRUE(window_->isVisible());
  // A release elsewhere neither closes the window nor leaves the button in its pressed or hover
  // look.
  EXPECT_TRUE(Near(PixelAt(CloseCentre()), kCloseNormal));
}

TEST_F(WindowExTest, DraggingMovesTheWindowOnlyFromMovableAreas) {
  struct Row {
    const char* name;
    QPoint press;
    bool moves;
  };
  // The title bar and the inner area drag the window. The close button and x = 456, the inner
  // frame line, must not.
  const Row rows[] = {
      {"title bar", {150, 12}, true},
      {"inner area", {229, 200}, true},
      {"close button", CloseCentre(), false},
      {"frame margin", {456, 200}, false},
  };
  const QPoint drag(-40, 25);
  for (const Row& row : rows) {
    const QPoint start = window_->pos();
    kit_test::PressAt(window_.get(), row.press);
    kit_test::MoveTo(window_.get(), row.press + drag);
    // The window moved with the pointer: the release lands on the pressed point again.
    kit_test::ReleaseAt(window_.get(), row.moves ? row.press : row.press + drag);
    // A drag of (-40, 25) moves the window by exactly that amount, or not at all.
    const QPoint expected = row.moves ? start + drag : start;
    EXPECT_EQ(window_->pos(), expected) << row.name;
    // ASSERT stops the loop if a press closed the window, because later rows would act on a hidden
    // window.
    ASSERT_TRUE(window_->isVisible()) << row.name;
  }
}

}  // namespace

// The design's large picture, read from its file, is kept only at the size it is drawn and
// draws the same window as the full picture did.
TEST(WindowExBackgroundFileTest, KeepsThePictureAtItsDrawnSizeWithTheSameLook) {
  const QString file = QStringLiteral(KIT_DESIGN_DIR "/background.png");
  const QImage full(file);
  ASSERT_EQ(full.size(), QSize(1600, 1200));
  // Index 0 holds the look from the full picture in memory, index 1 the look from the file.
  QImage looks[2];
  for (int from_file = 0; from_file < 2; ++from_file) {
    QWidget window;
    window.resize(458, 332);
    auto* skin = new kit::WindowEx(&window);
    if (from_file == 1) {
      skin->SetBackgroundFile(file);
      // The kept picture matches the window size in device pixels; at ratio 2 that is 916x664.
      EXPECT_EQ(kit::LastSkinPictures().background.size(),
                QSize(458, 332) * window.devicePixelRatioF());
    } else {
      skin->SetBackground(full);
    }
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    looks[from_file] = window.grab().toImage();
  }
  ASSERT_EQ(looks[1].size(), looks[0].size());
  int largest = 0;
  for (int y = 0; y < looks[0].height(); ++y) {
    for (int x = 0; x < looks[0].width(); ++x) {
      const QColor a = looks[0].pixelColor(x, y);
      const QColor b = looks[1].pixelColor(x, y);
      largest = std::max({largest, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue())});
    }
  }
  // A difference of one per channel allows for rounding between the two scaling paths.
  EXPECT_LE(largest, 1);
}

TEST(WindowExBackgroundFileTest, UnreadableFileSelectsTheBuiltInLook) {
  QWidget window;
  window.resize(200, 100);
  auto* skin = new kit::WindowEx(&window);
  skin->SetBackgroundFile(QStringLiteral("/nonexistent/background.png"));
  // A null background picture is what selects the built-in plain look.
  EXPECT_TRUE(kit::LastSkinPictures().background.isNull());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The sampled pixel must be within 30 of plain_background_top.
  EXPECT_TRUE(Near(window.grab().toImage().pixelColor(100, 60),
                   QColor::fromRgba(kit::DefaultSkin().plain_background_top), 30));
}
