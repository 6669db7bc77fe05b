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

const char* const kTitle = "提示：";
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
  分组框1 = place<QGroupBox>("分组框1", c, {18, 16, 334, 160}, QStringLiteral("旧版安装位置"));
  驱动器框1 = place<platform::DriveBox>("驱动器框1", 分组框1, {20, 28, 128, 20});
  驱动器框1->setAccessibleName("驱动器");
  // Taller than the drawn box of old, down to the frame's lower edge: the tree sits under a path
  // line that takes the first 24 pixels.
  目录框1 = place<platform::DirectoryBox>("目录框1", 分组框1, {21, 48, 289, 104});
  目录框1->setAccessibleName("文件夹");
  驱动器框1->select_drive_of(目录框1->path());
  按钮1 = place<platform::Button>("按钮1", c, {147, 188, 80, 32}, QStringLiteral("确  定"));

  驱动器框1->on_drive_changed = [this] { follow_drive(); };
  目录框1->on_path_changed = [this] { 驱动器框1->select_drive_of(目录框1->path()); };
  按钮1->on_clicked = [this] { confirm_old_folder(); };
  on_close_requested = [this] { quit_on_folder_close(); };
}

// A drive whose folder is not there leaves the folder box on the folder it shows.
void old_folder_window::follow_drive() { (void)目录框1->set_path(驱动器框1->selected_path()); }

void old_folder_window::confirm_old_folder() {
  // A folder typed but not entered is the one meant; one that is not there keeps the window open.
  if (!目录框1->commit_typed_path()) return;
  chosen_ = 目录框1->path().toStdString();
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
  标签1 = place<QLabel>("标签1", c, {0, 0, 424, 296});
  标签1->setAccessibleName("背景");
  分组框2 = place<QGroupBox>("分组框2", c, {22, 24, 376, 208}, QStringLiteral(" 任务 "));
  列表框1 = place<platform::ListBox>("列表框1", 分组框2, {23, 30, 329, 152});
  列表框1->setAccessibleName("数据文件");
  // A long old folder gives long paths: the middle of a path gives way, so its file name shows.
  列表框1->setTextElideMode(Qt::ElideMiddle);
  列表框1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  列表框1->setUniformItemSizes(true);
  // The status line and the bar lie over the file list while a run goes on.
  标签2 = place<platform::BusyLabel>("标签2", 分组框2, {92, 64, 192, 32}, QString());
  标签2->setAccessibleName("状态");
  标签2->setAutoFillBackground(true);
  标签2->setFrameShape(QFrame::StyledPanel);
  进度条1 = place<platform::ProgressBar>("进度条1", 分组框2, {60, 112, 256, 24});
  进度条1->setAccessibleName("进度");
  进度条1->hide();
  按钮1 = place<platform::Button>("按钮1", c, {173, 246, 74, 32}, QStringLiteral("开  始"));

  按钮1->on_clicked = [this] { run_import(); };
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
      platform::show_message("数据库没有连接！", platform::MB_ERROR, kTitle);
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
    标签2->show_busy();
  else
    标签2->hide_busy();
}

void import_window::set_caption(const std::string& caption, bool per_row) {
  if (per_row) {
    row_caption_ = caption;
    paint_rows_when_due();
    return;
  }
  row_caption_.clear();
  标签2->setText(QString::fromStdString(caption));
  platform::refresh_display(标签2);
}

void import_window::show_bar(bool visible) {
  if (visible) sync_bar();
  进度条1->setVisible(visible);
  if (visible) 进度条1->raise();
  platform::refresh_display(分组框2);
}

void import_window::set_bar_maximum(std::int64_t maximum) {
  bar_shift_ = 0;
  while ((maximum >> bar_shift_) > INT_MAX) ++bar_shift_;
  进度条1->set_maximum(int(maximum >> bar_shift_));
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
    标签2->setText(QString::fromStdString(row_caption_));
    row_caption_.clear();
    changed += 标签2->geometry();
  }
  sync_bar();
  const int maximum = 进度条1->maximum_value();
  const int pixels = maximum > 0 ? int(std::int64_t(进度条1->position()) * 进度条1->width() / maximum) : 0;
  if (pixels != bar_pixels_) {
    bar_pixels_ = pixels;
    changed += 进度条1->geometry();
  }
  if (!changed.isEmpty()) 分组框2->repaint(changed);
}

void import_window::sync_bar() {
  进度条1->set_position(int(std::min<std::int64_t>(bar_position_ >> bar_shift_, INT_MAX)));
}

void import_window::list_files(const std::vector<std::string>& paths) {
  列表框1->list_clear();
  for (const std::string& p : paths) 列表框1->list_add_item(QString::fromStdString(p));
  platform::refresh_display(列表框1);
}

void import_window::select_file(int index) {
  列表框1->select_index(index);
  // At the top, where the status line never covers it.
  if (QListWidgetItem* item = 列表框1->item(index)) 列表框1->scrollToItem(item, QAbstractItemView::PositionAtTop);
  platform::refresh_display(列表框1);
}

}  // namespace legacy_import
