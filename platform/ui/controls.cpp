#include "platform/ui/controls.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFont>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "platform/ui/held_edits.h"
#include "platform/ui/messages.h"

namespace platform {

// ---- fonts, names ----------------------------------------------------------------------------

void install_font_substitutions() {
  static bool done = false;
  if (done) return;
  done = true;
  // The windows name the fonts of the office's Windows machines; one installed CJK font stands in.
  const QString installed = QStringLiteral("WenQuanYi Micro Hei");
  const char* names[] = {"黑体",     "宋体",     "新宋体",     "仿宋",        "仿宋_GB2312",
                         "楷体",     "楷体_GB2312", "隶书",    "幼圆",        "华文彩云",
                         "华文行楷", "华文中宋", "华文宋体",   "华文楷体",    "华文细黑",
                         "华文新魏", "华文隶书", "华文仿宋",   "华文琥珀",    "微软雅黑",
                         "SimHei",   "SimSun",   "NSimSun",    "FangSong",    "KaiTi",
                         "Microsoft YaHei", "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2"};
  for (const char* n : names) QFont::insertSubstitution(QString::fromUtf8(n), installed);
}

void set_control_name(QWidget* control, const QString& name) {
  if (!control) return;
  control->setObjectName(name);
  control->setAccessibleDescription(name);
}

// ---- lists ---------------------------------------------------------------------------------------

int find_item_starting_with(const QStringList& items, const QString& text) {
  for (int i = 0; i < items.size(); ++i)
    if (items[i].startsWith(text, Qt::CaseSensitive)) return i;
  return -1;
}

int find_item_equal_to(const QStringList& items, const QString& text) {
  for (int i = 0; i < items.size(); ++i)
    if (items[i] == text) return i;
  return -1;
}

namespace {
template <class F>
void call(const std::function<F>& handler) {
  if (!handler) return;
  std::function<F> h = handler;  // the handler may replace itself
  h();
}
}  // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  install_font_substitutions();
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) { call(on_selection_changed); });
}

void ComboBox::add_item(const QString& text) {
  QSignalBlocker block(this);
  int before = currentIndex();
  addItem(text);
  if (currentIndex() != before) setCurrentIndex(before);
}

void ComboBox::clear_items() {
  QSignalBlocker block(this);
  clear();
}

void ComboBox::select_index(int i) {
  QSignalBlocker block(this);
  setCurrentIndex(i >= 0 && i < count() ? i : -1);
}

int ComboBox::find_exact(const QString& text) const { return find_item_equal_to(items(), text); }

int ComboBox::select_text(const QString& text) {
  int i = find_exact(text);
  select_index(i);
  return i;
}

QStringList ComboBox::items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << itemText(i);
  return out;
}

namespace {
// Qt makes the first item current when a list without a current item takes the focus (the window
// opens, a message box closes). That is no choice of the operator's: the list stays without one
// and nothing is raised.
void focus_in_keeping_no_current(QListWidget* list, const std::function<void()>& focus_in) {
  if (list->currentRow() >= 0) {
    focus_in();
    return;
  }
  QSignalBlocker block(list);
  focus_in();
  if (list->currentRow() >= 0) list->setCurrentRow(-1);
}
}  // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::currentRowChanged, this, [this](int) { call(on_selection_changed); });
}

void ListBox::list_add_item(const QString& text) {
  QSignalBlocker block(this);
  addItem(text);
}

void ListBox::list_add_items(const QStringList& texts) {
  QSignalBlocker block(this);
  addItems(texts);
}

void ListBox::list_delete_item(int i) {
  if (i < 0 || i >= count()) return;
  QSignalBlocker block(this);
  QSignalBlocker block_selection(selectionModel());
  delete takeItem(i);
}

void ListBox::list_clear() {
  QSignalBlocker block(this);
  QSignalBlocker block_selection(selectionModel());
  clear();
}

QString ListBox::list_item_text(int i) const {
  const QListWidgetItem* it = item(i);
  return it ? it->text() : QString();
}

int ListBox::list_find_item(const QString& text) const {
  return find_item_starting_with(items(), text);
}

int ListBox::list_find_exact(const QString& text) const { return find_item_equal_to(items(), text); }

void ListBox::select_index(int i) {
  QSignalBlocker block(this);
  if (i >= 0 && i < count()) {
    setCurrentRow(i);
  } else {
    setCurrentRow(-1);
    clearSelection();
  }
}

void ListBox::focusInEvent(QFocusEvent* event) {
  focus_in_keeping_no_current(this, [&] { QListWidget::focusInEvent(event); });
}

QStringList ListBox::items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << item(i)->text();
  return out;
}

WorkList::WorkList(QObject* parent, const QString& name) : QObject(parent) { setObjectName(name); }

void WorkList::list_delete_item(int i) {
  if (i >= 0 && i < items_.size()) items_.removeAt(i);
}

CheckList::CheckList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (on_item_toggled) {
      auto h = on_item_toggled;
      h(row(it));
    }
  });
}

int CheckList::add_item(const QString& text, bool checked) {
  QSignalBlocker block(this);
  auto* it = new QListWidgetItem(text, this);
  it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return count() - 1;
}

QString CheckList::item_text(int i) const {
  const QListWidgetItem* it = item(i);
  return it ? it->text() : QString();
}

bool CheckList::is_item_checked(int i) const {
  const QListWidgetItem* it = item(i);
  return it && it->checkState() == Qt::Checked;
}

void CheckList::set_item_checked(int i, bool on) {
  QListWidgetItem* it = item(i);
  if (!it) return;
  QSignalBlocker block(this);
  it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  viewport()->update();
}

void CheckList::set_current_item(int i) {
  QSignalBlocker block(this);
  if (i >= 0 && i < count()) {
    setCurrentRow(i);
  } else {
    setCurrentRow(-1);
    clearSelection();
  }
}

void CheckList::focusInEvent(QFocusEvent* event) {
  focus_in_keeping_no_current(this, [&] { QListWidget::focusInEvent(event); });
}

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemsExpandable(false);
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* it, int) {
    QSignalBlocker block(this);
    setCurrentItem(it);
    block.unblock();
    commit_open_editors(window());
    call(on_activated);
  });
}

void ReportList::set_columns(const QStringList& titles) {
  setColumnCount(int(titles.size()));
  setHeaderLabels(titles);
}

int ReportList::add_row(const QStringList& texts, const QIcon& icon) {
  QSignalBlocker block(this);
  auto* it = new QTreeWidgetItem(texts);
  if (!icon.isNull()) it->setIcon(0, icon);
  addTopLevelItem(it);
  return topLevelItemCount() - 1;
}

QString ReportList::cell_text(int r, int c) const {
  const QTreeWidgetItem* it = topLevelItem(r);
  return it ? it->text(c) : QString();
}

void ReportList::set_cell_text(int r, int c, const QString& text) {
  if (QTreeWidgetItem* it = topLevelItem(r)) it->setText(c, text);
}

void ReportList::delete_row(int r) {
  QSignalBlocker block(this);
  delete takeTopLevelItem(r);
}

void ReportList::clear_rows() {
  QSignalBlocker block(this);
  clear();
}

int ReportList::find_row(const QString& text, int start) const {
  for (int r = std::max(start, 0); r < topLevelItemCount(); ++r)
    if (topLevelItem(r)->text(0) == text) return r;
  return -1;
}

int ReportList::selected_row() const {
  QTreeWidgetItem* it = currentItem();
  return (it && it->isSelected()) ? indexOfTopLevelItem(it) : -1;
}

void ReportList::select_row(int r) {
  QSignalBlocker block(this);
  QTreeWidgetItem* it = topLevelItem(r);
  if (it) {
    setCurrentItem(it);
    it->setSelected(true);
  } else {
    setCurrentItem(nullptr);
    clearSelection();
  }
}

void ReportList::user_activate(int r) {
  if (QTreeWidgetItem* it = topLevelItem(r)) emit itemActivated(it, 0);
}

// ---- commands --------------------------------------------------------------------------------------

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  install_font_substitutions();
  connect(this, &QPushButton::clicked, this, [this] {
    commit_open_editors(window());
    call(on_clicked);
  });
}

ImageToolbar::ImageToolbar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

int ImageToolbar::add_button(const QString& caption, const QString& tooltip, const QIcon& icon) {
  QAction* a = addAction(icon, caption);
  if (!tooltip.isEmpty()) a->setToolTip(tooltip);
  int index = int(entries_.size());
  entries_.push_back(Entry{a, false, 0});
  connect(a, &QAction::triggered, this, [this, index] { click(index); });
  return index;
}

int ImageToolbar::add_separator_entry() {
  entries_.push_back(Entry{addSeparator(), true, 0});
  return int(entries_.size()) - 1;
}

void ImageToolbar::set_button_state(int i, int bits) {
  if (i < 0 || i >= entry_count()) return;
  entries_[i].state |= bits;
  entries_[i].action->setEnabled(!(entries_[i].state & 4));
}

void ImageToolbar::clear_button_state(int i, int bits) {
  if (i < 0 || i >= entry_count()) return;
  entries_[i].state &= ~bits;
  entries_[i].action->setEnabled(!(entries_[i].state & 4));
}

int ImageToolbar::button_state(int i) const {
  return (i >= 0 && i < entry_count()) ? entries_[i].state : 0;
}

bool ImageToolbar::is_button_enabled(int i) const {
  return i >= 0 && i < entry_count() && !entries_[i].separator && !(entries_[i].state & 4);
}

QAction* ImageToolbar::entry(int i) const {
  return (i >= 0 && i < entry_count()) ? entries_[i].action : nullptr;
}

void ImageToolbar::click(int i) {
  if (!is_button_enabled(i)) return;
  // Tool buttons take no focus, so an open cell editor would not commit by itself.
  commit_open_editors(window());
  if (on_clicked) {
    auto h = on_clicked;
    h(i);
  }
}

void connect_command(QAction* action, QWidget* window, std::function<void()> handler) {
  QPointer<QWidget> w(window);
  QObject::connect(action, &QAction::triggered, action, [w, handler = std::move(handler)] {
    if (w) commit_open_editors(w);
    if (handler) handler();
  });
}

void popup_menu(QMenu* menu) {
  if (menu) menu->exec(QCursor::pos());
}

// ---- tabs ------------------------------------------------------------------------------------------

TabControl::TabControl(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, [this](int) { call(on_page_changed); });
}

int TabControl::add_page(QWidget* page, const QString& caption, const QString& tip) {
  QSignalBlocker block(this);
  int i = addTab(page, caption);
  if (!tip.isEmpty()) setTabToolTip(i, tip);
  return i;
}

void TabControl::set_current_page(int i) {
  QSignalBlocker block(this);
  setCurrentIndex(i);
}

void TabControl::disable_tab(int i) { set_tab_enabled_silently(i, false); }

void TabControl::enable_tab(int i) { set_tab_enabled_silently(i, true); }

void TabControl::set_tab_enabled_silently(int i, bool on) {
  // Qt moves the current tab away from a tab it disables and reports that as a change; the page
  // stays where it was and nothing is reported.
  int current = currentIndex();
  QSignalBlocker block(this);
  QSignalBlocker block_bar(tabBar());
  setTabEnabled(i, on);
  if (tabBar()->currentIndex() != current) tabBar()->setCurrentIndex(current);
}

void TabControl::user_pick(int i) {
  if (i < 0 || i >= count() || !isTabEnabled(i)) return;
  setCurrentIndex(i);
}

// ---- progress, busy label, repaint ---------------------------------------------------------------

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(0, 100);
  setValue(0);
}

void ProgressBar::set_maximum(int maximum) {
  maximum_ = std::max(0, maximum);
  position_ = std::clamp(position_, 0, maximum_);
  // QProgressBar repaints at once whenever its range or value moves the bar by a pixel; here the
  // next refresh_display or the event loop shows it.
  setUpdatesEnabled(false);
  // A range of 0..0 would show Qt's busy animation; an empty bar is what is meant.
  setRange(0, std::max(maximum_, 1));
  setValue(position_);
  setUpdatesEnabled(true);
}

void ProgressBar::set_position(int position) {
  position_ = std::clamp(position, 0, maximum_);
  if (value() == position_) return;
  setUpdatesEnabled(false);
  setValue(position_);
  setUpdatesEnabled(true);
}

BusyLabel::BusyLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setAlignment(Qt::AlignCenter);
  hide();
}

void BusyLabel::show_busy() {
  show();
  raise();
  repaint();
}

void BusyLabel::show_busy(const QString& caption) {
  setText(caption);
  show_busy();
}

void BusyLabel::hide_busy() {
  hide();
  if (QWidget* p = parentWidget()) p->repaint(geometry());
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

void refresh_display(QWidget* w) {
  if (!w) return;
  if (auto* held = dynamic_cast<HeldEdits*>(w)) {
    held->refresh();
    return;
  }
  const auto children = w->findChildren<QWidget*>();
  for (QWidget* c : children)
    if (auto* held = dynamic_cast<HeldEdits*>(c)) held->show_pending_changes();
  w->repaint();
}

// ---- edit boxes, check boxes, radio buttons ----------------------------------------------------------

int key_code(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Space: return 32;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: break;
  }
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9))
    return qt_key;  // the same codes as the upper-case letters and the digits
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) return 112 + (qt_key - Qt::Key_F1);
  return qt_key;
}

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) { install_font_substitutions(); }

void LineEdit::set_masked(bool on) { setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }

void LineEdit::set_text_silently(const QString& text) {
  QSignalBlocker block(this);
  setText(text);
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
  QPointer<LineEdit> self(this);
  if (on_key_down) {
    auto h = on_key_down;
    h(key_code(event->key()));
  }
  if (self) QLineEdit::keyPressEvent(event);
}

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
  install_font_substitutions();
}

void MultiLineEdit::set_text(const QString& text) {
  // The document keeps paragraphs, not line ends: remember which line end the text used.
  if (text.contains(QLatin1String("\r\n"))) line_end_ = QStringLiteral("\r\n");
  else if (text.contains(QLatin1Char('\n'))) line_end_ = QStringLiteral("\n");
  else if (text.contains(QLatin1Char('\r'))) line_end_ = QStringLiteral("\r");
  else line_end_ = QStringLiteral("\r\n");
  QString plain = text;
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QSignalBlocker block(this);
  setPlainText(plain);
}

QString MultiLineEdit::text() const {
  // Block by block: toPlainText() would also turn no-break spaces into blanks.
  QString out;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    if (b != document()->begin()) out += line_end_;
    QString line = b.text();
    line.replace(QChar::LineSeparator, line_end_);
    out += line;
  }
  return out;
}

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  connect(this, &QCheckBox::clicked, this, [this] { call(on_clicked); });
}

void CheckBox::set_checked(bool on) {
  QSignalBlocker block(this);
  setChecked(on);
}

RadioButton::RadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
  connect(this, &QRadioButton::clicked, this, [this] { call(on_clicked); });
}

void RadioButton::set_checked(bool on) {
  QSignalBlocker block(this);
  setChecked(on);
}

// ---- windows -------------------------------------------------------------------------------------------

namespace {

QSet<const QWidget*>& live_windows() {
  static QSet<const QWidget*> set;
  return set;
}

QHash<const QWidget*, QEventLoop*>& modal_loops() {
  static QHash<const QWidget*, QEventLoop*> loops;
  return loops;
}

void register_window(QWidget* w) {
  if (live_windows().contains(w)) return;
  live_windows().insert(w);
  QObject::connect(w, &QObject::destroyed, [w] {
    live_windows().remove(w);
    if (QEventLoop* loop = modal_loops().value(w)) loop->quit();
  });
}

// For plain widgets shown through show_window: a close request destroys them.
class CloseToDestroy : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
      destroy_window(static_cast<QWidget*>(watched));
      return true;
    }
    return false;
  }
};

// Calls `then` once, when `window` has been exposed for the first time; then goes.
class WhenExposed : public QObject {
 public:
  WhenExposed(QWindow* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && then_) {
      watched->removeEventFilter(this);
      std::exchange(then_, nullptr)();
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> then_;
};

}  // namespace

Window::Window(QWidget* parent) : QMainWindow(parent) {
  install_font_substitutions();
  setAttribute(Qt::WA_DeleteOnClose, false);
  client_ = new QWidget(this);
  setCentralWidget(client_);
  register_window(this);
}

Window::~Window() { live_windows().remove(this); }

bool close_waits_for_message_box(QWidget* window) {
  if (!window || !message_box_open()) return false;
  // Modal boxes do not block assistive technology: a close can reach the window whose handler is
  // still waiting for its box. It is asked again once the box has been answered.
  QPointer<QWidget> w(window);
  after_message_boxes(window, [w] {
    if (w) w->close();
  });
  return true;
}

void Window::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (!window_exists(this)) {
    event->accept();
    return;
  }
  if (close_waits_for_message_box(this)) return;
  if (on_close_requested) {
    auto h = on_close_requested;
    h();
  } else {
    destroy_window(this);
  }
}

void Window::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (created_ && on_moved) call(on_moved);
}

void Window::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (created_ && on_resized) call(on_resized);
}

void Window::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_once_) return;
  shown_once_ = true;
  QPointer<Window> self(this);
  const auto first_shown = [self] {
    QTimer::singleShot(0, self, [self] {
      if (self && window_exists(self)) call(self->on_first_shown);
    });
  };
  // The show event comes before the window is on screen. A handler that works without returning
  // to the event loop would repaint a window that is not there yet, and on a real display nothing
  // of it would be seen: wait for its first exposure (which paints it) and start after that.
  QWindow* handle = windowHandle();
  if (!handle || handle->isExposed())
    first_shown();
  else
    new WhenExposed(handle, first_shown);
}

bool show_window(QWidget* w, bool modal, QWidget* parent) {
  install_font_substitutions();
  if (!w) return false;
  auto* win = qobject_cast<Window*>(w);
  if (!win) {
    if (!live_windows().contains(w)) {
      register_window(w);
      w->installEventFilter(new CloseToDestroy(w));
    }
  } else if (!window_exists(w)) {
    return false;  // destroyed already
  }
  if (parent && w->parentWidget() != parent) w->setParent(parent, w->windowFlags() | Qt::Window);
  QPointer<QWidget> guard(w);
  if (win && !win->created_) {
    win->created_ = true;
    call(win->on_created);
    if (!guard || !window_exists(w)) return false;
  }
  if (modal) w->setWindowModality(Qt::ApplicationModal);
  w->show();
  if (!modal) return true;
  if (!window_exists(w)) return true;
  QEventLoop loop;
  modal_loops().insert(w, &loop);
  loop.exec();
  modal_loops().remove(w);
  return true;
}

void destroy_window(QWidget* w) {
  if (!w || !live_windows().contains(w)) return;
  if (message_box_open()) {
    // The running box belongs to a window (and its handler runs on one): nothing goes under it.
    QPointer<QWidget> later(w);
    after_message_boxes(w, [later] { destroy_window(later); });
    return;
  }
  live_windows().remove(w);
  if (auto* win = qobject_cast<Window*>(w); win && win->tray_) win->tray_->hide();
  w->hide();
  if (QEventLoop* loop = modal_loops().value(w)) loop->quit();
  w->deleteLater();
}

bool window_exists(const QWidget* w) { return w && live_windows().contains(w); }

bool is_always_on_top(const QWidget* w) {
  return w && (w->window()->windowFlags() & Qt::WindowStaysOnTopHint);
}

void set_always_on_top(QWidget* w, bool on) {
  if (!w) return;
  QWidget* top = w->window();
  if (is_always_on_top(top) == on) return;
  Qt::WindowFlags flags = top->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* handle = top->windowHandle(); handle && top->isVisible()) {
    // QWidget::setWindowFlags would hide the window (and end loops that wait for it to close);
    // changing the native window's flags keeps it on screen.
    top->overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    top->setWindowFlags(flags);
  }
}

void bring_to_front(QWidget* w) {
  if (!w) return;
  QWidget* top = w->window();
  if (top->isMinimized()) top->showNormal();
  top->raise();
  top->activateWindow();
}

int show_message_over_topmost(QWidget* window, const QString& text, int flags,
                              const QString& title) {
  QPointer<QWidget> w(window);
  set_always_on_top(w, false);
  int answer = show_message(text, flags, title);
  if (w) set_always_on_top(w, true);
  return answer;
}

bool tray_available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void set_tray_icon(Window* w, const QIcon& icon, const QString& tip) {
  if (!w) return;
  if (icon.isNull()) {
    if (w->tray_) {
      w->tray_->hide();
      w->tray_->deleteLater();
      w->tray_ = nullptr;
    }
    return;
  }
  if (!w->tray_) {
    w->tray_ = new QSystemTrayIcon(w);
    QObject::connect(w->tray_, &QSystemTrayIcon::activated, w,
                     [w](QSystemTrayIcon::ActivationReason reason) {
                       int kind = reason == QSystemTrayIcon::Trigger       ? 1
                                  : reason == QSystemTrayIcon::DoubleClick ? 2
                                  : reason == QSystemTrayIcon::Context     ? 3
                                  : reason == QSystemTrayIcon::MiddleClick ? 4
                                                                           : 0;
                       if (kind && w->on_tray) {
                         auto h = w->on_tray;
                         h(kind);
                       }
                     });
  }
  w->tray_->setIcon(icon);
  w->tray_->setToolTip(tip);
  w->tray_->show();
}

}  // namespace platform
