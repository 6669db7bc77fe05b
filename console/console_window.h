#pragma once
#include "platform/ui/controls.h"

class QLabel;

namespace console {

struct Hublo;

// The office console: seven entries that start the other programs or open the settings and
// personnel windows, a help button, a button that closes the system, and a tray icon.
class console_window : public platform::Window {
  Q_OBJECT
 public:
  explicit console_window(Hublo& program, QWidget* parent = nullptr);

  void on_console_entry();
  void run_usage_guide();
  void close_system();
  void on_console_tray_event(int kind);

  platform::ReportList* entry_list_;
  platform::Button* help_button_;
  platform::Button* close_system_button_;
  QLabel* bottom_strip_;  // the coloured strip under the buttons
  QLabel* title_label_;

 private:
  void on_console_created();
  Hublo& program_;
};

}  // namespace console
