#pragma once

#include <QFont>
#include <QString>

namespace cratory {

// The CJK font the texts fall back on where the named face has no Chinese.
inline constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";

// A font of the given face and pixel height, with the CJK face behind it.
QFont UiFont(const QString& family, int pixelSize, bool bold = false);

// Puts the CJK face behind the application's default font, for the texts of
// message boxes and other windows that keep the default.
void InstallCjkFallback();

inline QFont MainWindowFont() {
  return UiFont("MS Sans Serif", 11);
}

}  // namespace cratory
