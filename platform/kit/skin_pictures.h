// The pictures last given to any WindowEx, which message boxes borrow so that they look like
// the program's window. UI thread only.
#pragma once

#include <QImage>

namespace kit {

struct SkinPictures {
  QImage background;
  QImage icon;
  QImage close[3];  // normal, hover, pressed
};

// The process-wide record; WindowEx's picture setters update it.
[[nodiscard]] SkinPictures& LastSkinPictures();

}  // namespace kit
