#pragma once

#include <QApplication>

namespace cratory {

// The game's id on the desktop (see CRATORY_APP_ID in the build): the name of
// its desktop entry without ".desktop", and of its icon in the icon theme.
inline constexpr const char* kAppId = CRATORY_APP_ID;

// What the desktop and Qt learn about the game before its first window: the
// desktop entry its windows belong to (task bars and Wayland compositors match
// them by it), when Qt's own texts are needed, and the style its widgets are
// drawn in.
void PrepareApplication();

// Qt's own texts (standard buttons, the edit fields' context menus, the names
// a screen reader reads) in the language of the game's interface, from Qt's
// installed translations. False, and Qt's built-in English, when they are not
// installed. Loaded on first use: the main window shows none of them, so each
// window that does asks for them as it is built, and a screen reader that
// starts reading the game asks too (see PrepareApplication); a start that
// shows none of them doesn't pay for them.
bool UseQtTranslation();

}  // namespace cratory
