#include "common/texts.h"
#include "legacy_import/import_window.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QRegion>
#include <climits>

#include "platform/ui/messages.h"
#include "platform/core/program.h"

namespace legacy_import {
namespace {

constexpr const char* kTitle = common::texts::notice_title;
// The bar and a caption that changes per row are painted at most this often: often enough to look
// smooth, rarely enough that painting costs the run little.
constexpr qint64 kPaintMs = 40;

bool painted_lately(const QElapsedTimer& painted) { return painted.isValid() && painted.elapsed() < kPaintMs; }

template <class Control, class... Args>
Control* place(const QString& name, QWidget* parent, QRect at, Args&&... args) {
  auto* control = new Control(std::forward<Args>(args)..., parent);
  platform::set_control_name(control, name);
  control->setGeometry(at);
  return control;
}

}  // namespace

// ---- old_folder_window ------------------------------------------------------------------------------

old_folder_window::old_folder_window(QWidget* parent) : platform::Window(parent) {
  setObjectName("old_folder_window");
  setWindowTitle("旧版位置");
  setGeometry(50, 50, 380, 265);
  QWidget* c = client();
  folder_frame_ = place<QGroupBox>("分组框1", c, {18, 16, 334, 160}, QStringLiteral("旧版安装位置"));
  drive_box_ = place<platform::DriveBox>("驱动器框1", folder_frame_, {20, 28, 128, 20});
  drive_box_->setAccessibleName("驱动器");
  // Taller than the drawn box of old, down to the frame's lower edge: the tree sits under a path
  // line that takes the first 24 pixels.
  directory_box_ = place<platform::DirectoryBox>("目录框1", folder_frame_, {21, 48, 289, 104});
  directory_box_->setAccessibleName("文件夹");
  drive_box_->select_drive_of(directory_box_->path());
  confirm_button_ = place<platform::Button>("按钮1", c, {147, 188, 80, 32}, QStringLiteral("确  定"));

  drive_box_->on_drive_changed = [this] { follow_drive(); };
  directory_box_->on_path_changed = [this] { drive_box_->select_drive_of(directory_box_->path()); };
  confirm_button_->on_clicked = [this] { confirm_old_folder(); };
  on_close_requested = [this] { quit_on_folder_close(); };
}

// A drive whose folder is not there leaves the folder box on the folder it shows.
void old_folder_window::follow_drive() { (void)directory_box_->set_path(drive_box_->selected_path()); }

void old_folder_window::confirm_old_folder() {
  // A folder typed but not entered is the one meant; one that is not there keeps the window open.
  if (!directory_box_->commit_typed_path()) return;
  chosen_ = directory_box_->path().toStdString();
  if (chosen_.empty() || chosen_.back() != '/') chosen_ += '/';
  platform::destroy_window(this);
}

void old_folder_window::quit_on_folder_close() {
  platform::destroy_window(this);
  platform::end_program(0);
}

// ---- import_window ------------------------------------------------------------------------------------

import_window::import_window(QWidget* parent) : platform::Window(parent) {
  setObjectName("import_window");
  setWindowTitle("导入旧版记录");
  setGeometry(50, 50, 427, 325);
  QWidget* c = client();
  background_ = place<QLabel>("标签1", c, {0, 0, 424, 296});
  background_->setAccessibleName("背景");
  task_frame_ = place<QGroupBox>("分组框2", c, {22, 24, 376, 208}, QStringLiteral(" 任务 "));
  file_list_ = place<platform::ListBox>("列表框1", task_frame_, {23, 30, 329, 152});
  file_list_->setAccessibleName("数据文件");
  // A long old folder gives long paths: the middle of a path gives way, so its file name shows.
  file_list_->setTextElideMode(Qt::ElideMiddle);
  file_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  file_list_->setUniformItemSizes(true);
  // The status line and the bar lie over the file list while a run goes on.
  status_label_ = place<platform::BusyLabel>("标签2", task_frame_, {92, 64, 192, 32}, QString());
  status_label_->setAccessibleName("状态");
  status_label_->setAutoFillBackground(true);
  status_label_->setFrameShape(QFrame::StyledPanel);
  progress_bar_ = place<platform::ProgressBar>("进度条1", task_frame_, {60, 112, 256, 24});
  progress_bar_->setAccessibleName("进度");
  progress_bar_->hide();
  start_button_ = place<platform::Button>("按钮1", c, {173, 246, 74, 32}, QStringLiteral("开  始"));

  start_button_->on_clicked = [this] { run_import(); };
  on_created = [this] { show_old_folder_window(); };
}

void import_window::show_old_folder_window() {
  auto* folder_window = new old_folder_window;
  QPointer<old_folder_window> guard(folder_window);
  platform::show_window(folder_window, true, this);
  if (guard) old_folder_ = guard->chosen_folder();
  // Closed by its close box: the program ends there; where that returns (tests), nothing is shown.
  if (old_folder_.empty()) platform::destroy_window(this);
}

void import_window::run_import() {
  const ImportResult result = legacy_import::run_import(database_, old_folder_, *this);
  switch (result.outcome) {
    case ImportResult::Outcome::not_connected:
      platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, kTitle);
      break;
    case ImportResult::Outcome::write_failed:
      platform::show_message(QString::fromStdString("数据保存失败！\r\n" + result.failed_caption),
                             platform::MB_ERROR, kTitle);
      break;
    case ImportResult::Outcome::done:
      platform::show_message(QString::fromStdString(completion_text(result)),
                             platform::MB_INFORMATION, kTitle);
      break;
  }
}

// ---- the status display ---------------------------------------------------------------------------------

void import_window::show_status(bool visible) {
  if (visible)
    status_label_->show_busy();
  else
    status_label_->hide_busy();
}

void import_window::set_caption(const std::string& caption, bool per_row) {
  if (per_row) {
    row_caption_ = caption;
    paint_rows_when_due();
    return;
  }
  row_caption_.clear();
  status_label_->setText(QString::fromStdString(caption));
  platform::refresh_display(status_label_);
}

void import_window::show_bar(bool visible) {
  if (visible) sync_bar();
  progress_bar_->setVisible(visible);
  if (visible) progress_bar_->raise();
  platform::refresh_display(task_frame_);
}

void import_window::set_bar_maximum(std::int64_t maximum) {
  bar_shift_ = 0;
  while ((maximum >> bar_shift_) > INT_MAX) ++bar_shift_;
  progress_bar_->set_maximum(int(maximum >> bar_shift_));
  sync_bar();
  bar_pixels_ = -1;
}

void import_window::set_bar_position(std::int64_t position) {
  bar_position_ = position;
  paint_rows_when_due();
}

// The rows between two paints never reach the screen: their captions and positions are only kept
// here, and the last of them shown when a paint is due, the status line and the bar in one go.
void import_window::paint_rows_when_due() {
  if (painted_lately(rows_painted_)) return;
  rows_painted_.start();
  QRegion changed;
  if (!row_caption_.empty()) {
    status_label_->setText(QString::fromStdString(row_caption_));
    row_caption_.clear();
    changed += status_label_->geometry();
  }
  sync_bar();
  const int maximum = progress_bar_->maximum_value();
  const int pixels = maximum > 0 ? int(std::int64_t(progress_bar_->position()) * progress_bar_->width() / maximum) : 0;
  if (pixels != bar_pixels_) {
    bar_pixels_ = pixels;
    changed += progress_bar_->geometry();
  }
  if (!changed.isEmpty()) task_frame_->repaint(changed);
}

void import_window::sync_bar() {
  progress_bar_->set_position(int(std::min<std::int64_t>(bar_position_ >> bar_shift_, INT_MAX)));
}

void import_window::list_files(const std::vector<std::string>& paths) {
  file_list_->list_clear();
  for (const std::string& p : paths) file_list_->list_add_item(QString::fromStdString(p));
  platform::refresh_display(file_list_);
}

void import_window::select_file(int index) {
  file_list_->select_index(index);
  // At the top, where the status line never covers it.
  if (QListWidgetItem* item = file_list_->item(index)) file_list_->scrollToItem(item, QAbstractItemView::PositionAtTop);
  platform::refresh_display(file_list_);
}

}  // namespace legacy_import
