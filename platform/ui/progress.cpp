// Progress: the progress bar, the busy label and cursor, and the repaint of a window now.
#include "platform/ui/controls.h"

#include <QApplication>
#include <algorithm>

#include "platform/ui/held_edits.h"

namespace platform {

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

}  // namespace platform
