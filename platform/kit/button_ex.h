// ButtonEx: a push button in the kit's built-in painted skin with a centred caption. Click
// is raised on a left release inside the button after a left press on it, never while the
// button is disabled. Visibility is QWidget::setVisible (property 12). Lives on the UI
// thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/runtime/text.h"

namespace kit {

class ButtonEx : public QWidget {
 public:
  explicit ButtonEx(QWidget* parent);

  // Caption (GBK; plain text). Property 8.
  void SetCaption(const runtime::Text& caption);
  [[nodiscard]] const runtime::Text& Caption() const { return caption_; }

  // Caption colour as a colour value 0x00BBGGRR (red in the low byte). Property 11.
  void SetCaptionColor(uint32_t bgr);
  [[nodiscard]] uint32_t CaptionColor() const { return caption_bgr_; }

  // Opacity 0 (invisible) .. 255 (opaque); values outside are clamped. Property 13.
  void SetOpacity(int32_t opacity);
  [[nodiscard]] int32_t Opacity() const { return opacity_; }

  // Disabled: greyed, no hover or pressed look, no Click. Property 15.
  void SetDisabled(bool disabled);
  [[nodiscard]] bool Disabled() const { return !isEnabled(); }

  // The Click handler; an empty function raises nothing. The handler may run a nested
  // event loop and may delete the button.
  void SetClickHandler(std::function<void()> on_click);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  runtime::Text caption_;
  uint32_t caption_bgr_ = 0;
  int32_t opacity_ = 255;
  bool hovered_ = false;
  bool pressed_ = false;
  std::function<void()> on_click_;
};

}  // namespace kit
