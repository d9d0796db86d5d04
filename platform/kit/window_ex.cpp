/*
 * Skins a top-level window from a child widget that covers it and draws its whole look. The
 * constructor reshapes the window and watches it through an event filter, so each resize re-covers
 * it and recomputes its rounded mask. Painting layers a cached scaled background or the gradient,
 * the frame lines, icon, elided title and close button. Presses arm the close button or move the
 * window, by a system move where the platform offers one, else by following mouse moves. Every
 * picture setter also writes LastSkinPictures.
 */
#include "platform/kit/window_ex.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QImageReader>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/kit/display_text.h"
#include "platform/kit/skin.h"
#include "platform/kit/skin_pictures.h"

namespace kit {
namespace {

// The window's own shape: its rectangle with the corners cut along the outer frame line.
QBitmap RoundedMask(QSize size) {
  QBitmap mask(size);
  mask.fill(Qt::color0);
  QPainter painter(&mask);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::color1);
  // The outer line runs half a pixel inside the edge at outer_radius; half a pixel more puts the
  // mask's curve on that line's outer side, so corners are cut without clipping it.
  const qreal radius = DefaultSkin().outer_radius + 0.5;
  painter.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
  return mask;
}

void PaintBuiltInClose(QPainter& painter, const QRect& box, bool hover, bool pressed) {
  const Skin& skin = DefaultSkin();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor glyph = QColor::fromRgba(skin.close_glyph);
  // Hover and pressed get a filled rounded box with a white cross; the normal state is the bare
  // cross.
  if (hover || pressed) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(pressed ? skin.close_pressed_fill : skin.close_hover_fill));
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    glyph = Qt::white;
  }
  painter.setPen(QPen(glyph, 1.4, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = QRectF(box).center();
  const qreal arm = 4.5;
  painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
  painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
  painter.restore();
}

}  // namespace

SkinPictures& LastSkinPictures() {
  // Built on first use; one record for the whole process.
  static SkinPictures pictures;
  return pictures;
}

WindowEx::WindowEx(QWidget* window) : QWidget(window ? window->window() : nullptr) {
  QWidget* top = parentWidget();
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // Without a window only the widget's own attributes are set.
  if (top == nullptr) return;
  const bool was_visible = top->isVisible();
  // Keeps the window type, drops other hints and adds frameless; changing flags hides a visible
  // window, hence the show at the end.
  top->setWindowFlags((top->windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
  top->setAttribute(Qt::WA_TranslucentBackground, false);
  top->setWindowOpacity(1.0);
  top->installEventFilter(this);
  FollowWindowGeometry();
  // At the bottom of its siblings, so units draw over it and take presses at their own positions
  // first.
  lower();
  if (was_visible) top->show();
}

void WindowEx::SetTitle(const runtime::Text& title) {
  if (title == title_) return;
  title_ = title;
  update(0, 0, width(), DefaultSkin().title_bar_height);
}

void WindowEx::SetBackground(const QImage& picture) {
  background_ = picture;
  // ScaledBackground checks only size and ratio, so the cache must be dropped or the old picture
  // would stay.
  background_cache_ = QPixmap();
  LastSkinPictures().background = picture;
  update();
}

void WindowEx::SetBackgroundFile(const QString& file) {
  QImageReader reader(file);
  // Decoded at the window's size at call time; if the window later grows, drawing scales up from
  // this smaller picture.
  reader.setScaledSize(window()->size() * devicePixelRatioF());
  SetBackground(reader.read());
}

void WindowEx::SetIcon(const QImage& icon) {
  icon_ = icon;
  LastSkinPictures().icon = icon;
  update();
}

void WindowEx::SetCloseButtonImages(const QImage& normal, const QImage& hover,
                                    const QImage& pressed) {
  close_images_[0] = normal;
  close_images_[1] = hover;
  close_images_[2] = pressed;
  for (int i = 0; i < 3; ++i) LastSkinPictures().close[i] = close_images_[i];
  update(CloseButtonRect());
}

bool WindowEx::eventFilter(QObject* watched, QEvent* event) {
  QWidget* top = parentWidget();
  if (watched == top) {
    if (event->type() == QEvent::Resize) {
      FollowWindowGeometry();
    } else if (event->type() == QEvent::Show && top->minimumSize() != top->maximumSize()) {
      // Fixed from first show on: the design sets the size before the window appears.
      top->setFixedSize(top->size());
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WindowEx::CoverWindow() {
  // setGeometry raises move and resize events that call back here; the comparison ends that loop.
  if (parentWidget() != nullptr && geometry() != parentWidget()->rect()) {
    setGeometry(parentWidget()->rect());
  }
}

void WindowEx::FollowWindowGeometry() {
  CoverWindow();
  parentWidget()->setMask(RoundedMask(parentWidget()->size()));
}

void WindowEx::moveEvent(QMoveEvent* /*event*/) { CoverWindow(); }

void WindowEx::resizeEvent(QResizeEvent* /*event*/) { CoverWindow(); }

QRect WindowEx::CloseButtonRect() const {
  const Skin& skin = DefaultSkin();
  // For a 300-wide window: x = 300 - 4 - 39 = 257, y = 2, 39 by 20.
  return QRect(width() - skin.close_right - skin.close_width, skin.close_top, skin.close_width,
               skin.close_height);
}

bool WindowEx::InMovableArea(QPoint pos) const {
  const int margin = DefaultSkin().frame_margin;
  // With a 300x200 window and margin 3, presses at x 3..296, y 3..196 count, except on the close
  // button.
  return rect().adjusted(margin, margin, -margin, -margin).contains(pos) &&
         !CloseButtonRect().contains(pos);
}

WindowEx::CloseLook WindowEx::CurrentCloseLook() const {
  // Pressed shows only while the pointer stays over the button; the enum's order indexes
  // close_images_.
  if (close_pressed_ && close_hovered_) return CloseLook::kPressed;
  if (close_hovered_ && !close_pressed_) return CloseLook::kHover;
  return CloseLook::kNormal;
}

void WindowEx::SetCloseHovered(bool hovered) {
  if (hovered == close_hovered_) return;
  close_hovered_ = hovered;
  update(CloseButtonRect());
}

const QPixmap& WindowEx::ScaledBackground() {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  // Rescaled only when size or ratio changes: a 300x200 window at ratio 1.5 gets a 450x300 pixmap.
  if (background_cache_.size() != pixels || background_cache_.devicePixelRatio() != ratio) {
    background_cache_ = QPixmap::fromImage(
        background_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    background_cache_.setDevicePixelRatio(ratio);
  }
  return background_cache_;
}

void WindowEx::paintEvent(QPaintEvent* /*event*/) {
  const Skin& skin = DefaultSkin();
  QPainter painter(this);
  if (background_.isNull()) {
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor::fromRgba(skin.plain_background_top));
    fill.setColorAt(1, QColor::fromRgba(skin.plain_background_bottom));
    painter.fillRect(rect(), fill);
  } else {
    painter.drawPixmap(0, 0, ScaledBackground());
  }

  // Qt centres a one-pixel line on the pixel edge; half a pixel in makes it cover whole
  // pixels, so the inner line lies exactly one pixel inside the outer one.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(0.5, 0.5);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgba(skin.outer_frame), 1));
  painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), skin.outer_radius,
                          skin.outer_radius);
  painter.setPen(QPen(QColor::fromRgba(skin.inner_frame), 1));
  // For width 300 the outer line spans 0.5..299.5 and the inner one 1.5..298.5.
  painter.drawRoundedRect(QRectF(1, 1, width() - 3, height() - 3), skin.inner_radius,
                          skin.inner_radius);
  painter.restore();

  const int bar = skin.title_bar_height;
  int title_left = skin.icon_left;
  if (!icon_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRect(skin.icon_left, (bar - skin.icon_size) / 2, skin.icon_size, skin.icon_size), icon_);
    // The title starts at 8 without an icon, at 8 + 16 + 6 = 30 with one.
    title_left += skin.icon_size + skin.title_gap;
  }
  const QRect close = CloseButtonRect();
  // Ends title_gap before the close button: at width 300 it runs from 30 to 251, 221 wide.
  const QRect title_box(title_left, 0, close.left() - skin.title_gap - title_left, bar);
  const QFont font = DefaultFont();
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(skin.title_color));
  painter.drawText(
      title_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
      QFontMetrics(font).elidedText(ToDisplayString(title_), Qt::ElideRight, title_box.width()));

  const CloseLook look = CurrentCloseLook();
  const QImage& image = close_images_[static_cast<int>(look)];
  // Each state falls back to the built-in look on its own when its picture is null.
  if (image.isNull()) {
    PaintBuiltInClose(painter, close, look == CloseLook::kHover, look == CloseLook::kPressed);
  } else {
    painter.drawImage(close, image);
  }
}

void WindowEx::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // A press only arms the button; mouseReleaseEvent decides whether the window closes.
  if (CloseButtonRect().contains(pos)) {
    close_pressed_ = true;
    close_hovered_ = true;
    update(CloseButtonRect());
    return;
  }
  if (!InMovableArea(pos)) return;
  QWindow* handle = window()->windowHandle();
  // startSystemMove returns false where the platform cannot move the window itself; the manual
  // move below then takes over.
  if (handle != nullptr && handle->startSystemMove()) {
    // The window manager owns the pointer now; on X11 the release never comes back here.
    close_pressed_ = false;
    // No further move or leave may reach this widget, so the hover is cleared now.
    SetCloseHovered(false);
    return;
  }
  manual_move_ = true;
  // A press at (500,300) with the window at (400,250) gives (100,50); a move to (520,310) then
  // puts the window at (420,260).
  move_grab_offset_ = event->globalPosition().toPoint() - window()->pos();
}

void WindowEx::mouseMoveEvent(QMouseEvent* event) {
  if (manual_move_) {
    window()->move(event->globalPosition().toPoint() - move_grab_offset_);
    return;
  }
  SetCloseHovered(CloseButtonRect().contains(event->position().toPoint()));
}

void WindowEx::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  manual_move_ = false;
  if (!close_pressed_) return;
  close_pressed_ = false;
  update(CloseButtonRect());
  // Releasing off the button after pressing it cancels the close.
  if (CloseButtonRect().contains(event->position().toPoint())) window()->close();
}

void WindowEx::leaveEvent(QEvent* /*event*/) { SetCloseHovered(false); }

}  // namespace kit
