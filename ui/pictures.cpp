/*
 * Reads a picture with the decoder its file suffix names, format guessing turned off, and can wrap
 * the result as an icon.
 */
#include "ui/pictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace cratory {

QImage BuiltinImage(const QString& path) {
  QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QIcon BuiltinIcon(const QString& path) {
  return QIcon(QPixmap::fromImage(BuiltinImage(path)));
}

}  // namespace cratory
