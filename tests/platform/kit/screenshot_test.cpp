// Pictures of a sample skinned window and of a message box, for a person to look at.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <memory>

#include "platform/kit/button_ex.h"
#include "platform/kit/label_ex.h"
#include "platform/kit/message_box.h"
#include "platform/kit/picture_package.h"
#include "platform/kit/window_ex.h"
#include "platform/win32/gbk_literal.h"
#include "tests/platform/kit/kit_test_util.h"

namespace {

// Returns an empty array for a file it cannot open; QImage::fromData then gives a null image.
QByteArray ReadDesignFile(const char* name) {
  QFile file(QStringLiteral(KIT_DESIGN_DIR "/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The buttons, the label and the WindowEx skin are all parented to the window, so they are
// destroyed with the returned pointer. The skin takes its background, icon and close states from
// the design files.
std::unique_ptr<QWidget> SampleWindow() {
  auto window = std::make_unique<QWidget>();
  window->resize(458, 332);
  const char* captions[] = {"上传提速↑", "下载提速↓"};
  for (int i = 0; i < 2; ++i) {
    auto* button = new kit::ButtonEx(window.get());
    button->setGeometry(i == 0 ? 8 : 231, 32, 222, 263);
    button->SetCaption(win32::GbkText(captions[i]));
  }
  auto* label = new kit::LabelEx(window.get());
  label->setGeometry(8, 296, 443, 30);
  // SetAlignment takes a plain number here; its meaning is defined by LabelEx.
  label->SetAlignment(4);
  label->SetCaptionColor(0xFF0090);
  label->SetCaption(win32::GbkText("上传可以提速，下载可以提速(仅可2选1哦~)"));
  auto* skin = new kit::WindowEx(window.get());
  skin->SetBackground(QImage::fromData(ReadDesignFile("background.png"), "PNG"));
  skin->SetIcon(QImage::fromData(ReadDesignFile("icon.png"), "PNG"));
  const std::vector<QImage> close =
      kit::LoadPackagePart(ReadDesignFile("control_buttons.kitpkg"), "控制按钮", "控制按钮关闭");
  // Close images are set only when the part yields exactly three states; otherwise the skin keeps
  // its own.
  if (close.size() == 3) skin->SetCloseButtonImages(close[0], close[1], close[2]);
  skin->SetTitle(win32::GbkText("Zel电信宽带提速 By:Zel丶Tarn speedup.example.test"));
  return window;
}

TEST(ScreenshotTest, SkinnedWindowAndMessageBox) {
  std::unique_ptr<QWidget> window = SampleWindow();
  window->show();
  // Grabbing before the window is exposed could capture an unpainted window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QString window_path = kit_test::SaveOutput(window->grab().toImage(), "kit-window.png");
  EXPECT_TRUE(QFile::exists(window_path));

  QString box_path;
  kit_test::WhenBoxShown([&](QWidget* box) {
    // Puts the pointer on the box's close corner, the point the close test clicks, before the
    // picture is taken.
    kit_test::MoveTo(box, QPoint(box->width() - 24, 12));
    box_path = kit_test::SaveOutput(box->grab().toImage(), "kit-message-box.png");
    box->close();
  });
  kit::KitMessageBox(win32::GbkText("提速成功！"),
                     win32::GbkText("原始上传速度:1.5M\r\n提速后的速度:10M\r\n结束时间:2024-01-01 "
                                    "12:00:00"),
                     {win32::GbkText("开心O(∩_∩)O~~")}, 20000);
  // box_path is set only inside the callback, so it stays empty and fails this check if the box
  // never showed.
  EXPECT_TRUE(QFile::exists(box_path));
}

}  // namespace
