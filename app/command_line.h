#pragma once

#include <string>

namespace cratory {

// What the command line asks of the program. The game itself takes no
// options; these are the ones every desktop program answers, and the one the
// launcher uses to show its own failure. Anything else is left to Qt as
// before (-platform, -style and the like).
enum class StartRequest {
  kPlay,
  kHelp,
  kVersion,
  // The launcher could not prepare the player's folder: show why in a
  // dialog, since a game started from the menu has no terminal.
  kShowStartFailure,
};

struct StartOptions {
  StartRequest request = StartRequest::kPlay;
  std::string failure;  // the launcher's line, for kShowStartFailure
};

// Read before QApplication exists, so answering --help or --version costs no
// more than reading the arguments, and works with no display at all.
StartOptions ReadStartOptions(int argc, char** argv);

// The texts printed for --help and --version; the version comes from the build.
std::string UsageText();
std::string VersionLine();

// Why there is surely no display to open the window on, or empty when there
// may be one: no platform named (QT_QPA_PLATFORM, -platform) and neither
// DISPLAY nor WAYLAND_DISPLAY set. Whether a named display answers only Qt
// can tell.
std::string MissingDisplay(int argc, char** argv);

// Lets Qt's start go its own way, except that a failure to open its platform
// (a display that does not answer, a platform plugin that is not there) ends
// the program with one line on the error output and exit status 1 instead of
// Qt's abort. Qt's own messages while the platform opens are kept back until
// it has either opened (then they are passed on) or failed (then the first of
// them is the reason given). Call before constructing QApplication and
// EndPlatformWatch after.
void BeginPlatformWatch();
void EndPlatformWatch();

}  // namespace cratory
