/*
 * Prepares texts and colours for drawing. GBK bytes become a QString through the Windows
 * conversion: a first call counts the units and a second call fills them. Colour values are split
 * into their red, green and blue bytes, and the default font comes from the skin.
 */
#include "platform/kit/display_text.h"

#include "platform/kit/skin.h"
#include "platform/win32/code_page.h"

namespace kit {

QString ToDisplayString(const runtime::Text& text) {
  if (text.empty()) return QString();
  const int units =
      win32::MultiByteToWideChar(win32::CP_GBK, 0, text.c_str(), text.length(), nullptr, 0);
  if (units <= 0) return QString();
  QString wide(units, Qt::Uninitialized);
  const int written =
      win32::MultiByteToWideChar(win32::CP_GBK, 0, text.c_str(), text.length(),
                                 reinterpret_cast<win32::WCHAR*>(wide.data()), units);
  // A failed second conversion gives an empty string instead of leaving uninitialised characters.
  wide.truncate(written > 0 ? written : 0);
  return wide;
}

QColor FromColorValue(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

QFont DefaultFont(int pixel_size) {
  const Skin& skin = DefaultSkin();
  QFont font(QString::fromLatin1(skin.font_family));
  // A size of zero or below falls back to the skin's default size.
  font.setPixelSize(pixel_size > 0 ? pixel_size : skin.font_pixels);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace kit
