#include "ui/fonts.h"

#include <QStringList>

namespace cratory {

QFont UiFont(const QString& family, int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(QStringList{family, QString::fromUtf8(kCjkFamily)});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

}  // namespace cratory
