/*
 * Builds fonts that list kCjkFamily after the chosen family, so Chinese text falls back to it.
 */
#include "ui/fonts.h"

#include <QApplication>
#include <QStringList>

namespace cratory {

QFont UiFont(const QString& family, int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(QStringList{family, QString::fromUtf8(kCjkFamily)});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

void InstallCjkFallback() {
  QFont font = QApplication::font();
  // Already listed: leaves the font alone rather than adding kCjkFamily twice.
  if (font.families().contains(kCjkFamily)) return;
  font.setFamilies(QStringList{font.family(), QString::fromUtf8(kCjkFamily)});
  QApplication::setFont(font);
}

}  // namespace cratory
