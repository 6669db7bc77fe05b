#include "manuscripts/manuscript_window.h"

#include <QCloseEvent>

#include "common/usage_log.h"
#include "platform/program.h"

namespace manuscripts {

manuscript_window::manuscript_window(std::string operator_name, std::string rights, QWidget* parent)
    : QWidget(parent), current_operator_(std::move(operator_name)), current_rights_(std::move(rights)) {
  setObjectName("manuscript_window");
  setWindowTitle("稿件管理");
  setGeometry(50, 50, 662, 496);
  on_manuscript_window_created();
}

void manuscript_window::on_manuscript_window_created() {
  common::open_database(database_, common::mode_read_write);
  // The start row carries no rights; the end row does.
  common::append_usage_row(database_.recordset, current_operator_, "",
                           common::usage_actions::manuscript_management);
  database_.recordset.close_recordset();
}

void manuscript_window::exit_manuscript_program() {
  common::append_usage_row(database_.recordset, current_operator_, current_rights_,
                           common::usage_actions::registration_end);
  common::close_database(database_);
  platform::end_program(0);
}

void manuscript_window::closeEvent(QCloseEvent* event) {
  event->accept();
  exit_manuscript_program();
}

}  // namespace manuscripts
