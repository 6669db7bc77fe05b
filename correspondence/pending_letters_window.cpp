#include "correspondence/pending_letters_window.h"

#include <QCloseEvent>

#include "common/usage_log.h"

namespace correspondence {

pending_letters_window::pending_letters_window(std::string operator_name, QWidget* parent)
    : QWidget(parent), current_operator_(std::move(operator_name)) {
  setObjectName("pending_letters_window");
  setWindowTitle("待处理信件");
  setGeometry(50, 50, 707, 502);
  load_pending_letters();
}

void pending_letters_window::load_pending_letters() {
  common::open_database(database_, common::mode_read_write);
  common::append_usage_row(database_.recordset, current_operator_, "",
                           common::usage_actions::pending_letters);
  database_.recordset.close_recordset();
}

void pending_letters_window::close_pending_letters() {
  if (closed_) return;
  closed_ = true;
  common::append_usage_row(database_.recordset, current_operator_, "",
                           common::usage_actions::pending_letters_end);
  common::close_database(database_);
}

void pending_letters_window::closeEvent(QCloseEvent* event) {
  close_pending_letters();
  event->accept();
}

}  // namespace correspondence
