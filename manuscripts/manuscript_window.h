#pragma once
#include <QPointer>
#include <QString>
#include <map>
#include <optional>
#include <string>

#include "common/database.h"
#include "manuscripts/registration_window.h"
#include "platform/ui/controls.h"

class QLabel;
class QMenu;
class QStatusBar;

namespace manuscripts {

// The manuscript program's main window. It holds the program's one database pair, open for reading
// and writing from its creation until the program ends, and the program-wide state the other
// windows read: the operator, the rights and the count of experts.
class manuscript_window : public platform::Window {
  Q_OBJECT
 public:
  manuscript_window(std::string operator_name, std::string rights, QWidget* parent = nullptr);

  common::DatabasePair& database() { return database_; }
  // The shared pair open for reading and writing, opened again if it is not (the database could
  // not be opened at start, or was left read only); false when it cannot be.
  [[nodiscard]] bool writable_database();
  const std::string& current_operator() const { return current_operator_; }
  const std::string& current_rights() const { return current_rights_; }
  // The experts counted when the window was created; 0 when they could not be counted.
  int expert_count() const { return expert_count_.value_or(0); }
  // Whether the experts have been counted, counting them now if the count at creation failed.
  [[nodiscard]] bool expert_count_known();

  // Controls (object names as the window's definition names them).
  platform::ImageToolbar* toolbar;  // 工具条1
  QLabel* toolbar_rule;             // 标签1: the line under the toolbar
  QLabel* registration_area;        // 标签2: the area the registration window is laid over
  QStatusBar* status_bar;           // 状态条1

  // A menu item by its caption (" 建  档 " and the other top entries by theirs); nullptr if none.
  QAction* menu_item(const QString& caption) const;

  // The menu item and toolbar button 稿件登记.
  void open_registration();
  registration_window* registration() const { return registration_; }
  void dispatch_main_toolbar(int index);
  // Starts the program of a menu item (by its caption) as that item and its toolbar button do.
  void launch_tool(const QString& menu_caption);
  void show_about_window();
  void show_letter_format_window();
  void show_history_window();
  // 数据备份 and 数据恢复.
  void backup_database();
  void restore_database();
  // Writes the closing usage row, closes the database and ends the program at once.
  [[noreturn]] void exit_manuscript_program();

 private:
  void build_menu();
  void build_toolbar();
  void on_manuscript_window_created();
  void on_manuscript_window_resized();
  void on_manuscript_window_moved();
  void size_area();
  void apply_restrictions();
  [[nodiscard]] bool count_experts();
  QAction* add_item(QMenu* menu, const QString& caption, std::function<void()> action = {});

  std::string current_operator_;
  std::string current_rights_;
  // Nothing while the experts could not be counted (the database could not be read).
  std::optional<int> expert_count_;
  common::DatabasePair database_{common::Program::mavrel};
  std::map<QString, QAction*> menu_items_;
  QPointer<registration_window> registration_;
};

// "关于": the product name on a background, no events.
class manuscript_about_window : public platform::Window {
  Q_OBJECT
 public:
  manuscript_about_window();
};

}  // namespace manuscripts
