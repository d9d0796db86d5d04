/*
 * Keeps a process-wide map from window id to each live RuntimeWindow. The constructor adds the
 * window, and the destructor removes it. Once the map is empty, the destructor calls the callback
 * that RuntimeMessageLoop installs to quit its loop.
 */
#include "platform/app/runtime_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace app {
namespace {

std::map<WindowId, RuntimeWindow*>& LoadedWindows() {
  static std::map<WindowId, RuntimeWindow*> windows;
  return windows;
}

std::function<void()>& LastWindowGone() {
  static std::function<void()> callback;
  return callback;
}

// A 1920x1080 screen at the origin and a 458x332 window give (731, 374). With no primary screen,
// the window stays at (0, 0).
QPoint CentredOnPrimaryScreen(const QSize& size) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect area = screen->geometry();
  return area.topLeft() +
         QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

}  // namespace

RuntimeWindow::RuntimeWindow(const BoundWindow& bound)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), id_(bound.design.id) {
  // Closing deletes the window, which runs the destructor and so removes it from the loaded map.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString());
  setObjectName(QString::fromStdString(bound.design.name));
  const Geometry& geometry = bound.design.geometry;
  setFixedSize(geometry.width, geometry.height);
  move(CentredOnPrimaryScreen(size()));
  LoadedWindows()[id_] = this;
  for (size_t i = 0; i < bound.design.units.size(); ++i) {
    const UnitDesign& unit = bound.design.units[i];
    units_[unit.id] = CreateUnit(unit, this, bound.unit_handlers[i]);
  }
}

RuntimeWindow::~RuntimeWindow() {
  // Units first: they refer to child widgets that ~QWidget deletes.
  units_.clear();
  LoadedWindows().erase(id_);
  // The id is erased before this check, so AnyWindowLoaded is already false when the callback
  // runs.
  if (LoadedWindows().empty() && LastWindowGone()) LastWindowGone()();
}

Unit* RuntimeWindow::FindUnit(UnitId unit) const {
  const auto it = units_.find(unit);
  return it == units_.end() ? nullptr : it->second.get();
}

RuntimeWindow* FindLoadedWindow(WindowId window) {
  const auto it = LoadedWindows().find(window);
  return it == LoadedWindows().end() ? nullptr : it->second;
}

bool AnyWindowLoaded() { return !LoadedWindows().empty(); }

void SetLastWindowGoneCallback(std::function<void()> on_last_gone) {
  LastWindowGone() = std::move(on_last_gone);
}

}  // namespace app
