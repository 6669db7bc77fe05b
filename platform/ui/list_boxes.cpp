// List boxes: the plain list, the hidden work list and the list of check boxes.
#include "platform/ui/controls.h"

#include <QSignalBlocker>

#include "platform/ui/control_events.h"

namespace platform {

using detail::call;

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

// Makes row `i` current without raising anything; a row outside the list leaves none current.
void set_current_row_silently(QListWidget* list, int i) {
  QSignalBlocker block(list);
  if (i >= 0 && i < list->count()) {
    list->setCurrentRow(i);
  } else {
    list->setCurrentRow(-1);
    list->clearSelection();
  }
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

void ListBox::select_index(int i) { set_current_row_silently(this, i); }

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

void CheckList::set_current_item(int i) { set_current_row_silently(this, i); }

void CheckList::focusInEvent(QFocusEvent* event) {
  focus_in_keeping_no_current(this, [&] { QListWidget::focusInEvent(event); });
}

}  // namespace platform
