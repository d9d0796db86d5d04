// The kit's look in one place: colours (ARGB, 0xAARRGGBB), metrics in pixels and the
// default font. Plain data; safe on any thread.
#pragma once

#include <cstdint>

namespace kit {

struct Skin {
  // Window frame: two one-pixel rounded lines along the edge.
  uint32_t outer_frame = 0x96808080;
  uint32_t inner_frame = 0x8CFFFFFF;
  int outer_radius = 3;
  int inner_radius = 2;
  // Presses this close to the edge neither move the window nor reach anything else.
  int frame_margin = 3;

  // Title bar: icon, title text, close button.
  int title_bar_height = 28;
  int icon_left = 8;
  int icon_size = 16;
  int title_gap = 6;  // between icon and title
  uint32_t title_color = 0xFF000000;
  int close_width = 39;
  int close_height = 20;
  int close_right = 4;  // from the window's right edge
  int close_top = 2;

  // Built-in look where no picture is given (message boxes before any window has pictures).
  uint32_t plain_background_top = 0xFFF4F7FA;
  uint32_t plain_background_bottom = 0xFFDCE6EF;
  uint32_t close_glyph = 0xFF404040;
  uint32_t close_hover_fill = 0xFFE04343;
  uint32_t close_pressed_fill = 0xFFB02A2A;

  // Built-in button skin: a calm vertical gradient per state, rounded corners.
  int button_radius = 6;
  uint32_t button_top = 0xFFFDFEFF;
  uint32_t button_bottom = 0xFFD9E4EE;
  uint32_t button_hover_top = 0xFFFFFFFF;
  uint32_t button_hover_bottom = 0xFFC5DDF2;
  uint32_t button_pressed_top = 0xFFB7D0E6;
  uint32_t button_pressed_bottom = 0xFFDCE8F3;
  uint32_t button_disabled_top = 0xFFEEEEEE;
  uint32_t button_disabled_bottom = 0xFFE2E2E2;
  uint32_t button_border = 0xFF8FA6BB;
  uint32_t button_hover_border = 0xFF3D7FBF;
  uint32_t button_disabled_border = 0xFFBBBBBB;
  uint32_t button_disabled_caption = 0xFF9A9A9A;
  // Caption size follows the button's height between these bounds.
  int button_caption_min_pixels = 13;
  int button_caption_max_pixels = 24;

  // Default font for every kit text; a CJK-capable family.
  const char* font_family = "Noto Sans CJK SC";
  int font_pixels = 13;

  // Message box.
  int box_min_width = 300;
  int box_max_text_width = 460;
  int box_padding = 18;
  int box_button_width = 96;
  int box_button_height = 30;
  int box_button_gap = 10;
  uint32_t box_text_color = 0xFF000000;  // a message too long for a label, as a label draws it
  int box_screen_margin = 16;            // kept free between a box and the screen's edges
};

// The one skin every kit widget draws with.
[[nodiscard]] const Skin& DefaultSkin();

}  // namespace kit
