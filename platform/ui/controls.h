#pragma once
// The controls of the windows besides the grid, and the window helpers.
//
// One rule for all of them: a change the program makes (selecting an item, ticking a box, picking a
// tab, filling a list) raises no event; events come only from the operator's own input. A window
// that wants its handler run after its own change calls the handler itself.
// Indices count from 0; "nothing" is -1.
// Each section below is defined in a file of its own: controls.cpp (fonts, names), combo_box.cpp,
// list_boxes.cpp, report_list.cpp, commands.cpp, tab_control.cpp, progress.cpp, edit_boxes.cpp,
// check_boxes.cpp and windows.cpp.
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace platform {

// ---- fonts, names ----------------------------------------------------------------------------

// Maps the font names the windows use ("黑体", "宋体", "华文彩云", ...) to the installed CJK font
// (WenQuanYi Micro Hei). Called by the controls themselves; further calls do nothing.
void install_font_substitutions();
// The control's name as its object name and accessible description ("编辑框1", "高级表格2").
void set_control_name(QWidget* control, const QString& name);

// ---- lists ---------------------------------------------------------------------------------------

// Index of the first item that begins with `text` (letter case counts); -1 if none. An empty text
// matches the first item of a non-empty list.
int find_item_starting_with(const QStringList& items, const QString& text);
int find_item_equal_to(const QStringList& items, const QString& text);

class ComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ComboBox(QWidget* parent = nullptr);
  // Adding keeps the selection as it was (an empty combo stays without a selection).
  void add_item(const QString& text);
  void add_items(const QStringList& texts);  // many at once: one change of the list, not one per item
  void clear_items();
  int item_count() const { return count(); }
  QString item_text(int i) const { return itemText(i); }
  int selected_index() const { return currentIndex(); }
  void select_index(int i);                     // -1: none
  int find_exact(const QString& text) const;    // -1 if none
  int select_text(const QString& text);         // selects the item equal to `text` (or none)
  QStringList items() const;
  // The operator chose another item.
  std::function<void()> on_selection_changed;
};

class ListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit ListBox(QWidget* parent = nullptr);
  void list_add_item(const QString& text);
  void list_add_items(const QStringList& texts);  // many at once: one layout, not one per item
  void list_delete_item(int i);
  void list_clear();
  QString list_item_text(int i) const;
  int list_item_count() const { return count(); }
  int list_find_item(const QString& text) const;   // first item that begins with `text`
  int list_find_exact(const QString& text) const;  // first item equal to `text`
  int selected_index() const { return currentRow(); }
  void select_index(int i);  // highlights; no event
  QStringList items() const;
  std::function<void()> on_selection_changed;  // the operator chose another item

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// A list box that is never shown: the same operations, no widget.
class WorkList : public QObject {
  Q_OBJECT
 public:
  explicit WorkList(QObject* parent = nullptr, const QString& name = {});
  void list_add_item(const QString& text) { items_.append(text); }
  void list_delete_item(int i);
  void list_clear() { items_.clear(); }
  QString list_item_text(int i) const { return items_.value(i); }
  int list_item_count() const { return int(items_.size()); }
  int list_find_item(const QString& text) const { return find_item_starting_with(items_, text); }
  int list_find_exact(const QString& text) const { return find_item_equal_to(items_, text); }
  const QStringList& items() const { return items_; }

 private:
  QStringList items_;
};

// Items with ticks.
class CheckList : public QListWidget {
  Q_OBJECT
 public:
  explicit CheckList(QWidget* parent = nullptr);
  int add_item(const QString& text, bool checked = false);
  int item_count() const { return count(); }
  QString item_text(int i) const;
  bool is_item_checked(int i) const;
  void set_item_checked(int i, bool on);  // no event
  int current_item() const { return currentRow(); }
  void set_current_item(int i);           // -1: none; shown highlighted
  std::function<void(int)> on_item_toggled;  // the operator ticked or unticked item i

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// Rows of texts under column titles, an optional icon per row. Also serves hidden, as a table.
class ReportList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ReportList(QWidget* parent = nullptr);
  void set_columns(const QStringList& titles);
  int add_row(const QStringList& texts, const QIcon& icon = {});
  int row_count() const { return topLevelItemCount(); }
  QString cell_text(int r, int c) const;
  void set_cell_text(int r, int c, const QString& text);
  void delete_row(int r);
  void clear_rows();
  // First row at or after `start` whose column-0 text equals `text`; -1 if none.
  int find_row(const QString& text, int start = 0) const;
  int selected_row() const;
  void select_row(int r);  // no event
  // Double click or Enter on an entry; open grid edits of the window are committed first.
  std::function<void()> on_activated;
  void user_activate(int r);  // test seam
};

// ---- commands --------------------------------------------------------------------------------------

// Buttons, flat buttons and picture buttons. A click first commits the open grid editors of the
// window (their edit-ended events run first), then runs on_clicked.
class Button : public QPushButton {
  Q_OBJECT
 public:
  explicit Button(const QString& caption = {}, QWidget* parent = nullptr);
  std::function<void()> on_clicked;
};

// Entries (buttons and separators) share one index sequence; a click reports the button's index.
// State bits: 4 disables the button; 16 is kept without a visible effect.
class ImageToolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit ImageToolbar(QWidget* parent = nullptr);
  int add_button(const QString& caption, const QString& tooltip = {}, const QIcon& icon = {});
  int add_separator_entry();
  int entry_count() const { return int(entries_.size()); }
  void set_button_state(int i, int bits);    // ORs the bits in
  void clear_button_state(int i, int bits);  // removes them
  int button_state(int i) const;
  bool is_button_enabled(int i) const;
  QAction* entry(int i) const;
  // The operator's click (also the test seam): nothing for a separator or a disabled button.
  void click(int i);
  std::function<void(int)> on_clicked;

 private:
  struct Entry {
    QAction* action;
    bool separator;
    int state;
  };
  std::vector<Entry> entries_;
};

// A menu item or shortcut as a command of `window`: open grid edits are committed first.
void connect_command(QAction* action, QWidget* window, std::function<void()> handler);
// Shows `menu` at the mouse position and returns when it closes.
void popup_menu(QMenu* menu);

// ---- tabs ------------------------------------------------------------------------------------------

class TabControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TabControl(QWidget* parent = nullptr);
  int add_page(QWidget* page, const QString& caption, const QString& tip = {});
  int current_page() const { return currentIndex(); }
  void set_current_page(int i);  // no event
  // Disabling the current page leaves it current and raises nothing.
  void disable_tab(int i);
  void enable_tab(int i);
  bool is_tab_enabled(int i) const { return isTabEnabled(i); }
  void user_pick(int i);  // the operator clicks tab i (test seam)
  std::function<void()> on_page_changed;  // the operator picked another page

 private:
  void set_tab_enabled_silently(int i, bool on);
};

// ---- progress, busy label, repaint ---------------------------------------------------------------

// Progress bar, also the "multi-function bar". Maximum 0 shows an empty bar; positions are clamped.
// A new position is painted by refresh_display or the event loop, never at once by itself: a caller
// that advances it row by row chooses how often the screen follows.
class ProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr);
  void set_maximum(int maximum);
  int maximum_value() const { return maximum_; }
  void set_position(int position);
  int position() const { return position_; }

 private:
  int maximum_ = 100;
  int position_ = 0;
};

// A hidden label shown with a caption while work runs, repainted at once.
class BusyLabel : public QLabel {
  Q_OBJECT
 public:
  explicit BusyLabel(const QString& caption = {}, QWidget* parent = nullptr);
  void show_busy();
  void show_busy(const QString& caption);
  void hide_busy();
};

// The busy cursor over every window of the program while the work of one handler runs (a copy, a
// check), the normal one again when it goes out of scope. A message box is shown outside its scope.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Repaints `w` now (grids: pending changes, layout, viewport). Never runs the event loop.
void refresh_display(QWidget* w);

// ---- edit boxes, check boxes, radio buttons ----------------------------------------------------------

class LineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit LineEdit(QWidget* parent = nullptr);
  void set_masked(bool on);
  void set_text_silently(const QString& text);
  // Key down with the key's code: 13 for Enter and Return, 27 Escape, 9 Tab, 8 Backspace, letters
  // and digits their ASCII upper-case code.
  std::function<void(int)> on_key_down;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
int key_code(int qt_key);

// Multi-line text whose line ends are kept: CR LF in, CR LF out (a text that came with bare LF
// line ends gives them back so).
class MultiLineEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit MultiLineEdit(QWidget* parent = nullptr);
  void set_text(const QString& text);
  QString text() const;

 private:
  QString line_end_ = QStringLiteral("\r\n");
};

class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CheckBox(const QString& caption = {}, QWidget* parent = nullptr);
  void set_checked(bool on);  // no event
  bool is_checked() const { return isChecked(); }
  std::function<void()> on_clicked;  // the operator clicked it
};

class RadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit RadioButton(const QString& caption = {}, QWidget* parent = nullptr);
  void set_checked(bool on);  // no event
  bool is_checked() const { return isChecked(); }
  std::function<void()> on_clicked;
};

// ---- windows -------------------------------------------------------------------------------------------

// A window of the programs. Controls are placed on client() at their designed positions; menus
// and a status bar use the main window's own bars. Events (all optional):
//   on_created         once, by show_window, before the window first appears (it may destroy it)
//   on_close_requested the operator (or the system) asks to close it; without a handler it closes.
//                      The handler closes it with destroy_window, or leaves it open. A request
//                      that comes while a message box is up is handled after the box
//   on_moved, on_resized, on_first_shown (after it has appeared the first time), on_tray(kind)
class Window : public QMainWindow {
  Q_OBJECT
 public:
  explicit Window(QWidget* parent = nullptr);
  ~Window() override;
  QWidget* client() const { return client_; }

  std::function<void()> on_created;
  std::function<void()> on_close_requested;
  std::function<void()> on_moved;
  std::function<void()> on_resized;
  std::function<void()> on_first_shown;
  std::function<void(int)> on_tray;  // 1 left click, 2 double click, 3 right click, 4 middle

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend bool show_window(QWidget*, bool, QWidget*);
  friend void destroy_window(QWidget*);
  friend void set_tray_icon(Window*, const QIcon&, const QString&);
  QWidget* client_;
  bool created_ = false;
  bool shown_once_ = false;
  QSystemTrayIcon* tray_ = nullptr;
};

// Shows `w`. Modal: runs until `w` is destroyed and returns then; modeless: returns at once. A
// Window gets its created event first; if that destroys it, nothing is shown. Returns false when
// the window was destroyed before it could be shown.
bool show_window(QWidget* w, bool modal, QWidget* parent = nullptr);
// Hides `w`, ends its modal run and marks it gone at once; it is deleted later, so a window may
// destroy itself from its own handler. While a message box is up, all of that waits until the box
// has been answered.
void destroy_window(QWidget* w);
// For a window's close event: true (the event is to be ignored) while a message box is up; the
// window is then asked to close again once the box has been answered. Window does this itself.
bool close_waits_for_message_box(QWidget* window);
// True from the window's construction (or first show_window) until destroy_window.
bool window_exists(const QWidget* w);

void set_always_on_top(QWidget* w, bool on);  // keeps a visible window visible
bool is_always_on_top(const QWidget* w);
void bring_to_front(QWidget* w);
// A message box for a window that stays on top: always-on-top off around the box, then on again.
int show_message_over_topmost(QWidget* window, const QString& text, int flags, const QString& title);

// Notification-area icon of a window; an empty icon removes it. Without a system tray nothing is
// shown, so a window must never hide itself relying on it.
bool tray_available();
void set_tray_icon(Window* w, const QIcon& icon, const QString& tip);

}  // namespace platform
