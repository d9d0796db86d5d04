/*
 * Draws a caption in the default font with one of nine alignments. It tracks the mouse in mouse_,
 * so that with state colours on, ShownColor switches between the caption, hover and pressed
 * colours. Every setter stores its value and repaints, while SetMouseState repaints only when the
 * shown colour can change.
 */
#include "platform/kit/label_ex.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/kit/display_text.h"

namespace kit {
namespace {

Qt::Alignment AlignmentFlags(int32_t alignment) {
  static constexpr Qt::AlignmentFlag kHorizontal[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                      Qt::AlignRight};
  static constexpr Qt::AlignmentFlag kVertical[] = {Qt::AlignTop, Qt::AlignVCenter,
                                                    Qt::AlignBottom};
  // SetAlignment clamps alignment_ to 0..8, which keeps both indexes inside the arrays. For
  // example, 5 gives 5 / 3 = 1, centre, and 5 % 3 = 2, bottom.
  return kHorizontal[alignment / 3] | kVertical[alignment % 3];
}

}  // namespace

LabelEx::LabelEx(QWidget* parent) : QWidget(parent) {}

void LabelEx::SetCaption(const runtime::Text& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void LabelEx::SetAlignment(int32_t alignment) {
  alignment_ = std::clamp(alignment, 0, 8);
  update();
}

void LabelEx::SetWordWrap(bool wrap) {
  word_wrap_ = wrap;
  update();
}

void LabelEx::SetCaptionColor(uint32_t bgr) {
  caption_bgr_ = bgr;
  update();
}

void LabelEx::SetOpacity(int32_t opacity) {
  opacity_ = std::clamp(opacity, 0, 255);
  update();
}

void LabelEx::SetStateColors(bool on) {
  state_colors_ = on;
  update();
}

void LabelEx::SetHoverColor(uint32_t bgr) {
  hover_bgr_ = bgr;
  update();
}

void LabelEx::SetPressedColor(uint32_t bgr) {
  pressed_bgr_ = bgr;
  update();
}

uint32_t LabelEx::ShownColor() const {
  if (!state_colors_) return caption_bgr_;
  switch (mouse_) {
    case MouseState::kOver:
      return hover_bgr_;
    case MouseState::kPressed:
      return pressed_bgr_;
    case MouseState::kAway:
      break;
  }
  return caption_bgr_;
}

void LabelEx::SetMouseState(MouseState state) {
  if (state == mouse_) return;
  mouse_ = state;
  // With state colours off, the shown colour does not depend on the mouse, so no repaint is
  // needed.
  if (state_colors_) update();
}

void LabelEx::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setOpacity(opacity_ / 255.0);
  painter.setFont(DefaultFont());
  painter.setPen(FromColorValue(ShownColor()));
  const int wrap = word_wrap_ ? Qt::TextWordWrap : Qt::TextSingleLine;
  painter.drawText(rect(), static_cast<int>(AlignmentFlags(alignment_)) | wrap,
                   ToDisplayString(caption_));
}

void LabelEx::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetMouseState(MouseState::kPressed);
}

void LabelEx::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A left release inside the label shows the hover colour; a release outside returns it to the
  // caption colour.
  SetMouseState(rect().contains(event->position().toPoint()) ? MouseState::kOver
                                                             : MouseState::kAway);
}

void LabelEx::enterEvent(QEnterEvent* /*event*/) { SetMouseState(MouseState::kOver); }

void LabelEx::leaveEvent(QEvent* /*event*/) { SetMouseState(MouseState::kAway); }

}  // namespace kit
