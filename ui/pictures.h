#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace cratory {

// A picture built into the program (a Qt resource path ending in .png or
// .bmp), or one of the game's installed files, read by Qt's own decoder for
// the format its name gives. Left to guess the format, Qt first asks every
// installed image plugin whether it reads it, which loads them all: some
// 200 KiB and two million instructions at start for pictures Qt reads itself.
// Null if the picture can't be read.
QImage BuiltinImage(const QString& path);
QIcon BuiltinIcon(const QString& path);

}  // namespace cratory
