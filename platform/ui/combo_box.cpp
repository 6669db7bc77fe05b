// The drop-down list box and the searches of list texts.
#include "platform/ui/controls.h"

#include <QSignalBlocker>

#include "platform/ui/control_events.h"

namespace platform {

using detail::call;

// ---- lists ---------------------------------------------------------------------------------------

int find_item_starting_with(const QStringList& items, const QString& text) {
  // A linear scan giving the lowest matching index; an empty text matches index 0, since every
  // string starts with an empty one.
  for (int i = 0; i < items.size(); ++i)
    if (items[i].startsWith(text, Qt::CaseSensitive)) return i;
  return -1;
}

int find_item_equal_to(const QStringList& items, const QString& text) {
  for (int i = 0; i < items.size(); ++i)
    if (items[i] == text) return i;
  return -1;
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  install_font_substitutions();
  // currentIndexChanged fires on any change, so each method below that changes the list or
  // selection blocks signals to keep program changes silent.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) { call(on_selection_changed); });
}

void ComboBox::add_item(const QString& text) { add_items({text}); }

void ComboBox::add_items(const QStringList& texts) {
  QSignalBlocker block(this);
  int before = currentIndex();
  addItems(texts);
  // Adding to an empty combo makes Qt select item 0; restoring before keeps it unselected, e.g.
  // adding three items to an empty box leaves selected_index() at -1.
  if (currentIndex() != before) setCurrentIndex(before);
}

void ComboBox::clear_items() {
  QSignalBlocker block(this);
  clear();
}

void ComboBox::select_index(int i) {
  QSignalBlocker block(this);
  // An index out of range, e.g. 5 in a three-item box, clears the selection.
  setCurrentIndex(i >= 0 && i < count() ? i : -1);
}

int ComboBox::find_exact(const QString& text) const { return find_item_equal_to(items(), text); }

int ComboBox::select_text(const QString& text) {
  // An unknown text gives -1, which both clears the selection and is returned.
  int i = find_exact(text);
  select_index(i);
  return i;
}

QStringList ComboBox::items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << itemText(i);
  return out;
}

}  // namespace platform
