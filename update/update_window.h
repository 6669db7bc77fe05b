#pragma once
#include <QLabel>
#include <QString>

#include "platform/controls.h"

namespace update {

// The update program's only window. When it is first shown it runs the whole update without
// asking anything and ends the program; it only reports progress through its status line and bar.
class update_window : public platform::Window {
  Q_OBJECT
 public:
  explicit update_window(QWidget* parent = nullptr);

  // The run, from the network test to the end of the program (never returns).
  [[noreturn]] void run_update();

  QLabel* 标签1;                     // background
  QLabel* 标签2;                     // picture
  QLabel* 标签3;                     // status line
  platform::ListBox* 列表框1;        // the files to fetch (hidden)
  platform::ProgressBar* 多功能条1;  // downloads, then replacing (hidden until the downloads)

 private:
  void set_status(const QString& caption);
  void set_bar_position(int position);
  [[noreturn]] void end_after_pause();
};

}  // namespace update
