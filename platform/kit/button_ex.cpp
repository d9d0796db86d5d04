/*
 * Paints a rounded, gradient-filled button from the default skin and turns mouse events into
 * Click. The press, move, enter and leave handlers keep two flags, pressed_ and hovered_, and
 * paintEvent chooses the disabled, pressed or hover colours from them. The release handler clears
 * pressed_ and runs the handler only when the release lands inside an enabled button.
 */
#include "platform/kit/button_ex.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/kit/display_text.h"
#include "platform/kit/skin.h"

namespace kit {

ButtonEx::ButtonEx(QWidget* parent) : QWidget(parent) {}

void ButtonEx::SetCaption(const runtime::Text& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void ButtonEx::SetCaptionColor(uint32_t bgr) {
  caption_bgr_ = bgr;
  update();
}

void ButtonEx::SetOpacity(int32_t opacity) {
  opacity_ = std::clamp(opacity, 0, 255);
  update();
}

void ButtonEx::SetDisabled(bool disabled) { setEnabled(!disabled); }

void ButtonEx::SetClickHandler(std::function<void()> on_click) { on_click_ = std::move(on_click); }

void ButtonEx::paintEvent(QPaintEvent* /*event*/) {
  const Skin& skin = DefaultSkin();
  const bool enabled = isEnabled();
  // The pressed look shows only while a pressed pointer is still over the button. If the pointer
  // is dragged out while held, hovered is false as well, so the normal look is drawn.
  const bool pressed = enabled && pressed_ && hovered_;
  const bool hovered = enabled && hovered_ && !pressed_;
  uint32_t top = skin.button_top;
  uint32_t bottom = skin.button_bottom;
  uint32_t border = skin.button_border;
  if (!enabled) {
    top = skin.button_disabled_top;
    bottom = skin.button_disabled_bottom;
    border = skin.button_disabled_border;
  } else if (pressed) {
    top = skin.button_pressed_top;
    bottom = skin.button_pressed_bottom;
    border = skin.button_hover_border;
  } else if (hovered) {
    top = skin.button_hover_top;
    bottom = skin.button_hover_bottom;
    border = skin.button_hover_border;
  }

  QPainter painter(this);
  painter.setOpacity(opacity_ / 255.0);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, height());
  fill.setColorAt(0, QColor::fromRgba(top));
  fill.setColorAt(1, QColor::fromRgba(bottom));
  painter.setBrush(fill);
  painter.setPen(QPen(QColor::fromRgba(border), 1));
  // Inset by half a pixel so the one-pixel antialiased border lands on whole pixels inside the
  // widget.
  const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(body, skin.button_radius, skin.button_radius);

  // The caption size follows the height: a 40-pixel button gives 40 * 9 / 20 = 18 pixels, which is
  // then clamped to the skin's bounds.
  const int pixels =
      std::clamp(height() * 9 / 20, skin.button_caption_min_pixels, skin.button_caption_max_pixels);
  painter.setFont(DefaultFont(pixels));
  painter.setPen(enabled ? FromColorValue(caption_bgr_)
                         : QColor::fromRgba(skin.button_disabled_caption));
  // A pressed caption is drawn one pixel lower.
  const QRect text_box = pressed ? rect().translated(0, 1) : rect();
  painter.drawText(text_box, Qt::AlignCenter | Qt::TextSingleLine, ToDisplayString(caption_));
}

void ButtonEx::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  hovered_ = true;
  update();
}

// Without mouse tracking, Qt sends moves only while a mouse button is held, so this follows the
// pointer leaving and re-entering during a press.
void ButtonEx::mouseMoveEvent(QMouseEvent* event) {
  const bool over = rect().contains(event->position().toPoint());
  if (over == hovered_) return;
  hovered_ = over;
  update();
}

void ButtonEx::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  update();
  // Runs after pressed_ is cleared and a repaint is requested, so the released look is drawn even
  // when no Click is raised.
  if (!isEnabled() || !rect().contains(event->position().toPoint()) || !on_click_) return;
  // A copy: the handler may replace it or delete this button.
  const std::function<void()> on_click = on_click_;
  on_click();
}

void ButtonEx::enterEvent(QEnterEvent* /*event*/) {
  hovered_ = true;
  update();
}

void ButtonEx::leaveEvent(QEvent* /*event*/) {
  hovered_ = false;
  update();
}

void ButtonEx::changeEvent(QEvent* event) {
  // Disabling the button during a press drops the press, so enabling it again before the release
  // cannot raise Click.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    pressed_ = false;
    update();
  }
  QWidget::changeEvent(event);
}

}  // namespace kit
