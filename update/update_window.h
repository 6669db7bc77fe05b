#pragma once
#include <QLabel>
#include <QString>

#include <memory>

#include "platform/ui/controls.h"
#include "platform/core/run_lock.h"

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
  void clear_up_earlier_runs();
  [[noreturn]] void end_at_once();
  [[noreturn]] void end_after_pause();

  // Held from the start of the run to its end: tells this run whether another runs on the folder.
  std::unique_ptr<platform::RunLock> run_lock_;
};

}  // namespace update
