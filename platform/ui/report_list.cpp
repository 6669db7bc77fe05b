// The report list: rows of columns.
#include "platform/ui/controls.h"

#include <QSignalBlocker>
#include <algorithm>

#include "platform/ui/control_events.h"
#include "platform/ui/held_edits.h"

namespace platform {

using detail::call;

// A flat, single-selection list: top-level items only, none of which can expand.
ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemsExpandable(false);
  // Makes the activated row current with signals blocked so no selection change is reported, then
  // commits the window's open editors before on_activated runs.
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

// The new row is always appended, so its index is the count less one; with 2 rows it returns 2.
int ReportList::add_row(const QStringList& texts, const QIcon& icon) {
  QSignalBlocker block(this);
  auto* it = new QTreeWidgetItem(texts);
  if (!icon.isNull()) it->setIcon(0, icon);
  addTopLevelItem(it);
  return topLevelItemCount() - 1;
}

// An out-of-range row has no item and gives an empty string.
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

// Matches column 0 only, from start on, with a negative start read as 0; for rows "a", "b", "a",
// find_row("a", 1) gives 2.
int ReportList::find_row(const QString& text, int start) const {
  for (int r = std::max(start, 0); r < topLevelItemCount(); ++r)
    if (topLevelItem(r)->text(0) == text) return r;
  return -1;
}

// A current row that is not selected counts as no selection.
int ReportList::selected_row() const {
  QTreeWidgetItem* it = currentItem();
  return (it && it->isSelected()) ? indexOfTopLevelItem(it) : -1;
}

// An out-of-range row clears both the current row and the selection, without signals.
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

// Emits the same signal as a real activation, so it goes through the handler set up in the
// constructor.
void ReportList::user_activate(int r) {
  if (QTreeWidgetItem* it = topLevelItem(r)) emit itemActivated(it, 0);
}

}  // namespace platform
