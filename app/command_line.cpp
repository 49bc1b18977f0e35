#include "app/command_line.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "environment/version.h"

namespace cratory {

namespace {

// The option that carries the launcher's failure; the launcher is its only user.
constexpr std::string_view kStartFailureOption = "--show-start-failure";

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

StartOptions ReadStartOptions(int argc, char** argv) {
  StartOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") return {StartRequest::kHelp, {}};
    if (arg == "-v" || arg == "--version") return {StartRequest::kVersion, {}};
    if (arg == kStartFailureOption && i + 1 < argc) {
      options = {StartRequest::kShowStartFailure, argv[i + 1]};
      ++i;
    }
  }
  return options;
}

std::string UsageText() {
  return "Usage: cratory [--help | --version]\n"
         "\n"
         "Cratory, a box-pushing puzzle game: steer the warehouse keeper with the\n"
         "arrow keys and push every box onto a target. Without options it opens the\n"
         "game window in the player's own folder, ${XDG_DATA_HOME:-~/.local/share}/cratory,\n"
         "which holds the settings file and the sounds.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "  -v, --version  show the version and exit\n"
         "\n"
         "See cratory(6).\n";
}

std::string VersionLine() {
  return "Cratory " + std::string(kVersionText) + "\n";
}

std::string MissingDisplay(int argc, char** argv) {
  if (Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return {};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      return {};
  }
  return "cratory: no display to open the game window on: DISPLAY and WAYLAND_DISPLAY are unset";
}

namespace {

struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};

QtMessageHandler previousHandler = nullptr;

std::vector<HeldMessage>& HeldMessages() {
  static std::vector<HeldMessage> held;
  return held;
}

void PassOn(const HeldMessage& message) {
  const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
  previousHandler(message.type, context, message.text);
}

void WatchPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt gives up here for want of a platform; its own words for that advise
    // reinstalling, which never helps. The first thing it said while trying
    // is the reason.
    const QString reason =
        HeldMessages().empty() ? text.section('\n', 0, 0) : HeldMessages().front().text;
    std::fprintf(stderr, "cratory: no display to open the game window on (%s)\n",
                 reason.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
  }
  HeldMessages().push_back({type, QByteArray(context.category ? context.category : ""), text});
}

}  // namespace

void BeginPlatformWatch() {
  previousHandler = qInstallMessageHandler(WatchPlatform);
}

void EndPlatformWatch() {
  qInstallMessageHandler(previousHandler);
  for (const HeldMessage& message : HeldMessages()) PassOn(message);
  HeldMessages() = {};
}

}  // namespace cratory
