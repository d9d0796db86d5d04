/*
 * Implements kit_test's image, mouse and modal-box helpers. Near and InkBox compare colours
 * channel by channel. The mouse helpers send their events to the top-level QWindow at positions
 * mapped from the given widget. WhenBoxShown polls from chained single-shot timers, and SaveOutput
 * writes PNGs under KIT_TEST_OUTPUT_DIR.
 */
#include "tests/platform/kit/kit_test_util.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>

namespace kit_test {

QImage Solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// Alpha is ignored; only red, green and blue are compared.
bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QRect InkBox(const QImage& image, QColor background) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // A null QRect unites to the first pixel's rect, so the result is the smallest rectangle
      // holding every differing pixel, and it stays null when none differ.
      if (!Near(image.pixelColor(x, y), background, 40)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

void PressAt(QWidget* top, QPoint pos) {
  // Positions are mapped into the window's coordinates because the event goes to the window, not
  // to top.
  QTest::mousePress(top->window()->windowHandle(), Qt::LeftButton, {},
                    top->mapTo(top->window(), pos));
}

void ReleaseAt(QWidget* top, QPoint pos) {
  QTest::mouseRelease(top->window()->windowHandle(), Qt::LeftButton, {},
                      top->mapTo(top->window(), pos));
}

void MoveTo(QWidget* top, QPoint pos) {
  QTest::mouseMove(top->window()->windowHandle(), top->mapTo(top->window(), pos));
}

void ClickAt(QWidget* top, QPoint pos) {
  PressAt(top, pos);
  ReleaseAt(top, pos);
}

void WhenBoxShown(std::function<void(QWidget* box)> action) {
  // Polls every 10 ms and reschedules itself with no limit until a visible modal widget appears.
  QTimer::singleShot(10, [action] {
    QWidget* box = QApplication::activeModalWidget();
    if (box != nullptr && box->isVisible()) {
      action(box);
    } else {
      WhenBoxShown(action);
    }
  });
}

QString SaveOutput(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(KIT_TEST_OUTPUT_DIR);
  // mkpath also creates missing parent folders and succeeds when the folder already exists.
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name;
  image.save(path, "PNG");
  return path;
}

}  // namespace kit_test
