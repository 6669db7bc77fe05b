// Check boxes and radio buttons.
#include "platform/ui/controls.h"

#include <QSignalBlocker>

#include "platform/ui/control_events.h"

namespace platform {

using detail::call;

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  // Only clicked is connected, which comes from the operator's input, so a change the program
  // makes raises no on_clicked.
  connect(this, &QCheckBox::clicked, this, [this] { call(on_clicked); });
}

void CheckBox::set_checked(bool on) {
  // The blocker silences this box's signals for this one change only, until it goes out of scope.
  QSignalBlocker block(this);
  setChecked(on);
}

RadioButton::RadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
  connect(this, &QRadioButton::clicked, this, [this] { call(on_clicked); });
}

// Same silencing as CheckBox::set_checked.
void RadioButton::set_checked(bool on) {
  QSignalBlocker block(this);
  setChecked(on);
}

}  // namespace platform
