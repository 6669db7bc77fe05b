#pragma once
#include <QLabel>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "update/update_run.h"

namespace update {

// The update program's only window. When it is first shown it runs the whole update without
// asking anything and ends the program; it only reports progress through its status line and bar,
// as the run's display.
class update_window : public platform::Window, private UpdateDisplay {
  Q_OBJECT
 public:
  explicit update_window(QWidget* parent = nullptr);

  // The run (update::run_update) shown in this window, from the network test to the end of the
  // program (never returns).
  [[noreturn]] void run_update();

  // Object names as the office's tools know them: 标签1, 标签2, 标签3, 列表框1, 多功能条1.
  QLabel* background_;
  QLabel* picture_;
  QLabel* status_line_;
  platform::ListBox* file_list_;         // the files to fetch (hidden)
  platform::ProgressBar* progress_bar_;  // downloads, then replacing (hidden until the downloads)

 private:
  // UpdateDisplay
  void set_status(const std::string& caption) override;
  void refresh_status() override;
  void list_files(const std::vector<std::string>& names) override;
  void show_bar(int maximum) override;
  void set_bar_position(int position) override;
  void hide_bar() override;
};

}  // namespace update
