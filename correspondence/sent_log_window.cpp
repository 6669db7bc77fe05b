#include "correspondence/sent_log_window.h"

#include <QCloseEvent>

#include "common/usage_log.h"

namespace correspondence {

sent_log_window::sent_log_window(std::string operator_name, QWidget* parent)
    : QWidget(parent), current_operator_(std::move(operator_name)) {
  setObjectName("sent_log_window");
  setWindowTitle("发信记录");
  setGeometry(50, 50, 521, 591);
  load_sent_log();
}

void sent_log_window::load_sent_log() {
  common::open_database(database_, common::mode_read_write);
  common::append_usage_row(database_.recordset, current_operator_, "", common::usage_actions::sent_log);
  database_.recordset.close_recordset();
}

void sent_log_window::close_sent_log() {
  if (closed_) return;
  closed_ = true;
  common::append_usage_row(database_.recordset, current_operator_, "",
                           common::usage_actions::sent_log_end);
  common::close_database(database_);
}

void sent_log_window::closeEvent(QCloseEvent* event) {
  close_sent_log();
  event->accept();
}

}  // namespace correspondence
