// The tab control.
#include "platform/ui/controls.h"

#include <QSignalBlocker>
#include <QTabBar>

#include "platform/ui/control_events.h"

namespace platform {

using detail::call;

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

}  // namespace platform
