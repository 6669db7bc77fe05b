/*
 * Shows a GridModel, whose GridData holds cells, formats, sizes and merged regions, in a
 * QTableView. Header sizes and view spans are copies that are applied again from that data after
 * each structural change. Program calls run inside ProgramChange, which silences the selection
 * model; sync_view_cursor then keeps cur_row_/cur_col_ and the view in step, and no handler runs.
 * Operator actions go through edit, closeEditor, currentChanged and operator_toggle, which call
 * the on_ handlers through dispatch. Each such path holds a QPointer, because a handler may
 * destroy the grid. The user_ methods drive the same operator paths by call.
 */
#include "platform/ui/grid/grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

#include "platform/ui/controls.h"
#include "platform/ui/grid/grid_delegate.h"
#include "platform/ui/printing.h"

namespace platform {

// Everything a program call does runs inside this guard: the selection model is silenced, so
// whatever it would report (rows removed under the cursor, a reset) only reaches the view through
// sync_view_cursor() afterwards, and never the window's handlers.
class Grid::ProgramChange {
 public:
  // Guards nest: each adds one to program_depth_, and QSignalBlocker restores the earlier blocked
  // state when it goes.
  explicit ProgramChange(Grid* g) : g_(g), blocker_(g->selectionModel()) { ++g_->program_depth_; }
  ~ProgramChange() { --g_->program_depth_; }

 private:
  Grid* g_;
  QSignalBlocker blocker_;
};

Grid::Grid(int rows, int cols, QWidget* parent) : QTableView(parent) {
  install_font_substitutions();
  model_ = new GridModel(rows, cols, this);
  setModel(model_);
  delegate_ = new GridDelegate(this, model_);
  setItemDelegate(delegate_);
  // Both headers are hidden and fixed, so section sizes come only from the model; a minimum of 0
  // lets a row or column be zero pixels.
  for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
    h->hide();
    h->setMinimumSectionSize(0);
    h->setSectionResizeMode(QHeaderView::Fixed);
  }
  horizontalHeader()->setDefaultSectionSize(DEFAULT_COLUMN_WIDTH);
  verticalHeader()->setDefaultSectionSize(DEFAULT_ROW_HEIGHT);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setWordWrap(false);
  setShowGrid(false);  // the delegate draws grid lines and borders together
  setCornerButtonEnabled(false);
  // Places the current index on the first cell, which is also the clamped cursor for an empty
  // grid.
  sync_view_cursor();
}

Grid::~Grid() = default;

// ---- values ---------------------------------------------------------------------------------

void Grid::set_cell(int r, int c, const QString& text) { model_->set_text(r, c, text); }

void Grid::set_check(int r, int c, bool ticked) { model_->set_check(r, c, ticked); }

QString Grid::get_cell(int r, int c) const {
  const GridCell* cell = model_->cell(r, c);
  // Empty for an out-of-range cell and for any cell that is not a text cell.
  return (cell && cell->kind == CellKind::Text) ? cell->text : QString();
}

bool Grid::is_checked(int r, int c) const {
  const GridCell* cell = model_->cell(r, c);
  return cell && cell->kind == CellKind::Check && cell->checked;
}

// ---- structure ------------------------------------------------------------------------------

template <class F>
void Grid::change_structure(F&& change) {
  // An open editor is committed without on_edit_ended before rows or columns move under it.
  // Widths, spans and the cursor are applied only after the guard ends; e.g. with the cursor on
  // row 4, deleting that last row of 5 leaves the cursor on row 3.
  commit_editor(false);
  {
    ProgramChange guard(this);
    change();
  }
  apply_column_widths();
  reapply_spans();
  sync_view_cursor();
}

int Grid::grid_row_count() const { return model_->rowCount(); }
int Grid::grid_column_count() const { return model_->columnCount(); }

void Grid::set_grid_row_count(int n) {
  // Negative or unchanged counts do nothing.
  if (n < 0 || n == grid_row_count()) return;
  change_structure([&] { model_->set_row_count(n); });
}

void Grid::set_grid_column_count(int n) {
  if (n < 0 || n == grid_column_count()) return;
  change_structure([&] { model_->set_column_count(n); });
}

void Grid::insert_grid_rows(int before, int k) {
  // before may equal the row count, which appends the rows at the end.
  if (k <= 0 || before < 0 || before > grid_row_count()) return;
  change_structure([&] { model_->insert_rows(before, k); });
}

void Grid::delete_grid_row(int r) {
  if (r < 0 || r >= grid_row_count()) return;
  change_structure([&] { model_->delete_row(r); });
}

void Grid::delete_grid_column(int c) {
  if (c < 0 || c >= grid_column_count()) return;
  change_structure([&] { model_->delete_column(c); });
}

void Grid::clear_grid() {
  change_structure([&] { model_->clear_all(); });
  after_reset();
}

void Grid::clear_region(int r1, int c1, int r2, int c2) { model_->clear_region(r1, c1, r2, c2); }

void Grid::page_rows(int first_row, int count, PageFetch fetch, std::function<void()> on_failure) {
  change_structure([&] { model_->page_rows(first_row, count, std::move(fetch), std::move(on_failure)); });
}

void Grid::after_reset() {
  // A model reset gives every row the header's default height again.
  apply_row_heights();
}

// ---- formats --------------------------------------------------------------------------------

void Grid::set_region_colour(int r1, int c1, int r2, int c2, qint32 bgr) {
  model_->update_formats(r1, c1, r2, c2, [bgr](CellFormat& f) { f.bgr = bgr; });
}

qint32 Grid::cell_text_colour(int r, int c) const {
  const GridCell* cell = model_->cell(r, c);
  return cell ? grid_data().format_of(*cell).bgr : 0;
}

void Grid::set_region_alignment(int r1, int c1, int r2, int c2, int code) {
  model_->update_formats(r1, c1, r2, c2, [code](CellFormat& f) { f.align = quint8(code); });
}

int Grid::cell_alignment(int r, int c) const {
  const GridCell* cell = model_->cell(r, c);
  return cell ? grid_data().format_of(*cell).align : 0;
}

void Grid::set_region_borders(int r1, int c1, int r2, int c2, int bits) {
  // Only the low four bits are kept, e.g. 0x1F is stored as 0x0F.
  model_->update_formats(r1, c1, r2, c2, [bits](CellFormat& f) { f.borders = quint8(bits & 15); });
}

int Grid::cell_borders(int r, int c) const {
  const GridCell* cell = model_->cell(r, c);
  return cell ? grid_data().format_of(*cell).borders : 0;
}

void Grid::merge_region(int r1, int c1, int r2, int c2) {
  model_->merge(r1, c1, r2, c2);
  // The cursor is re-synced because it may now lie inside the new span, where it moves to the
  // span's top-left cell.
  reapply_spans();
  sync_view_cursor();
}

QRect Grid::merged_region_at(int r, int c) const { return model_->span_at(r, c); }

void Grid::mask_region(int r1, int c1, int r2, int c2) {
  model_->update_formats(r1, c1, r2, c2, [](CellFormat& f) { f.masked = true; });
}

bool Grid::is_masked(int r, int c) const {
  const GridCell* cell = model_->cell(r, c);
  return cell && grid_data().format_of(*cell).masked;
}

void Grid::set_column_width(int c, int px) {
  if (c < 0 || c >= grid_column_count()) return;
  // Negative widths are stored as 0; the header then takes the width the model reports back.
  model_->set_column_width(c, std::max(0, px));
  horizontalHeader()->resizeSection(c, column_width_of(c));
}

void Grid::set_default_column_width(int px) {
  model_->set_default_column_width(std::max(0, px));
  horizontalHeader()->setDefaultSectionSize(std::max(0, px));
  apply_column_widths();
}

int Grid::column_width_of(int c) const {
  return (c >= 0 && c < grid_column_count()) ? grid_data().column_width(c) : 0;
}

void Grid::set_row_height(int r, int px) {
  if (r < 0 || r >= grid_row_count()) return;
  model_->set_row_height(r, px);
  verticalHeader()->resizeSection(r, row_height_of(r));
}

void Grid::set_default_row_height(int px) {
  // Non-positive or unchanged heights do nothing; the new default resizes every row, so
  // apply_row_heights restores each row's own height afterwards.
  if (px <= 0 || px == grid_data().default_row_height) return;
  model_->set_default_row_height(px);
  verticalHeader()->setDefaultSectionSize(px);  // resizes every row
  apply_row_heights();
}

int Grid::row_height_of(int r) const {
  return (r >= 0 && r < grid_row_count()) ? grid_data().row_height(r) : 0;
}

void Grid::apply_column_widths() {
  QHeaderView* h = horizontalHeader();
  // Only sections that differ are resized.
  for (int c = 0; c < grid_column_count(); ++c)
    if (h->sectionSize(c) != column_width_of(c)) h->resizeSection(c, column_width_of(c));
}

void Grid::apply_row_heights() {
  const GridData& d = grid_data();
  QHeaderView* h = verticalHeader();
  if (h->defaultSectionSize() != d.default_row_height) h->setDefaultSectionSize(d.default_row_height);
  for (int r = 0; r < int(d.row_heights.size()); ++r)
    if (d.row_heights[r] > 0) h->resizeSection(r, d.row_heights[r]);
}

void Grid::reapply_spans() {
  // QTableView ignores the model's spans and drops its own on a reset; the model is the record.
  clearSpans();
  for (const QRect& s : grid_data().spans) setSpan(s.top(), s.left(), s.height(), s.width());
}

void Grid::sync_view_cursor() {
  int rows = grid_row_count(), cols = grid_column_count();
  // Clamps the cursor into the grid, e.g. row 9 in a 5-row grid becomes 4, and 0 when there are no
  // rows; a cursor inside a merged region then moves to its top-left cell.
  cur_row_ = std::clamp(cur_row_, 0, std::max(rows - 1, 0));
  cur_col_ = std::clamp(cur_col_, 0, std::max(cols - 1, 0));
  QRect s = model_->span_at(cur_row_, cur_col_);
  if (!s.isNull()) {
    cur_row_ = s.top();
    cur_col_ = s.left();
  }
  // The current index is set under the guard, so currentChanged takes the program path and reports
  // nothing.
  ProgramChange guard(this);
  QModelIndex idx = model_->index(cur_row_, cur_col_);
  if (selectionModel()->currentIndex() != idx)
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
  viewport()->update();
}

// ---- editing --------------------------------------------------------------------------------

void Grid::set_column_input(int c, InputKind kind) { model_->set_column_kind(c, kind); }
InputKind Grid::column_input(int c) const { return model_->column_kind(c); }
void Grid::clear_cell_choices() { choices_.clear(); }
void Grid::add_cell_choice(const QString& text) { choices_.append(text); }

void Grid::set_grid_editable(bool on) {
  model_->set_editable(on);
  viewport()->update();
}

bool Grid::grid_editable() const { return model_->editable(); }

void Grid::select_cells(int r1, int c1, int r2, int c2) {
  int rows = grid_row_count(), cols = grid_column_count();
  // An empty grid does nothing; corners are clamped and may come in either order, e.g. (5, 3, 1,
  // 0) selects rows 1 to 5, columns 0 to 3. The cursor is not moved.
  if (rows == 0 || cols == 0) return;
  r1 = std::clamp(r1, 0, rows - 1);
  r2 = std::clamp(r2, 0, rows - 1);
  c1 = std::clamp(c1, 0, cols - 1);
  c2 = std::clamp(c2, 0, cols - 1);
  ProgramChange guard(this);
  selectionModel()->select(QItemSelection(model_->index(std::min(r1, r2), std::min(c1, c2)),
                                          model_->index(std::max(r1, r2), std::max(c1, c2))),
                           QItemSelectionModel::ClearAndSelect);
  viewport()->update();
}

void Grid::dispatch(const std::function<void()>& handler) {
  if (!handler) return;
  std::function<void()> h = handler;  // the handler may replace itself
  h();
}

void Grid::commit_open_editor() { commit_editor(true); }

void Grid::commit_editor(bool report) {
  QPointer<QWidget> editor = open_editor_;
  if (!editor) return;
  bool was_silent = silent_;
  // With report false, silent_ makes closeEditor skip on_edit_ended; the editor is checked again
  // after commitData since it may be gone, and silent_ is restored afterwards.
  silent_ = !report;
  commitData(editor);
  if (editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
  silent_ = was_silent;
}

void Grid::editor_created(QWidget* editor) {
  open_editor_ = editor;
  // Any commit mark left from an earlier editor is cleared.
  pending_commit_ = false;
}

bool Grid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  constexpr EditTriggers opening = DoubleClicked | EditKeyPressed | AnyKeyPressed;
  // Only an opening trigger from the operator, on a valid cell with no editor open and no program
  // change under way, runs on_edit_begins first; anything else, or a cell that is not editable,
  // goes straight to QTableView::edit.
  bool starts = program_depth_ == 0 && index.isValid() && !open_editor_ &&
                state() != EditingState &&
                (trigger == AllEditTriggers || (trigger & opening & editTriggers()));
  if (!starts || !(model_->flags(index) & Qt::ItemIsEditable))
    return QTableView::edit(index, trigger, event);
  int r = index.row(), c = index.column();
  QPointer<Grid> self(this);
  dispatch(on_edit_begins);
  if (!self) return false;
  // The handler may have changed the kind, the choices, the cell or the editable switch.
  QModelIndex again = model_->index(r, c);
  if (!again.isValid() || !(model_->flags(again) & Qt::ItemIsEditable)) return false;
  return QTableView::edit(again, trigger, event);
}

void Grid::commitData(QWidget* editor) {
  QTableView::commitData(editor);
  // Marks that the tracked editor wrote its value; closeEditor reports on_edit_ended only after
  // such a commit.
  if (editor && editor == open_editor_) pending_commit_ = true;
}

void Grid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  bool ours = editor && editor == open_editor_;
  bool committed = ours && pending_commit_;
  if (ours) {
    open_editor_ = nullptr;
    pending_commit_ = false;
  }
  // Tab's move to the next cell waits until edit ended has been reported.
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  // Other editors and silent commits report nothing and do not move the cursor.
  if (!ours || silent_) return;
  QPointer<Grid> self(this);
  if (committed) dispatch(on_edit_ended);
  if (!self) return;
  // The hint held back from QTableView is carried out here through operator_move, so the move is
  // reported as an operator move.
  if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
    QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious,
                                  Qt::NoModifier);
    if (next.isValid()) operator_move(next.row(), next.column());
  }
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Program moves only update the view.
  if (program_depth_ > 0) {
    QTableView::currentChanged(current, previous);
    return;
  }
  // A persistent index follows its cell if the commit's handler inserts or removes rows.
  QPersistentModelIndex target(current);
  QPointer<Grid> self(this);
  // An edit of the old cell is committed and reported while the cursor is still there.
  if (open_editor_) commit_editor(true);
  if (!self) return;
  QTableView::currentChanged(target, previous);
  if (!target.isValid()) {
    sync_view_cursor();
    return;
  }
  int r = target.row(), c = target.column();
  QRect s = model_->span_at(r, c);
  // A cell inside a merged region counts as the region's top-left cell.
  if (!s.isNull() && (s.top() != r || s.left() != c)) {
    r = s.top();
    c = s.left();
  }
  // Landing on the cell already recorded only re-syncs the view, so on_cursor_moved runs once for
  // each real move.
  if (r == cur_row_ && c == cur_col_) {
    sync_view_cursor();
    return;
  }
  cur_row_ = r;
  cur_col_ = c;
  if (selectionModel()->currentIndex() != model_->index(r, c)) sync_view_cursor();
  dispatch(on_cursor_moved);
}

void Grid::operator_move(int r, int c) {
  // Out-of-range cells are ignored.
  if (r < 0 || c < 0 || r >= grid_row_count() || c >= grid_column_count()) return;
  QRect s = model_->span_at(r, c);
  if (!s.isNull()) {
    r = s.top();
    c = s.left();
  }
  QModelIndex idx = model_->index(r, c);
  // When the view already has this index but the recorded cursor differs, currentChanged is called
  // directly so the move is still recorded and reported; otherwise setCurrentIndex, unguarded,
  // reaches currentChanged on the operator path.
  if (selectionModel()->currentIndex() == idx) {
    if (r != cur_row_ || c != cur_col_) currentChanged(idx, idx);
    return;
  }
  selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
}

void Grid::operator_toggle(const QModelIndex& index) {
  // Cells that are not checkable are left alone.
  if (!(model_->flags(index) & Qt::ItemIsUserCheckable)) return;
  model_->toggle_check(index.row(), index.column());
  model_->flush();
  // Reported once the input event has been handled, so that the handler may change the grid.
  pending_toggle_ = true;
}

void Grid::dispatch_pending_toggle() {
  if (!pending_toggle_) return;
  // Cleared before the handler runs, so a toggle is reported once.
  pending_toggle_ = false;
  dispatch(on_edit_ended);
}

void Grid::mousePressEvent(QMouseEvent* event) {
  // A right click is accepted and not passed to the view; it moves the cursor, then runs
  // on_right_button, and does nothing over empty space.
  if (event->button() == Qt::RightButton) {
    QModelIndex idx = indexAt(event->position().toPoint());
    event->accept();
    if (!idx.isValid()) return;
    QPointer<Grid> self(this);
    operator_move(idx.row(), idx.column());
    if (self) dispatch(on_right_button);
    return;
  }
  QTableView::mousePressEvent(event);
}

void Grid::keyPressEvent(QKeyEvent* event) {
  QPointer<Grid> self(this);
  QTableView::keyPressEvent(event);
  // Reports any toggle queued while the view handled the key.
  if (self) dispatch_pending_toggle();
}

bool Grid::viewportEvent(QEvent* event) {
  QPointer<Grid> self(this);
  bool result = QTableView::viewportEvent(event);
  // Reports any toggle queued while the view handled the mouse or other viewport event.
  if (self) dispatch_pending_toggle();
  return result;
}

// ---- test seam ------------------------------------------------------------------------------

void Grid::user_move(int r, int c) { operator_move(r, c); }

bool Grid::user_start_edit(int r, int c) {
  QPointer<Grid> self(this);
  operator_move(r, c);
  if (!self || open_editor_) return false;
  // The edit starts on cur_row_/cur_col_, where the move left the cursor, e.g. the top-left cell
  // of a merged region; false when an editor is already open or none opens.
  return edit(model_->index(cur_row_, cur_col_), EditKeyPressed, nullptr) && self && open_editor_;
}

void Grid::user_edit(int r, int c, const QString& text) {
  QPointer<Grid> self(this);
  if (!user_start_edit(r, c) || !self) return;
  QPointer<QWidget> editor = open_editor_;
  GridDelegate::type_into(editor, text);
  // Enter, as the operator presses it: the editor sees the key, the delegate commits afterwards.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &enter);
  // If the editor is still open after the delegate's queued calls, it is committed here with
  // reporting.
  QCoreApplication::sendPostedEvents(delegate_, QEvent::MetaCall);
  if (self && editor && editor == open_editor_) commit_editor(true);
}

void Grid::user_toggle(int r, int c) {
  QPointer<Grid> self(this);
  operator_move(r, c);
  if (!self) return;
  operator_toggle(model_->index(cur_row_, cur_col_));
  dispatch_pending_toggle();
}

void Grid::user_right_click(int r, int c) {
  QPointer<Grid> self(this);
  operator_move(r, c);
  if (self) dispatch(on_right_button);
}

// ---- files and printing ---------------------------------------------------------------------

bool Grid::save_grid(const QString& path) const {
  // An open editor is not committed here, unlike print_grid and preview_grid.
  model_->materialise();
  model_->flush();
  return write_grid_file(grid_data(), path);
}

bool Grid::load_grid(const QString& path) {
  GridData d;
  // A failed read leaves the grid untouched; on success the data replaces everything in one
  // structural change, and row heights are applied again as after a reset.
  if (!read_grid_file(path, d)) return false;
  change_structure([&] { model_->replace_all(std::move(d)); });
  after_reset();
  return true;
}

void Grid::set_print_title(const QString& text, const QString& font, int size, bool bold, int align) {
  print_.title = text;
  print_.title_font = font;
  print_.title_size = size;
  print_.title_bold = bold;
  print_.title_align = align;
}

void Grid::set_page_setting(int n, int value) { print_.page_settings[n] = value; }

bool Grid::print_grid() {
  // An open editor is committed without reporting; false when no print job starts, otherwise the
  // result of finishing the job.
  commit_editor(false);
  model_->materialise();
  model_->flush();
  auto job = PrintJob::start(print_.title, false);
  if (!job) return false;
  print_on(*job);
  return job->finish();
}

void Grid::preview_grid() {
  commit_editor(false);
  model_->materialise();
  model_->flush();
  show_print_preview(print_.title, this, [this](PrintJob& job) { print_on(job); });
}

void Grid::print_grid_on(PrinterUnit& unit) {
  model_->materialise();
  model_->flush();
  // Nothing is printed when the unit has no job.
  if (PrintJob* job = unit.job()) print_on(*job);
}

void Grid::print_on(PrintJob& job) const {
  const GridPrinter layout(grid_data(), print_, job.paper());
  job.print_pages(layout);
}

void Grid::refresh() {
  model_->flush();
  // Lays the items out again and repaints at once instead of waiting for a queued update.
  doItemsLayout();
  viewport()->repaint();
}

void Grid::show_pending_changes() { model_->flush(); }

}  // namespace platform
