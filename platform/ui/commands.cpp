// Commands: buttons, the picture toolbar, menu commands and pop-up menus.
#include "platform/ui/controls.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <utility>

#include "platform/ui/control_events.h"
#include "platform/ui/held_edits.h"

namespace platform {

using detail::call;

// ---- commands --------------------------------------------------------------------------------------

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  install_font_substitutions();
  connect(this, &QPushButton::clicked, this, [this] {
    // Committing first lets a grid's pending edit reach its edit-ended handler before the click's
    // handler reads the data.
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
  // Taken before the push, so the index equals the entry's position; separators take indices too,
  // so button indices skip them, e.g. button, separator, button gives 0 and 2.
  int index = int(entries_.size());
  entries_.push_back(Entry{a, false, 0});
  // The trigger goes through click(), which checks the state bits again; the lambda captures the
  // index, not the action.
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
  // Bit 4 alone decides enabled; other bits are only stored, e.g. state 20 disables, and clearing
  // 4 leaves 16 and enables it again.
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
    // A copy is called so the handler may replace on_clicked while it runs.
    auto h = on_clicked;
    h(i);
  }
}

void connect_command(QAction* action, QWidget* window, std::function<void()> handler) {
  // The QPointer becomes null once the window is deleted, so a later trigger skips the commit but
  // still runs the handler.
  QPointer<QWidget> w(window);
  QObject::connect(action, &QAction::triggered, action, [w, handler = std::move(handler)] {
    if (w) commit_open_editors(w);
    if (handler) handler();
  });
}

void popup_menu(QMenu* menu) {
  // exec blocks in its own event loop until the menu closes; a null menu does nothing.
  if (menu) menu->exec(QCursor::pos());
}

}  // namespace platform
