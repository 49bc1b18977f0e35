// Looks at the built-in levels from the command line.
//   cratory-levels show N             level N as text
//   cratory-levels replay N KEYS --json   play KEYS on level N, print the state

#include <charconv>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/game.h"
#include "engine/level_notation.h"
#include "engine/texts.h"
#include "tools/replay_host.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  cratory-levels show N\n"
    "  cratory-levels replay N KEYS --json\n";

int Fail(const std::string& message) {
  std::cerr << "cratory-levels: " << message << "\n";
  return 2;
}

std::optional<int> ParseLevelNumber(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Level N exactly as stored, without the clamp a game load applies.
bool RequireLevel(int n, std::string* error) {
  if (n < 1 || n > cratory::kLevelCount) {
    *error = "no level " + std::to_string(n) + ": levels run from 1 to 100";
    return false;
  }
  if (!cratory::BuiltinLevels().Find(cratory::kLevelType, cratory::BoxName(n))) {
    *error = "level " + std::to_string(n) + " is not built in";
    return false;
  }
  return true;
}

int Show(int n) {
  std::string error;
  if (!RequireLevel(n, &error)) return Fail(error);
  cratory::ReplayHost host;
  cratory::Game game(host);
  game.State().LevelNo = n;
  game.LoadLevel();
  std::cout << cratory::FormatGrid(game.State().board.Cells());
  return 0;
}

int Replay(int n, std::string_view keys) {
  std::string error;
  if (!RequireLevel(n, &error)) return Fail(error);
  cratory::ReplayHost host;
  cratory::Game game(host);
  game.State().SoundOn = true;  // cues are reported as if heard
  game.State().LevelNo = n;
  game.LoadLevel();
  cratory::ReplayKeys(game, host, keys);
  // The game reports an error and goes on with the next key; so does the
  // replay, and says so on standard error.
  for (const std::string& e : host.errors) std::cerr << "cratory-levels: " << e << "\n";
  std::cout << cratory::ReplayJson(game, host);
  return host.errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::strcmp(argv[1], "show") == 0 && argc == 3) {
      const auto n = ParseLevelNumber(argv[2]);
      if (!n) return Fail(std::string("not a level number: '") + argv[2] + "'");
      return Show(*n);
    }
    if (argc >= 2 && std::strcmp(argv[1], "replay") == 0 && (argc == 4 || argc == 5)) {
      if (argc == 5 && std::strcmp(argv[4], "--json") != 0) {
        return Fail(std::string("unknown option '") + argv[4] + "'");
      }
      const auto n = ParseLevelNumber(argv[2]);
      if (!n) return Fail(std::string("not a level number: '") + argv[2] + "'");
      return Replay(*n, argv[3]);
    }
    std::cerr << kUsage;
    return 2;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
