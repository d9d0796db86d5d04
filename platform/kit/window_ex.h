// WindowEx: the skin of a top-level window. A child widget that covers its window, sits
// below the other units and draws the whole look: background picture, two-line rounded
// frame, title bar with icon, title and close button. It makes its window frameless, of
// fixed size (the size the window has when first shown), opaque and rounded (window mask).
// Its own geometry always follows the window's (a geometry set on it is undone). Presses on
// the title bar or on any inner point where no unit is move the window; the close button
// closes it. Lives on the UI thread.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include "platform/runtime/text.h"

namespace kit {

class WindowEx : public QWidget {
 public:
  // Skins window (its top-level window if window is a child) and covers it.
  explicit WindowEx(QWidget* window);

  // The title shown in the title bar (GBK; plain text). Property 33.
  void SetTitle(const runtime::Text& title);
  [[nodiscard]] const runtime::Text& Title() const { return title_; }

  // The picture scaled to fill the window; a null image selects the built-in gradient.
  void SetBackground(const QImage& picture);
  // The picture in file (a format Qt reads, e.g. ":/design/background.png") decoded at the
  // size it is drawn: the window's size at the device pixel ratio, so a large picture is
  // never kept at full size. The look is that of SetBackground with the full picture. A
  // file that cannot be read selects the built-in gradient.
  void SetBackgroundFile(const QString& file);
  // The icon, drawn at 16x16 at the left of the title bar; null: no icon.
  void SetIcon(const QImage& icon);
  // The close button's three state pictures (39x20); null images select the built-in look.
  void SetCloseButtonImages(const QImage& normal, const QImage& hover, const QImage& pressed);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class CloseLook { kNormal, kHover, kPressed };

  void CoverWindow();
  void FollowWindowGeometry();
  [[nodiscard]] QRect CloseButtonRect() const;
  [[nodiscard]] bool InMovableArea(QPoint pos) const;
  void SetCloseHovered(bool hovered);
  [[nodiscard]] CloseLook CurrentCloseLook() const;
  const QPixmap& ScaledBackground();

  runtime::Text title_;
  QImage background_;
  QPixmap background_cache_;  // background_ at the current size and device pixel ratio
  QImage icon_;
  QImage close_images_[3];  // normal, hover, pressed
  bool close_hovered_ = false;
  bool close_pressed_ = false;
  bool manual_move_ = false;
  QPoint move_grab_offset_;  // global press position minus the window's position
};

}  // namespace kit
