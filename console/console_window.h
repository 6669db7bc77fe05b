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

  platform::ReportList* 超级列表框1;
  platform::Button* 图形按钮2;  // help
  platform::Button* 图形按钮1;  // close the system
  QLabel* 标签1;
  QLabel* 标签2;

 private:
  void on_console_created();
  Hublo& program_;
};

}  // namespace console
