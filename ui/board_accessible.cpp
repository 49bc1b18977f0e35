/*
 * Shows a BoardView to Qt's accessibility as a table with one cell per square. Qt's factory makes
 * one BoardTable per view; the table makes each BoardCell on first request, registers it with
 * QAccessible and keeps only its id, deleting every registered cell with itself. Cells hold no
 * board state: each reads its code live from the view's last drawn board. The Announce functions,
 * called from the view, find the table through Qt and send name, focus and description events.
 */
#include "ui/board_accessible.h"

#include <QAccessibleWidget>
#include <QList>
#include <array>

#include "engine/texts.h"
#include "ui/board_view.h"
#include "ui/sprites.h"

namespace cratory {

namespace {

// Declared ahead because BoardCell keeps a pointer to its table and its out-of-line members use
// it.
class BoardTable;

// One square. Cells have no object of their own: the table makes each once,
// registers it with Qt, and deletes it with itself.
class BoardCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  // row and col are the board's, from 1.
  BoardCell(const BoardTable* table, int row, int col) : table_(table), row_(row), col_(col) {}

  bool isValid() const override;
  // A cell has no QObject; parent() is what ties it to the board.
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override;
  // The table-cell interface is the only one a cell offers.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface*>(this)
               : nullptr;
  }

  // QAccessibleTableCellInterface; rows and columns count from 0 here, as Qt
  // counts them.
  bool isSelected() const override { return IsKeeperCell(); }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Board columns from 1 become Qt's from 0: col_ 1 is column 0.
  int columnIndex() const override { return col_ - 1; }
  int rowIndex() const override { return row_ - 1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

 private:
  CellCode Code() const;
  bool IsKeeperCell() const { return IsKeeper(Code()); }

  // Not owned: the table owns the cell through its registered id.
  const BoardTable* table_;
  int row_;  // from 1, as the board counts
  int col_;
};

class BoardTable final : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit BoardTable(BoardView* board) : QAccessibleWidget(board, QAccessible::Table) {}
  // An id of zero is a cell never asked for, so nothing to delete.
  ~BoardTable() override {
    for (QAccessible::Id id : ids_) {
      if (id) QAccessible::deleteAccessibleInterface(id);
    }
  }
  // A copy would delete the same registered cells a second time.
  BoardTable(const BoardTable&) = delete;
  BoardTable& operator=(const BoardTable&) = delete;

  const BoardView* View() const { return static_cast<const BoardView*>(object()); }

  // The cell of a square, rows and columns from 1; made on first use.
  BoardCell* Cell(int row, int col) const {
    // Row-major index: row 2, column 3 gives kCols + 2.
    const int i = (row - 1) * kCols + (col - 1);
    // ids_ is mutable, so even a const lookup can make and register the cell.
    if (!ids_[i]) {
      ids_[i] = QAccessible::registerAccessibleInterface(new BoardCell(this, row, col));
    }
    // The pointer is fetched by id each time rather than stored next to it.
    return static_cast<BoardCell*>(QAccessible::accessibleInterface(ids_[i]));
  }

  // Makes the keeper's square the current cell, unless it is already; returns
  // it, or none on a board without a keeper.
  BoardCell* FocusKeeper() {
    BoardCell* keeper = KeeperCell();
    if (!keeper) return nullptr;
    const QAccessible::Id id = QAccessible::uniqueId(keeper);
    // A focus event goes out only when the keeper's cell differs from the last one made current,
    // so repeated reports on the same square don't repeat it.
    if (id != current_) {
      current_ = id;
      QAccessibleEvent focus(keeper, QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
    return keeper;
  }
  // The window took the focus back (a dialog closed, say): the next report
  // makes the keeper's square current again.
  void ForgetCurrent() { current_ = 0; }

  // The keeper's square, or none on a board without a keeper.
  BoardCell* KeeperCell() const {
    // Row-major scan; the first keeper found is the one returned.
    const auto& cells = View()->Cells().Cells();
    for (int i = 0; i < kCellCount; ++i) {
      // The index maps back to board numbering: kCols + 2 gives row 2, column 3.
      if (IsKeeper(cells[i])) return Cell(i / kCols + 1, i % kCols + 1);
    }
    return nullptr;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The table interface is added; every other type is left to QAccessibleWidget.
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return kCellCount; }
  QAccessibleInterface* child(int index) const override {
    // Out-of-range indexes give no child instead of a cell outside the board.
    if (index < 0 || index >= kCellCount) return nullptr;
    return Cell(index / kCols + 1, index % kCols + 1);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Matched against the ids made so far, so the index found is the same one child() takes.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (int i = 0; i < kCellCount; ++i) {
      if (ids_[i] == id) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Qt gives screen coordinates; the point is turned into the view's own before it is scaled to
    // a square.
    const QPoint at = View()->mapFromGlobal(QPoint(x, y));
    if (!View()->rect().contains(at)) return nullptr;
    // Proportional: a point halfway down the view lands in row kRows / 2 + 1.
    return Cell(at.y() * kRows / View()->height() + 1, at.x() * kCols / View()->width() + 1);
  }

  // QAccessibleTableInterface: the keeper's square is the one selected cell.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // Qt's row and column from 0 become the board's from 1.
    if (row < 0 || row >= kRows || column < 0 || column >= kCols) return nullptr;
    return Cell(row + 1, column + 1);
  }
  // At most one cell is ever selected: the keeper's.
  int selectedCellCount() const override { return KeeperCell() ? 1 : 0; }
  QList<QAccessibleInterface*> selectedCells() const override {
    if (BoardCell* keeper = KeeperCell()) return {keeper};
    return {};
  }
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return kCols; }
  int rowCount() const override { return kRows; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  // Selection follows only the keeper, so every attempt to select or unselect refuses.
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  // Zero until that cell is first made; indexed as in Cell().
  mutable std::array<QAccessible::Id, kCellCount> ids_{};
  // Zero means none, which makes the next FocusKeeper announce again.
  QAccessible::Id current_ = 0;  // the cell last made current
};

bool BoardCell::isValid() const {
  // A cell is valid exactly as long as its table is.
  return table_->isValid();
}

QAccessibleInterface* BoardCell::parent() const {
  // const_cast only to match Qt's non-const return type.
  return const_cast<BoardTable*>(table_);
}

QAccessibleInterface* BoardCell::table() const {
  return parent();
}

CellCode BoardCell::Code() const {
  // Read from the board the view last drew, so a redraw changes it without touching the cell.
  return table_->View()->Cells().At(row_, col_);
}

QString BoardCell::text(QAccessible::Text t) const {
  // Only the keeper's square has a description: the view's report of the last key.
  if (t == QAccessible::Name) return QString::fromStdString(CellName(Code()));
  if (t == QAccessible::Description && IsKeeperCell()) return table_->View()->Report();
  return {};
}

QRect BoardCell::rect() const {
  const BoardView* board = table_->View();
  // Integer scaling, matching childAt: square (row 1, col 1) starts at the view's top-left.
  const QPoint origin = board->mapToGlobal(
      QPoint((col_ - 1) * board->width() / kCols, (row_ - 1) * board->height() / kRows));
  return {origin, QSize(board->width() / kCols, board->height() / kRows)};
}

QAccessible::State BoardCell::state() const {
  QAccessible::State s;
  // An empty name marks a square outside the warehouse, which is neither focusable nor selectable.
  if (CellName(Code()).empty()) {
    // Outside the warehouse: nothing there to tell.
    s.invisible = true;
    return s;
  }
  s.focusable = true;
  s.selectable = true;
  if (IsKeeperCell()) {
    s.focused = true;
    s.selected = true;
  }
  return s;
}

BoardTable* TableOf(BoardView* board) {
  // Null when Qt's interface for the view is not a BoardTable.
  return dynamic_cast<BoardTable*>(QAccessible::queryAccessibleInterface(board));
}

}  // namespace

QAccessibleInterface* BoardAccessibleFor(const QString&, QObject* object) {
  // Any object that is not a BoardView gets null here.
  auto* board = dynamic_cast<BoardView*>(object);
  return board ? new BoardTable(board) : nullptr;
}

void AnnounceRedraw(BoardView* board, const Board& before) {
  BoardTable* table = TableOf(board);
  if (!table) return;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      // Names, not codes, are compared, so a change that keeps a square's name sends no event.
      if (CellName(before.At(row, col)) == CellName(board->Cells().At(row, col))) continue;
      QAccessibleEvent changed(table->Cell(row, col), QAccessible::NameChanged);
      QAccessible::updateAccessibility(&changed);
    }
  }
  // Focus moves after the name changes have gone out.
  table->FocusKeeper();
}

void AnnounceWindowActive(BoardView* board) {
  if (BoardTable* table = TableOf(board)) table->ForgetCurrent();
}

void AnnounceReport(BoardView* board) {
  BoardTable* table = TableOf(board);
  if (!table) return;
  // Focus comes before the description change; a board without a keeper announces nothing.
  if (BoardCell* keeper = table->FocusKeeper()) {
    QAccessibleEvent told(keeper, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&told);
  }
}

}  // namespace cratory
