#pragma once
#include <QElapsedTimer>
#include <string>

#include "common/database.h"
#include "legacy_import/import_run.h"
#include "platform/ui/controls.h"
#include "platform/ui/folder_boxes.h"

class QGroupBox;
class QLabel;

namespace legacy_import {

// "旧版位置": where the previous version was installed. 确定 takes the folder of the directory box;
// the close box ends the program.
class old_folder_window : public platform::Window {
  Q_OBJECT
 public:
  explicit old_folder_window(QWidget* parent = nullptr);

  void follow_drive();
  void confirm_old_folder();
  void quit_on_folder_close();

  // The chosen folder with a trailing "/"; empty until 确定.
  const std::string& chosen_folder() const { return chosen_; }

  QGroupBox* folder_frame_;                // 分组框1
  platform::DriveBox* drive_box_;          // 驱动器框1
  platform::DirectoryBox* directory_box_;  // 目录框1
  platform::Button* confirm_button_;       // 按钮1 确  定

 private:
  std::string chosen_;
};

// The importer's working window: 开始 runs the whole import from the chosen old folder.
class import_window : public platform::Window, private ImportDisplay {
  Q_OBJECT
 public:
  explicit import_window(QWidget* parent = nullptr);

  void show_old_folder_window();
  void run_import();

  const std::string& old_folder() const { return old_folder_; }

  QLabel* background_;                   // 标签1
  QGroupBox* task_frame_;                // 分组框2
  platform::ListBox* file_list_;         // 列表框1
  platform::BusyLabel* status_label_;    // 标签2
  platform::ProgressBar* progress_bar_;  // 进度条1
  platform::Button* start_button_;       // 按钮1 开  始

 private:
  // ImportDisplay
  void show_status(bool visible) override;
  void set_caption(const std::string& caption, bool per_row) override;
  void show_bar(bool visible) override;
  void set_bar_maximum(std::int64_t maximum) override;
  void set_bar_position(std::int64_t position) override;
  void list_files(const std::vector<std::string>& paths) override;
  void select_file(int index) override;
  void sync_bar();  // the bar takes the run's latest position
  void paint_rows_when_due();

  std::string old_folder_;
  common::DatabasePair database_{common::Program::migrel};
  // Repaints while rows go by: the bar (when its filled width changed) and a per-row caption, at most
  // every few tens of milliseconds; everything else at once.
  std::string row_caption_;  // a row's caption not shown yet
  std::int64_t bar_position_ = 0;
  int bar_shift_ = 0;  // positions are divided by 2^shift to fit the bar's range
  int bar_pixels_ = -1;
  QElapsedTimer rows_painted_;
};

}  // namespace legacy_import
