#include "fees/fee_window.h"

#include <QCloseEvent>

#include "common/usage_log.h"

namespace fees {

fee_window::fee_window(std::string operator_name, QWidget* parent)
    : QWidget(parent), current_operator_(std::move(operator_name)) {
  setObjectName("fee_window");
  setWindowTitle("费用管理");
  setGeometry(50, 50, 785, 555);
  on_fee_window_created();
}

void fee_window::on_fee_window_created() {
  if (common::open_database(database_, common::mode_read_write))
    common::append_usage_row(database_.recordset, current_operator_, "",
                             common::usage_actions::fee_management);
  common::close_database(database_);
}

void fee_window::on_fee_window_closing() {
  if (common::open_database(database_, common::mode_read_write))
    common::append_usage_row(database_.recordset, current_operator_, "",
                             common::usage_actions::fee_management_end);
  common::close_database(database_);
}

void fee_window::closeEvent(QCloseEvent* event) {
  on_fee_window_closing();
  event->accept();
}

}  // namespace fees
