/*
 * Builds the office console: a title strip, a list of seven entries with icons, and help and close
 * buttons, all wired to the Hublo object the window shares its state with. Activating an entry
 * closes any open settings child, then either launches another program or records a usage action
 * on the Hublo object and opens a settings or personnel window. Closing, by button or close box,
 * asks first, then ends mavrel, clears the tray icon, writes a usage row, closes the database and
 * removes the share before ending the program. The tray event shows or hides the window, hiding
 * only while a tray icon can bring it back.
 */
#include "console/console_window.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "common/launch.h"
#include "common/schema.h"
#include "common/texts.h"
#include "common/usage_log.h"
#include "console/hublo.h"
#include "console/settings_window.h"
#include "platform/core/files.h"
#include "platform/ui/messages.h"
#include "platform/core/processes.h"

namespace console {

namespace {

// One list row: caption and standard icon. The row's index is what on_console_entry switches on,
// so the order of entries is binding.
struct Entry {
  const char* caption;
  QStyle::StandardPixmap icon;
};
constexpr Entry entries[] = {
    {"稿件管理", QStyle::SP_FileDialogDetailedView}, {"系统管理", QStyle::SP_ComputerIcon},
    {"用户口令", QStyle::SP_DialogApplyButton},      {"专家管理", QStyle::SP_DirHomeIcon},
    {"作者信息", QStyle::SP_FileDialogContentsView}, {"费用管理", QStyle::SP_DriveHDIcon},
    {"网内联络", QStyle::SP_DriveNetIcon},
};

// The icon set on the tray when the window is created.
QIcon program_icon() { return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon); }

constexpr int entry_icon_size = 24;
// The style's icon centred on a canvas of the entries' icon size: some standard icons exist only
// smaller, and the list puts each caption after its icon's own width, so the captions would not
// line up.
QIcon entry_icon(QStyle::StandardPixmap which) {
  // The transparent fill keeps the unused margin invisible. Example: a 16-pixel icon is drawn at
  // ((24-16)/2, (24-16)/2) = (4, 4).
  QPixmap canvas(entry_icon_size, entry_icon_size);
  canvas.fill(Qt::transparent);
  const QPixmap picture = QApplication::style()->standardIcon(which).pixmap(entry_icon_size, entry_icon_size);
  QPainter painter(&canvas);
  painter.drawPixmap((entry_icon_size - picture.width()) / 2, (entry_icon_size - picture.height()) / 2, picture);
  painter.end();
  return QIcon(canvas);
}

}  // namespace

console_window::console_window(Hublo& program, QWidget* parent)
    : platform::Window(parent), program_(program) {
  // Registers this window on the shared program object before anything else runs.
  program_.console = this;
  setObjectName("console_window");
  setWindowTitle("Vorlen期刊社办公系统");
  setGeometry(20, 20, 169, 358);
  QWidget* c = client();

  title_label_ = new QLabel("Vorlen期刊社", c);
  platform::set_control_name(title_label_, "标签2");
  title_label_->setGeometry(0, 0, 169, 40);
  title_label_->setAlignment(Qt::AlignCenter);
  title_label_->setStyleSheet("background-color: #1f4e8c; color: white; font-weight: bold;");

  entry_list_ = new platform::ReportList(c);
  platform::set_control_name(entry_list_, "超级列表框1");
  entry_list_->setAccessibleName("功能");
  entry_list_->set_columns({"功能"});
  entry_list_->setHeaderHidden(true);
  entry_list_->setIconSize(QSize(entry_icon_size, entry_icon_size));
  entry_list_->setGeometry(4, 44, 161, 250);
  for (const Entry& e : entries)
    entry_list_->add_row({QString::fromUtf8(e.caption)}, entry_icon(e.icon));

  help_button_ = new platform::Button({}, c);
  platform::set_control_name(help_button_, "图形按钮2");
  help_button_->setAccessibleName("帮助");
  help_button_->setToolTip("帮助");
  help_button_->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  help_button_->setIconSize(QSize(entry_icon_size, entry_icon_size));
  help_button_->setFlat(true);
  help_button_->setGeometry(24, 300, 48, 32);
  close_system_button_ = new platform::Button({}, c);
  platform::set_control_name(close_system_button_, "图形按钮1");
  close_system_button_->setAccessibleName("关闭系统");
  close_system_button_->setToolTip("关闭系统");
  close_system_button_->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
  close_system_button_->setIconSize(QSize(entry_icon_size, entry_icon_size));
  close_system_button_->setFlat(true);
  close_system_button_->setGeometry(97, 300, 48, 32);

  bottom_strip_ = new QLabel(c);
  platform::set_control_name(bottom_strip_, "标签1");
  bottom_strip_->setGeometry(0, 338, 169, 20);
  bottom_strip_->setStyleSheet("background-color: #1f4e8c;");

  // The handlers are attached last, once every control they touch exists.
  entry_list_->on_activated = [this] { on_console_entry(); };
  help_button_->on_clicked = [this] { run_usage_guide(); };
  close_system_button_->on_clicked = [this] { close_system(); };
  on_tray = [this](int kind) { on_console_tray_event(kind); };
  on_created = [this] { on_console_created(); };
  // The window's own close box closes the system the same way as its close button.
  on_close_requested = [this] { close_system(); };
}

void console_window::on_console_created() {
  if (platform::tray_available()) platform::set_tray_icon(this, program_icon(), "Merovane");
  // Starts with no open child; on_console_entry treats a positive count as a child to close.
  program_.open_child = 0;
  // Stored with a trailing "/", so later paths can be appended to it directly.
  program_.program_folder = platform::program_folder() + "/";
}

void console_window::on_console_entry() {
  const int entry = entry_list_->selected_row();
  // Nothing is selected, so there is nothing to do.
  if (entry < 0) return;
  // Only the settings window is destroyed here, and only when program_.settings is set; the count
  // is reset either way.
  if (program_.open_child > 0) {
    if (program_.settings) platform::destroy_window(program_.settings);
    program_.open_child = 0;
  }
  auto open_settings = [this] {
    auto* settings = new settings_window(program_);
    platform::show_window(settings, false, this);
  };
  // append_usage_row takes no arguments, so the mode and action are set on program_ first; the
  // personnel window opens only when a handler for it is installed.
  auto open_personnel = [this](PersonMode mode, const char* action) {
    program_.person_mode = mode;
    program_.usage_action = action;
    program_.append_usage_row();
    if (program_.show_personnel_window) program_.show_personnel_window(program_, this);
  };
  // A program that is not installed does nothing when it is launched, as the office knows it.
  switch (entry) {
    // The launch result is ignored; a failed launch leaves the console as it was.
    case 0:
      (void)common::start_launch(
          common::manuscript_launch(program_.current_operator, program_.current_rights));
      break;
    case 1:
      // Only this entry checks rights; a non-administrator gets the notice and no usage row is
      // written.
      if (program_.current_rights != common::schema::rights_administrator) {
        platform::show_message("您没有该项授权！", platform::MB_INFORMATION, common::texts::notice_title);
        return;
      }
      program_.person_mode = PersonMode::all_settings;
      program_.usage_action = common::usage_actions::system_settings;
      program_.append_usage_row();
      open_settings();
      break;
    // The row is written before the mode is set, but both are done before the settings window
    // opens and reads them.
    case 2:
      program_.usage_action = common::usage_actions::change_password;
      program_.append_usage_row();
      program_.person_mode = PersonMode::password_only;
      open_settings();
      break;
    case 3: open_personnel(PersonMode::experts, common::usage_actions::manage_experts); break;
    case 4: open_personnel(PersonMode::authors, common::usage_actions::query_authors); break;
    // The fee and contact launches carry the operator only, without rights.
    case 5: (void)common::start_launch(common::fee_launch(program_.current_operator)); break;
    case 6: (void)common::start_launch(common::contact_launch(program_.current_operator)); break;
    default: break;
  }
}

// Without the guide installed the entry does nothing, as any launch of a missing program.
void console_window::run_usage_guide() { (void)common::start_launch(common::guide_launch()); }

// Runs for both the close button and the window's close box.
void console_window::close_system() {
  // The question comes first: No leaves mavrel, the icon and the connection as they were.
  if (platform::show_message("关闭系统将中断所有用户连接，请确保无客户端在使用！", platform::MB_QUESTION,
                             common::texts::notice_title) != platform::ANSWER_YES)
    return;
  // Only this program folder's mavrel, asked to end normally before it is killed.
  platform::terminate_process(common::programs::mavrel, 3000, platform::program_folder());
  // Clearing the tray icon with an empty icon and tip.
  platform::set_tray_icon(this, QIcon(), {});
  // Written before the database is closed, while the connection is still there to take the row.
  program_.append_usage_row();
  common::close_database(program_.database);
  // The share is removed only after the database connection is closed.
  remove_share();
  program_.end_program(0);
}

// Only kind 1 toggles visibility; every kind brings the window to the front.
void console_window::on_console_tray_event(int kind) {
  if (kind == 1) {
    // Hidden only while the tray icon is there to bring it back.
    if (isVisible()) {
      // Without a tray the window stays visible, since nothing could show it again.
      if (platform::tray_available()) hide();
    } else {
      show();
    }
  }
  platform::bring_to_front(this);
}

}  // namespace console
