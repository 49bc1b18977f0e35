#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <string>

namespace cratory {

// The caption of every message box: the program file's name, cut and cased
// as the error report wants it.
QString ApplicationTitle();

// Text that may hold file names as the system gave them (an error naming the
// settings file), decoded with the platform's file-name codec. A byte that the
// codec can't decode shows as \xNN, so the name shown is still exact.
QString DecodeFileNames(const std::string& text);

// Shows an error the way the application reports errors: error icon, the
// application's title as caption, a full stop added where needed. Without an
// owner the box stands on its own in the middle of the screen.
void ShowErrorReport(QWidget* owner, const std::string& message);

// Runs one event handler; an error it raises is shown in the error report and
// goes no further, so nothing ever unwinds through Qt. False when it failed.
// A template, so the program's event filter builds nothing per event.
template <class Handler>
bool RunHandler(QWidget* owner, Handler&& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    ShowErrorReport(owner, e.what());
  } catch (...) {
    ShowErrorReport(owner, "Unknown error");
  }
  return false;
}

}  // namespace cratory
