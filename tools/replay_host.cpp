/*
 * Plays a string of keys into a Game through the window-less ReplayHost and prints the result as
 * JSON. ReplayKeys hands each character to ReplayKey, which sends it to the game as an undo click
 * or a key; the host records the cues, messages, undo state and errors the game sends back.
 * ReplayJson, called after the keys, reads the game's state and those records into one object.
 */
#include "tools/replay_host.h"

#include <cstdio>
#include <exception>

namespace cratory {

void ReplayKeys(Game& game, ReplayHost& host, std::string_view keys) {
  for (char c : keys) {
    // As in the game, an error ends the one event that ran into it.
    try {
      // A std::exception is kept in host.errors and the loop goes on with the next key; anything
      // else still propagates.
      ReplayKey(game, host, c);
    } catch (const std::exception& e) {
      host.errors.emplace_back(e.what());
    }
  }
}

void ReplayKey(Game& game, ReplayHost& host, char c) {
  if (c == '-') {
    // undoEnabled is whatever the game last passed to SetUndoEnabled, so '-' does nothing while
    // the button would be greyed out.
    if (host.undoEnabled) game.Undo();
    return;
  }
  // l u r d in either case are the arrow keys; anything else is another key.
  game.KeyDown(DirectionForLetter(c));
}

namespace {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  // Unsigned, so bytes of 0x80 and above pass through unchanged (multi-byte UTF-8 stays whole)
  // instead of comparing below 0x20.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonStrings(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += JsonString(items[i]);
  }
  return out + "]";
}

}  // namespace

std::string ReplayJson(const Game& game, const ReplayHost& host) {
  const GameState& s = game.State();
  // Every field line ends in a comma; Messages is written last by hand without one so the object
  // stays valid JSON.
  auto field = [](const char* name, const std::string& value) {
    return std::string("  \"") + name + "\": " + value + ",\n";
  };
  std::string out = "{\n";
  out += field("LevelNo", std::to_string(s.LevelNo));
  out += field("PlayerRow", std::to_string(s.PlayerRow));
  out += field("PlayerCol", std::to_string(s.PlayerCol));
  out += field("PrevRow", std::to_string(s.PrevRow));
  out += field("PrevCol", std::to_string(s.PrevCol));
  out += field("LastMovePushed", s.LastMovePushed ? "true" : "false");
  out += field("BoxesLeft", std::to_string(s.BoxesLeft));
  out += field("MoveCount", std::to_string(s.MoveCount));
  out += field("UndoEnabled", host.undoEnabled ? "true" : "false");
  std::string board = "[\n";
  // Rows and columns count from 1, as Board::At does; only the last row's array lacks a trailing
  // comma.
  for (int row = 1; row <= kRows; ++row) {
    board += "    [";
    for (int col = 1; col <= kCols; ++col) {
      if (col > 1) board += ", ";
      board += std::to_string(s.board.At(row, col));
    }
    board += row < kRows ? "],\n" : "]\n";
  }
  board += "  ]";
  out += field("Board", board);
  out += field("Cues", JsonStrings(host.cues));
  out += "  \"Messages\": " + JsonStrings(host.messages) + "\n}\n";
  return out;
}

}  // namespace cratory
