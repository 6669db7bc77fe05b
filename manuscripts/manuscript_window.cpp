#include "manuscripts/manuscript_window.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>

#include "common/backup.h"
#include "common/launch.h"
#include "common/schema.h"
#include "common/texts.h"
#include "common/usage_log.h"
#include "manuscripts/history_window.h"
#include "manuscripts/letter_format_window.h"
#include "manuscripts/registration_data.h"
#include "manuscripts/registration_window.h"
#include "manuscripts/saved_files.h"
#include "platform/ui/busy.h"
#include "platform/db/database.h"
#include "platform/core/dates.h"
#include "platform/ui/messages.h"
#include "platform/core/text.h"
#include "platform/core/program.h"

namespace manuscripts {

namespace {

// Toolbar entries: separators at the even indices, these buttons at 1, 3, ... 23.
struct MainButton {
  const char* caption;
  QStyle::StandardPixmap icon;
};
constexpr MainButton main_buttons[] = {
    {"稿件登记", QStyle::SP_FileDialogNewFolder}, {"送审", QStyle::SP_ArrowForward},
    {"稿件处置", QStyle::SP_DialogApplyButton},   {"稿件摘要", QStyle::SP_FileDialogDetailedView},
    {"查询稿件", QStyle::SP_FileDialogContentsView}, {"待发信件", QStyle::SP_DirOpenIcon},
    {"拟制目录", QStyle::SP_FileDialogListView},  {"定制目录", QStyle::SP_FileDialogInfoView},
    {"稿件统计", QStyle::SP_ComputerIcon},        {"打印作者地址", QStyle::SP_FileIcon},   
    {"使用说明", QStyle::SP_MessageBoxQuestion},  {"退出", QStyle::SP_DialogCloseButton},
};

constexpr int button_registration = 1;
constexpr int button_review = 3;

// Buttons 3 to 21 launch what the menu item of the same row launches.
constexpr std::pair<int, const char*> toolbar_launches[] = {
    {3, "稿件送审"}, {5, "稿件处置"}, {7, "稿件摘要"},  {9, "稿件信息"},      {11, "待发信件"},
    {13, "初拟目录"}, {15, "定制目录"}, {17, "统计"}, {19, "打印作者地址"}, {21, "如何使用"},
};
constexpr int disabled_bit = 4;
constexpr int review_without_experts = 20;  // the disabled bit together with bit 16

}  // namespace

manuscript_window::manuscript_window(std::string operator_name, std::string rights, QWidget* parent)
    : platform::Window(parent),
      current_operator_(std::move(operator_name)),
      current_rights_(std::move(rights)) {
  setObjectName("manuscript_window");
  setWindowTitle("稿件管理");
  setGeometry(50, 50, 662, 496);

  build_menu();
  build_toolbar();
  toolbar_rule = new QLabel(client());
  platform::set_control_name(toolbar_rule, "标签1");
  toolbar_rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  toolbar_rule->setGeometry(0, 38, 570, 2);
  registration_area = new QLabel(client());
  platform::set_control_name(registration_area, "标签2");
  registration_area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  registration_area->setGeometry(6, 44, 644, 364);
  registration_area->lower();
  status_bar = new QStatusBar(this);
  platform::set_control_name(status_bar, "状态条1");
  setStatusBar(status_bar);

  on_created = [this] { on_manuscript_window_created(); };
  on_resized = [this] { on_manuscript_window_resized(); };
  on_moved = [this] { on_manuscript_window_moved(); };
  on_close_requested = [this] { exit_manuscript_program(); };
}

QAction* manuscript_window::add_item(QMenu* menu, const QString& caption, std::function<void()> action) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(caption);
  menu_items_[caption] = a;
  // Items whose work comes with later parts of the program exist and do nothing yet.
  platform::connect_command(a, this, action ? std::move(action) : [] {});
  return a;
}

void manuscript_window::build_menu() {
  QMenuBar* bar = menuBar();
  auto top = [&](const QString& caption) {
    QMenu* m = bar->addMenu(caption);
    menu_items_[caption] = m->menuAction();
    return m;
  };
  auto launching = [&](QMenu* menu, const char* caption) {
    return add_item(menu, caption, [this, caption] { launch_tool(caption); });
  };
  QMenu* file = top(" 建  档 ");
  add_item(file, "稿件登记", [this] { open_registration(); });
  for (const char* item : {"稿件送审", "催审转审", "审回登记", "稿件处置", "稿件摘要"}) launching(file, item);

  QMenu* query = top(" 查  询 ");
  for (const char* item : {"稿件信息", "待发信件", "信件信息", "文章摘要", "期刊目次"}) launching(query, item);
  add_item(query, "历史记录", [this] { show_history_window(); });

  QMenu* layout = top(" 组  版 ");
  for (const char* item : {"初拟目录", "定制目录"}) launching(layout, item);

  QMenu* tools = top(" 工  具 ");
  launching(tools, "统计");
  QMenu* export_menu = tools->addMenu("导出");
  menu_items_["导出"] = export_menu->menuAction();
  launching(export_menu, "网页");
  launching(export_menu, "作者邮件地址");
  launching(tools, "打印作者地址");
  add_item(tools, "设置信件格式", [this] { show_letter_format_window(); });
  add_item(tools, "数据备份", [this] { backup_database(); });
  add_item(tools, "数据恢复", [this] { restore_database(); });

  QMenu* help = top(" 帮  助 ");
  launching(help, "如何使用");
  launching(help, "疑难解答")->setEnabled(false);
  launching(help, "检查更新")->setEnabled(false);
  add_item(help, "关于", [this] { show_about_window(); });
  add_item(help, "退出", [this] { exit_manuscript_program(); });
}

void manuscript_window::build_toolbar() {
  toolbar = new platform::ImageToolbar(client());
  platform::set_control_name(toolbar, "工具条1");
  toolbar->setGeometry(0, 0, 576, 44);
  // Twelve captions under their icons in 576 pixels: small icons, a compact caption font, thin
  // separators and each button as wide as its caption, so that no button ends up behind the
  // toolbar's overflow arrow (Qt would add the width of two blanks to every caption).
  toolbar->setIconSize(QSize(16, 16));
  toolbar->setStyleSheet(
      "QToolBar { spacing: 0px; padding: 0px; border: none; }"
      "QToolButton { padding: 0px; margin: 0px; border: 1px solid transparent; border-radius: 2px; }"
      "QToolButton:hover { border-color: #8fa5c2; background: #e4ecf7; }"
      "QToolButton:pressed { background: #c9d8ec; }"
      "QToolBar::separator { width: 1px; margin: 4px 0px; background: #c0c0c0; }");
  QFont caption_font = font();
  caption_font.setPixelSize(11);
  const QFontMetrics caption_metrics(caption_font);
  toolbar->add_separator_entry();
  for (const MainButton& b : main_buttons) {
    const int i = toolbar->add_button(b.caption, {}, style()->standardIcon(b.icon));
    QWidget* button = toolbar->widgetForAction(toolbar->entry(i));
    button->setFont(caption_font);
    button->setFixedWidth(std::max(caption_metrics.horizontalAdvance(b.caption) + 4, 28));
    toolbar->add_separator_entry();
  }
  toolbar->on_clicked = [this](int index) { dispatch_main_toolbar(index); };
}

bool manuscript_window::writable_database() {
  if (database_.connection.is_connected() && !database_.connection.read_only()) return true;
  common::close_database(database_);
  return common::open_database(database_, common::mode_read_write) && !database_.connection.read_only();
}

QAction* manuscript_window::menu_item(const QString& caption) const {
  auto it = menu_items_.find(caption);
  return it == menu_items_.end() ? nullptr : it->second;
}

void manuscript_window::size_area() {
  registration_area->resize(width() - 17, height() - 122);
}

void manuscript_window::on_manuscript_window_created() {
  size_area();
  // The author code of the first save needs the pinyin converter: made meanwhile, not then.
  platform::prepare_pinyin_in_background();
  const bool opened = common::open_database(database_, common::mode_read_write);
  if (!opened)
    platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
  else
    // Receipts and sheet files of a save that was cut off between its steps.
    recover_saved_files_if_possible(database_.recordset);
  // The start row carries no rights; the end row does.
  common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                       common::usage_actions::manuscript_management);
  // A count that could not be read is no count of 0: a save counts again before it sets a status.
  if (!count_experts() && opened) platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
  apply_restrictions();
}

bool manuscript_window::count_experts() {
  const auto count = read_expert_count(database_.recordset);
  if (count) expert_count_ = count;
  return count.has_value();
}

bool manuscript_window::expert_count_known() { return expert_count_ || count_experts(); }

void manuscript_window::apply_restrictions() {
  if (expert_count() == 0) {
    for (const char* item : {"稿件送审", "催审转审", "审回登记"}) menu_item(item)->setEnabled(false);
    toolbar->set_button_state(button_review, review_without_experts);
  }
  // Putting the backup copy over everyone's data is the administrator's alone.
  if (current_rights_ != common::schema::rights_administrator) menu_item("数据恢复")->setEnabled(false);
  if (current_rights_ == common::schema::rights_administrator ||
      current_rights_ == common::schema::rights_clerk)
    return;
  for (const char* top : {" 建  档 ", " 组  版 "}) {
    QAction* entry = menu_item(top);
    entry->setEnabled(false);
    for (QAction* a : entry->menu()->actions()) a->setEnabled(false);
  }
  for (int button : {13, 15, 1, 3, 5, 7}) toolbar->set_button_state(button, disabled_bit);
}

void manuscript_window::on_manuscript_window_resized() {
  size_area();
  if (platform::window_exists(registration_)) registration_->layout_registration_window();
}

void manuscript_window::on_manuscript_window_moved() {
  if (platform::window_exists(registration_)) registration_->layout_registration_window();
}

void manuscript_window::open_registration() {
  if (platform::window_exists(registration_)) return;
  common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                       common::usage_actions::registration_menu);
  registration_ = new registration_window(*this);
  platform::show_window(registration_, false);
}

void manuscript_window::dispatch_main_toolbar(int index) {
  if (index == button_registration) {
    open_registration();
    return;
  }
  for (const auto& [button, caption] : toolbar_launches)
    if (index == button) {
      launch_tool(caption);
      return;
    }
  // 退出 (23) and any index not named here end the program.
  exit_manuscript_program();
}

void manuscript_window::launch_tool(const QString& menu_caption) {
  // Started from the program folder, not waited for; a program that is missing starts nothing and
  // nothing is shown. The rights go to no program.
  const std::string caption = menu_caption.toStdString();
  std::optional<common::Launch> launch;
  if (const common::ToolLaunch* tool = common::find_tool_launch(caption))
    launch = common::tool_launch(*tool, current_operator_);
  else if (caption == "待发信件")
    launch = common::lettrin_launch(current_operator_, common::LettrinMode::pending_letters);
  else if (caption == "信件信息")
    launch = common::lettrin_launch(current_operator_, common::LettrinMode::sent_log);
  else if (caption == "如何使用")
    launch = common::help_launch(common::help_use_word);
  else if (caption == "疑难解答")
    launch = common::help_launch(common::help_how_word);
  else if (caption == "检查更新")
    launch = common::update_launch();
  // A program that is not installed does nothing when it is launched, as the office knows it.
  if (launch) (void)common::start_launch(*launch);
}

void manuscript_window::show_letter_format_window() {
  platform::show_window(new letter_format_window(*this), true, this);
}

void manuscript_window::show_history_window() {
  platform::show_window(new history_window(*this), true, this);
}

void manuscript_window::backup_database() {
  const bool copied = platform::run_busy([] { return common::backup_database(common::Program::mavrel); });
  platform::show_message(copied ? "数据备份完成！" : "数据备份失败！", platform::MB_INFORMATION, common::texts::notice_title);
}

void manuscript_window::restore_database() {
  // Only a copy that is the office's database is offered, checked once: the copy held open here is
  // what the question names and what is put back.
  std::optional<platform::CheckedDatabaseFile> copy;
  platform::run_busy([&] {
    copy.emplace(common::open_backup_copy(common::Program::mavrel));
    return true;
  });
  if (!copy->sound() || !copy->written()) {
    platform::show_message("数据恢复失败！", platform::MB_INFORMATION, common::texts::notice_title);
    return;
  }
  const QString question =
      "系统数据将恢复至" + QString::fromStdString(platform::date_time_text(*copy->written())) + "确定吗？";
  if (platform::show_message(question, platform::MB_QUESTION, "询问？") != platform::ANSWER_YES) return;
  database_.recordset.close_recordset();
  const bool restored = platform::run_busy([&] { return common::restore_database(*copy); });
  copy.reset();
  if (restored && platform::window_exists(registration_)) {
    // The open sheet follows the restored rows: its queue, its number, its lists.
    platform::BusyCursor busy;
    registration_->settle_after_restore();
  }
  platform::show_message(restored ? "数据恢复成功！" : "数据恢复失败！", platform::MB_INFORMATION, common::texts::notice_title);
}

void manuscript_window::show_about_window() {
  auto* about = new manuscript_about_window();
  platform::show_window(about, true);
}

void manuscript_window::exit_manuscript_program() {
  common::append_usage_row_if_possible(database_.recordset, current_operator_, current_rights_,
                                       common::usage_actions::registration_end);
  common::close_database(database_);
  platform::end_program(0);
}

manuscript_about_window::manuscript_about_window() {
  setObjectName("manuscript_about_window");
  setWindowTitle("关于");
  setFixedSize(403, 309);
  auto* background = new QLabel(client());
  background->setObjectName("背景");
  background->setGeometry(0, 0, 403, 309);
  background->setStyleSheet(
      "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1d3f72, stop:1 #6d9bd1);");
  auto* name = new QLabel("Merovane", client());
  platform::set_control_name(name, "透明标签1");
  name->setAttribute(Qt::WA_TranslucentBackground);
  name->setAlignment(Qt::AlignCenter);
  name->setGeometry(0, 90, 403, 100);
  QFont font("华文彩云");
  font.setPointSize(36);
  name->setFont(font);
  name->setStyleSheet("color: white; background: transparent;");
}

}  // namespace manuscripts
