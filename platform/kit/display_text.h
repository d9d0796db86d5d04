// The display boundary: GBK texts become Unicode only here, right before they are drawn;
// colour values and the default font are turned into Qt's forms here too. Safe on any
// thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

#include "platform/runtime/text.h"

namespace kit {

// The Unicode form of a GBK text; invalid bytes show as replacement characters.
[[nodiscard]] QString ToDisplayString(const runtime::Text& text);

// An opaque colour from a colour value 0x00BBGGRR (red in the low byte; the high byte is
// ignored).
[[nodiscard]] QColor FromColorValue(uint32_t bgr);

// The kit's default font at pixel_size (0: the skin's default size).
[[nodiscard]] QFont DefaultFont(int pixel_size = 0);

}  // namespace kit
