#include "correspondence/sent_log_window.h"

#include <QGroupBox>
#include <QLabel>

#include "common/texts.h"
#include "common/usage_log.h"
#include "correspondence/sent_log.h"
#include "platform/ui/messages.h"

namespace correspondence {
namespace {
constexpr qint32 pure_blue = common::colours::blue;
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

sent_log_window::sent_log_window(std::string operator_name, QWidget* parent)
    : platform::Window(parent), current_operator_(std::move(operator_name)) {
  setObjectName("sent_log_window");
  setWindowTitle("发信记录");
  setGeometry(50, 50, 521, 591);
  QWidget* c = client();

  auto* background = new QLabel(c);
  platform::set_control_name(background, "标签1");
  background->setGeometry(0, 0, 521, 591);
  auto* log_group = new QGroupBox("发信记录", c);
  platform::set_control_name(log_group, "分组框1");
  log_group->setGeometry(8, 6, 505, 300);
  log_grid_ = new platform::Grid(5, 6, log_group);
  platform::set_control_name(log_grid_, "高级表格1");
  log_grid_->setGeometry(8, 22, 489, 270);
  auto* text_group = new QGroupBox("信件内容", c);
  platform::set_control_name(text_group, "分组框2");
  text_group->setGeometry(8, 312, 505, 250);
  letter_text_ = new platform::MultiLineEdit(text_group);
  platform::set_control_name(letter_text_, "编辑框1");
  letter_text_->setGeometry(8, 22, 489, 220);
  letter_text_->setAccessibleName("信件内容");
  busy_label_ = new platform::BusyLabel("正在查找发信记录……", c);
  platform::set_control_name(busy_label_, "标签2");
  busy_label_->setGeometry(12, 566, 400, 20);
  busy_label_->show();  // visible at design

  on_created = [this] { load_sent_log(); };
  on_close_requested = [this] {
    close_sent_log();
    platform::destroy_window(this);
  };
  log_grid_->on_cursor_moved = [this] { show_sent_letter(); };
}

void sent_log_window::load_sent_log() {
  platform::Grid* g = log_grid_;
  g->set_grid_editable(false);
  const char* titles[] = {"发信日期", "收信人", "信件类别", "回复者", "回复方式", "信件内容"};
  for (int c = 0; c < 6; ++c) g->set_cell(0, c, titles[c]);
  g->set_region_colour(0, 0, 0, 5, pure_blue);
  g->set_column_width(0, 100);
  // The other five share what is left, so every column is in view without scrolling.
  for (int c = 1; c < 6; ++c) g->set_column_width(c, 74);

  if (!common::open_database(database_, common::mode_read_write)) {
    // An unreadable database is not an empty log.
    busy_label_->hide_busy();
    platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
    return;
  }
  common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                       common::usage_actions::sent_log);
  auto& rs = database_.recordset;
  rs.close_recordset();

  // The log is counted now and read a page at a time as the grid shows it.
  auto log = std::make_shared<platform::PagedQuery>(database_.connection);
  if (!open_sent_log(*log)) {
    // A log that cannot be read is not an empty one.
    busy_label_->hide_busy();
    platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
    return;
  }
  const int n = static_cast<int>(log->row_count());
  if (n < 1) {
    busy_label_->hide_busy();
    platform::show_message("没有发信记录！", platform::MB_INFORMATION, common::texts::notice_title);
    return;
  }
  log_ = log;
  auto fetch = [log](int first, int count, std::vector<QStringList>& rows) {
    std::vector<platform::PagedQuery::Row> read;
    if (!log->read_rows(first, count, read)) return false;
    for (const auto& row : read) {
      QStringList cells;  // empty for a row removed by the maintenance meanwhile
      for (const std::string& cell : sent_log_cells(row)) cells << q(cell);
      if (!cells.isEmpty()) cells << QStringLiteral("点击查看");
      rows.push_back(std::move(cells));
    }
    return true;
  };
  g->page_rows(1, n, fetch,
               [] { platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title); });
  g->set_region_colour(0, 5, n, 5, pure_blue);
  busy_label_->hide_busy();
}

void sent_log_window::show_sent_letter() {
  if (log_grid_->grid_cursor_column() != 5) return;
  // The title row and the empty rows of an empty log hold no letter.
  std::optional<long long> mid;
  std::string text;
  if (log_ && (!sent_letter_at(*log_, log_grid_->grid_cursor_row() - 1, mid) ||
               (mid && !read_sent_letter_text(database_.recordset, *mid, text)))) {
    platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title);
    return;
  }
  if (!mid) return;
  // A row removed by the maintenance meanwhile shows as an empty letter.
  letter_text_->set_text(q(text));
}

void sent_log_window::close_sent_log() {
  if (closed_) return;
  closed_ = true;
  if (database_.connection.is_connected())
    common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                         common::usage_actions::sent_log_end);
  common::close_database(database_);
}

}  // namespace correspondence
