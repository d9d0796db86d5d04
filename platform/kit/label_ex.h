// LabelEx: a one-text label with nine alignments and state colours that follow the mouse
// (enter or left release on it: hover colour; left press: pressed colour; leave: caption
// colour). Visibility is QWidget::setVisible (property 15). Lives on the UI thread.
#pragma once

#include <QWidget>
#include <cstdint>

#include "platform/runtime/text.h"

namespace kit {

class LabelEx : public QWidget {
 public:
  explicit LabelEx(QWidget* parent);

  // Caption (GBK; plain text). Property 8.
  void SetCaption(const runtime::Text& caption);
  [[nodiscard]] const runtime::Text& Caption() const { return caption_; }

  // Alignment 0..8: value / 3 horizontal (left, centre, right), value % 3 vertical (top,
  // middle, bottom); values outside are clamped. Property 9.
  void SetAlignment(int32_t alignment);
  [[nodiscard]] int32_t Alignment() const { return alignment_; }

  // Word wrap; off keeps the caption on one line. Property 10.
  void SetWordWrap(bool wrap);
  [[nodiscard]] bool WordWrap() const { return word_wrap_; }

  // Colours are colour values 0x00BBGGRR (red in the low byte). Caption colour: property 13.
  void SetCaptionColor(uint32_t bgr);
  [[nodiscard]] uint32_t CaptionColor() const { return caption_bgr_; }

  // Opacity 0..255; values outside are clamped. Property 16.
  void SetOpacity(int32_t opacity);
  [[nodiscard]] int32_t Opacity() const { return opacity_; }

  // State colours on: the caption colour follows the mouse. Property 17.
  void SetStateColors(bool on);
  [[nodiscard]] bool StateColors() const { return state_colors_; }

  // Colour while the mouse is over the label and after a left release on it. Property 18.
  void SetHoverColor(uint32_t bgr);
  [[nodiscard]] uint32_t HoverColor() const { return hover_bgr_; }

  // Colour while the left button is held down on it. Property 19.
  void SetPressedColor(uint32_t bgr);
  [[nodiscard]] uint32_t PressedColor() const { return pressed_bgr_; }

  // The colour value the caption is drawn in now.
  [[nodiscard]] uint32_t ShownColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class MouseState { kAway, kOver, kPressed };

  void SetMouseState(MouseState state);

  runtime::Text caption_;
  int32_t alignment_ = 0;
  bool word_wrap_ = false;
  uint32_t caption_bgr_ = 0;
  int32_t opacity_ = 255;
  bool state_colors_ = false;
  uint32_t hover_bgr_ = 0;
  uint32_t pressed_bgr_ = 0;
  MouseState mouse_ = MouseState::kAway;
};

}  // namespace kit
