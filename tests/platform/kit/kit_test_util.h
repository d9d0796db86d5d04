// Helpers for the kit's GUI tests. UI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

namespace kit_test {

// A solid picture of the given size and colour.
[[nodiscard]] QImage Solid(QSize size, QColor colour);

// True when a and b differ by at most tolerance in each of red, green and blue.
[[nodiscard]] bool Near(QColor a, QColor b, int tolerance = 2);

// The bounding box of the pixels of image that differ from background by more than 40 in
// some channel; empty when none do.
[[nodiscard]] QRect InkBox(const QImage& image, QColor background);

// QTest hands a widget's presses and releases straight to that widget; these go through the
// window system instead, so they reach the widget under pos (in top's coordinates) and the
// moves that follow go to the widget that took the press.
void PressAt(QWidget* top, QPoint pos);
void ReleaseAt(QWidget* top, QPoint pos);
void MoveTo(QWidget* top, QPoint pos);
void ClickAt(QWidget* top, QPoint pos);

// Runs action with the modal box once it is shown (polled from the event loop).
void WhenBoxShown(std::function<void(QWidget* box)> action);

// Saves image under the test output folder; returns the path written.
QString SaveOutput(const QImage& image, const QString& name);

}  // namespace kit_test
