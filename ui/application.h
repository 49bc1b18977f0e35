#pragma once

#include <QApplication>

namespace cratory {

// What the desktop and Qt learn about the game before its first window: the
// desktop entry its windows belong to (task bars and Wayland compositors match
// them by it), the language of Qt's own texts, and the style its widgets are
// drawn in.
void PrepareApplication(QApplication& app);

// Qt's own texts (standard buttons, the edit fields' context menus) in the
// language of the game's interface, from Qt's installed translations. False,
// and Qt's built-in English, when they are not installed.
bool InstallQtTranslation(QCoreApplication& app);

}  // namespace cratory
