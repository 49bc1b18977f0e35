#pragma once

#include <QFont>
#include <QString>

namespace cratory {

// The CJK font the texts fall back on where the named face has no Chinese.
inline constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";

// A font of the given face and pixel height, with the CJK face behind it.
QFont UiFont(const QString& family, int pixelSize, bool bold = false);

inline QFont MainWindowFont() {
  return UiFont("MS Sans Serif", 11);
}

}  // namespace cratory
