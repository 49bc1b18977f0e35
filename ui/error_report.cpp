#include "ui/error_report.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "environment/error_text.h"
#include "ui/application.h"
#include "ui/pictures.h"

namespace cratory {

QString ApplicationTitle() {
  const QString file = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return QString::fromStdString(cratory::ApplicationTitle(file.toStdString()));
}

QString DecodeFileNames(const std::string& text) {
  const QByteArray bytes = QByteArray::fromStdString(text);
  QString decoded = QFile::decodeName(bytes);
  if (QFile::encodeName(decoded) == bytes) return decoded;
  // Decoded piece by piece: the shortest run of one to four bytes that the
  // codec reads and writes back unchanged is one character.
  decoded.clear();
  qsizetype at = 0;
  while (at < bytes.size()) {
    qsizetype taken = 0;
    for (qsizetype length = 1; length <= 4 && at + length <= bytes.size() && !taken; ++length) {
      const QByteArray piece = bytes.mid(at, length);
      const QString character = QFile::decodeName(piece);
      if (QFile::encodeName(character) != piece) continue;
      decoded += character;
      taken = length;
    }
    if (!taken) {
      decoded +=
          "\\x" +
          QString::number(static_cast<uchar>(bytes[at]), 16).rightJustified(2, '0').toUpper();
      taken = 1;
    }
    at += taken;
  }
  return decoded;
}

void ShowErrorReport(QWidget* owner, const std::string& message) {
  UseQtTranslation();
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                  DecodeFileNames(ErrorReportText(message)), QMessageBox::Ok, owner);
  // A box of its own (one shown before the main window) carries the game's
  // icon itself.
  if (!owner) box.setWindowIcon(BuiltinIcon(":/images/mainicon.png"));
  box.exec();
}

}  // namespace cratory
