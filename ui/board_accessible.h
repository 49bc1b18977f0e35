#pragma once

#include <QAccessible>
#include <QString>

#include "engine/game_state.h"

namespace cratory {

class BoardView;

// The board as a screen reader reads it: a table of 14 rows by 16 columns
// whose cells are named by what stands on them (CellName), the squares
// outside the warehouse hidden, and the keeper's square the current cell,
// described by what the last key did. Qt asks the factory only once an
// assistive technology reads the game, so a start without one builds none
// of this.
QAccessibleInterface* BoardAccessibleFor(const QString& className, QObject* object);

// What a redraw changed, for those listening: a name change for every
// square whose name changed, and the keeper's square as the current cell.
// Called only while accessibility is active.
void AnnounceRedraw(BoardView* board, const Board& before);

// The last key's report, as a description change of the keeper's square,
// which becomes the current cell first. Called only while accessibility is
// active.
void AnnounceReport(BoardView* board);

// The board's window became active again and has the screen reader's focus:
// the keeper's square is made the current cell again at the next report.
// Called only while accessibility is active.
void AnnounceWindowActive(BoardView* board);

}  // namespace cratory
