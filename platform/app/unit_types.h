// The unit types that windows are built of, with their property numbers and events. These
// numbers are the design data's and the program's way of naming a setting; each is defined
// here once.
#pragma once

#include <cstdint>

namespace app {

// The 32-bit ids of the design data: a window id, and a unit id within its window.
using WindowId = uint32_t;
using UnitId = uint32_t;
using PropertyNumber = int32_t;

// A colour value as the design data stores it: red in the low byte, then green, then blue.
[[nodiscard]] constexpr int32_t ColourValue(int red, int green, int blue) {
  return red | green << 8 | blue << 16;
}

// `Timer`: raises `Tick` every `Interval` milliseconds while `Interval` is above 0.
namespace timer {
inline constexpr PropertyNumber kInterval = 8;  // int32
}  // namespace timer

// `ButtonEx`: the kit's skinned button; raises `Click`.
namespace button_ex {
inline constexpr PropertyNumber kCaption = 8;         // Text
inline constexpr PropertyNumber kCaptionColour = 11;  // int32 colour value
inline constexpr PropertyNumber kVisible = 12;        // bool
inline constexpr PropertyNumber kOpacity = 13;        // int32, 0 to 255
inline constexpr PropertyNumber kDisabled = 15;       // bool
}  // namespace button_ex

// `LabelEx`: the kit's skinned label; raises no event the program uses.
namespace label_ex {
inline constexpr PropertyNumber kCaption = 8;  // Text
// int32 0 to 8: value / 3 is the horizontal place (left, centre, right), value % 3 the
// vertical one (top, middle, bottom).
inline constexpr PropertyNumber kAlignment = 9;
inline constexpr PropertyNumber kWordWrap = 10;       // bool
inline constexpr PropertyNumber kCaptionColour = 13;  // int32 colour value
inline constexpr PropertyNumber kVisible = 15;        // bool
inline constexpr PropertyNumber kOpacity = 16;        // int32, 0 to 255
inline constexpr PropertyNumber kStateColours = 17;   // bool: the caption follows the mouse
inline constexpr PropertyNumber kHoverColour = 18;    // int32 colour value
inline constexpr PropertyNumber kPressedColour = 19;  // int32 colour value
inline constexpr PropertyNumber kDisabled = 21;       // bool
}  // namespace label_ex

// `WindowEx`: the kit's skin that draws the whole window it sits on.
namespace window_ex {
// The skin's pictures, each a Text naming a Qt resource: a PNG, or for the control buttons a
// kit picture package whose part "控制按钮关闭" under "控制按钮" holds the close button's
// normal, hover and pressed pictures.
inline constexpr PropertyNumber kBackground = 8;
inline constexpr PropertyNumber kIcon = 9;
inline constexpr PropertyNumber kControlButtons = 10;
inline constexpr PropertyNumber kTitle = 33;  // Text
}  // namespace window_ex

}  // namespace app
