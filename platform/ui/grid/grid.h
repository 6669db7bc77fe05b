#pragma once
// The grid control of the windows (the "高级表格" controls): text and check cells, per-column
// editors, formats, merged regions, its own file and printing.
//
// Events are raised only by the operator's input, never by a program call:
//   on_cursor_moved  the operator moved the cursor to another cell (the cursor is already there; an
//                    edit of the old cell has already been committed and reported)
//   on_edit_begins   the operator starts editing the cursor cell, before the editor exists; the
//                    handler may change the column's input kind, the choices and the cell itself
//   on_edit_ended    an editor was committed (the cursor is still on that cell, no editor is open),
//                    or the operator toggled a check cell; Escape reports nothing
//   on_right_button  right mouse press on a cell, after the cursor moved there
// A click on another cell while editing reports edit ended (old cell), then cursor moved (new cell).
// Handlers take no arguments and read grid_cursor_row()/grid_cursor_column().
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <map>

#include "platform/ui/grid/grid_model.h"
#include "platform/ui/grid/grid_printer.h"
#include "platform/ui/held_edits.h"

namespace platform {

class GridDelegate;
class PrintJob;
class PrinterUnit;

class Grid : public QTableView, public HeldEdits {
  Q_OBJECT
 public:
  // The design size of the window definition.
  Grid(int rows, int cols, QWidget* parent = nullptr);
  ~Grid() override;

  // ---- values ----
  // Data type 1: the cell becomes a text cell holding exactly `text`. Out of range: ignored.
  void set_cell(int r, int c, const QString& text);
  // Data type 5: the cell becomes a check cell.
  void set_check(int r, int c, bool ticked);
  // Text of a text cell; empty for a check cell, an unset cell or out of range.
  QString get_cell(int r, int c) const;
  bool is_checked(int r, int c) const;

  // ---- structure (an open editor is committed silently first) ----
  int grid_row_count() const;
  void set_grid_row_count(int n);  // cuts rows at the end or appends empty ones
  int grid_column_count() const;
  void set_grid_column_count(int n);
  void insert_grid_rows(int before, int k);
  void delete_grid_row(int r);
  void delete_grid_column(int c);
  // Empties every cell and resets formats, merges, masks and row heights; keeps the counts, the
  // column widths and kinds, the choices and the editable switch.
  void clear_grid();
  // A list too long to hold: the rows from `first_row` on become `count` rows whose texts `fetch`
  // gives a page at a time as they are shown or read (GridModel::page_rows). Cutting the row count
  // back to `first_row` or less drops them; printing and saving read them all.
  void page_rows(int first_row, int count, PageFetch fetch, std::function<void()> on_failure);
  void clear_region(int r1, int c1, int r2, int c2);  // values only; formats stay

  // ---- formats ----
  void set_region_colour(int r1, int c1, int r2, int c2, qint32 bgr);
  qint32 cell_text_colour(int r, int c) const;  // the stored integer, unchanged
  void set_region_alignment(int r1, int c1, int r2, int c2, int code);  // 0/1 left, 2 centred, 3 right
  int cell_alignment(int r, int c) const;
  void set_region_borders(int r1, int c1, int r2, int c2, int bits);    // 15 = all four sides
  int cell_borders(int r, int c) const;
  // One merged region; regions it overlaps are removed first.
  void merge_region(int r1, int c1, int r2, int c2);
  QRect merged_region_at(int r, int c) const;  // null when (r, c) is not merged
  void mask_region(int r1, int c1, int r2, int c2);
  bool is_masked(int r, int c) const;
  void set_column_width(int c, int px);
  void set_default_column_width(int px);
  int column_width_of(int c) const;  // the width in effect
  void set_row_height(int r, int px);
  void set_default_row_height(int px);
  int row_height_of(int r) const;

  // ---- editing ----
  void set_column_input(int c, InputKind kind);  // takes effect for the next editor
  InputKind column_input(int c) const;
  void clear_cell_choices();
  void add_cell_choice(const QString& text);
  const QStringList& cell_choices() const { return choices_; }
  void set_grid_editable(bool on);
  bool grid_editable() const;
  int grid_cursor_row() const { return cur_row_; }
  int grid_cursor_column() const { return cur_col_; }
  void select_cells(int r1, int c1, int r2, int c2);  // highlights; the cursor stays
  // Commits an open editor; its edit-ended event fires before this returns. The platform calls it
  // before every button, toolbar or menu command of the grid's window.
  void commit_open_editor() override;
  bool editor_open() const { return open_editor_ != nullptr; }
  QWidget* open_editor() const { return open_editor_; }

  // ---- files and printing ----
  [[nodiscard]] bool save_grid(const QString& path) const;
  // Replaces the whole grid; false (grid unchanged) for a foreign, damaged or short file.
  [[nodiscard]] bool load_grid(const QString& path);
  void set_print_title(const QString& text, const QString& font = {}, int size = 0,
                       bool bold = false, int align = 2);
  // 1 top, 2 bottom, 3 left, 4 right margin in 0.1 mm; unset = 100.
  void set_page_setting(int n, int value);
  const GridPrintSettings& print_settings() const { return print_; }
  // A job of its own on the default printer, no dialog. False when it did not run to its end
  // (cancelled, no printer, the output could not be written).
  [[nodiscard]] bool print_grid();
  void preview_grid();  // modal preview of exactly what print_grid prints
  void print_grid_on(PrinterUnit& unit);  // into the unit's started job

  // Flushes pending cell changes, lays out and repaints now.
  void refresh() override;
  // Flushes pending cell changes.
  void show_pending_changes() override;

  GridModel* grid_model() const { return model_; }
  const GridData& grid_data() const { return model_->data_store(); }

  // ---- events ----
  std::function<void()> on_cursor_moved;
  std::function<void()> on_edit_begins;
  std::function<void()> on_edit_ended;
  std::function<void()> on_right_button;

  // ---- test seam: the same paths as the operator's mouse and keys ----
  void user_move(int r, int c);
  // Moves there and starts editing as F2 does (edit begins); true when an editor opened.
  bool user_start_edit(int r, int c);
  // Moves there, starts editing (edit begins), types `text` into the editor and presses Enter.
  void user_edit(int r, int c, const QString& text);
  void user_toggle(int r, int c);
  void user_right_click(int r, int c);

  // ---- used by the delegate ----
  void editor_created(QWidget* editor);
  void operator_toggle(const QModelIndex& index);

 public:
  using QTableView::edit;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyboardSearch(const QString&) override {}

 private:
  // Lays the grid out for the job's paper and prints it on pages of its own.
  void print_on(PrintJob& job) const;
  class ProgramChange;
  void dispatch(const std::function<void()>& handler);
  void dispatch_pending_toggle();
  void operator_move(int r, int c);
  void commit_editor(bool report);
  template <class F>
  void change_structure(F&& change);
  void after_reset();
  void apply_column_widths();
  void apply_row_heights();
  void reapply_spans();
  void sync_view_cursor();

  GridModel* model_;
  GridDelegate* delegate_;
  QStringList choices_;
  GridPrintSettings print_;
  int cur_row_ = 0, cur_col_ = 0;
  int program_depth_ = 0;
  QPointer<QWidget> open_editor_;
  bool pending_commit_ = false;
  bool silent_ = false;
  bool pending_toggle_ = false;
};

}  // namespace platform
