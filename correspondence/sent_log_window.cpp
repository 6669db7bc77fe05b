#include "correspondence/sent_log_window.h"

#include <QGroupBox>
#include <QLabel>

#include "common/schema.h"
#include "common/usage_log.h"
#include "platform/messages.h"

namespace correspondence {
namespace {
constexpr qint32 pure_blue = 0xFF0000;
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
  高级表格1 = new platform::Grid(5, 6, log_group);
  platform::set_control_name(高级表格1, "高级表格1");
  高级表格1->setGeometry(8, 22, 489, 270);
  auto* text_group = new QGroupBox("信件内容", c);
  platform::set_control_name(text_group, "分组框2");
  text_group->setGeometry(8, 312, 505, 250);
  编辑框1 = new platform::MultiLineEdit(text_group);
  platform::set_control_name(编辑框1, "编辑框1");
  编辑框1->setGeometry(8, 22, 489, 220);
  编辑框1->setAccessibleName("信件内容");
  标签2 = new platform::BusyLabel("正在查找发信记录……", c);
  platform::set_control_name(标签2, "标签2");
  标签2->setGeometry(12, 566, 400, 20);
  标签2->show();  // visible at design
  列表框1 = new platform::WorkList(this, "列表框1");

  on_created = [this] { load_sent_log(); };
  on_close_requested = [this] {
    close_sent_log();
    platform::destroy_window(this);
  };
  高级表格1->on_cursor_moved = [this] { show_sent_letter(); };
}

void sent_log_window::load_sent_log() {
  platform::Grid* g = 高级表格1;
  g->set_grid_editable(false);
  const char* titles[] = {"发信日期", "收信人", "信件类别", "回复者", "回复方式", "信件内容"};
  for (int c = 0; c < 6; ++c) g->set_cell(0, c, titles[c]);
  g->set_region_colour(0, 0, 0, 5, pure_blue);
  g->set_column_width(0, 100);
  // The other five share what is left, so every column is in view without scrolling.
  for (int c = 1; c < 6; ++c) g->set_column_width(c, 74);

  if (!common::open_database(database_, common::mode_read_write)) {
    // An unreadable database is not an empty log.
    标签2->hide_busy();
    platform::show_message("数据库没有连接！", platform::MB_ERROR, "提示：");
    return;
  }
  common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                       common::usage_actions::sent_log);
  auto& rs = database_.recordset;
  rs.close_recordset();

  namespace f = common::schema::t_fxjl;
  // Letters logged within the same second keep the order they were logged in.
  if (!rs.open_table_ordered(f::table, "mrq desc, mid desc")) {
    // A log that cannot be read is not an empty one.
    标签2->hide_busy();
    platform::show_message("数据库没有连接！", platform::MB_ERROR, "提示：");
    return;
  }
  const int n = rs.record_count();
  if (n < 1) {
    标签2->hide_busy();
    platform::show_message("没有发信记录！", platform::MB_INFORMATION, "提示：");
    return;
  }
  g->set_grid_row_count(n + 1);
  g->set_region_colour(0, 5, n, 5, pure_blue);
  for (int i = 1; i <= n; ++i) {
    列表框1->list_add_item(q(rs.read_field(f::mid)));
    const auto when = rs.read_date_field(f::mrq);
    g->set_cell(i, 0, when ? q(platform::date_time_text(*when, true)) : QString());
    g->set_cell(i, 1, q(rs.read_field(f::recipient)));
    g->set_cell(i, 2, q(rs.read_field(f::letter_kind_text)));
    g->set_cell(i, 3, q(rs.read_field(f::replier)));
    g->set_cell(i, 4, q(rs.read_field(f::reply_method)));
    g->set_cell(i, 5, "点击查看");
    rs.next_record();
  }
  rs.close_recordset();
  标签2->hide_busy();
}

void sent_log_window::show_sent_letter() {
  if (高级表格1->grid_cursor_column() != 5) return;
  const int item = 高级表格1->grid_cursor_row() - 1;
  // The title row and the empty rows of an empty log hold no letter.
  if (item < 0 || item >= 列表框1->list_item_count()) return;
  const long long mid = 列表框1->list_item_text(item).toLongLong();
  auto& rs = database_.recordset;
  if (!rs.open_recordset(common::schema::t_fxjl::table, "mid=?", {mid})) {
    platform::show_message("数据库没有连接！", platform::MB_ERROR, "提示：");
    return;
  }
  // A row removed by the maintenance meanwhile shows as an empty letter.
  const std::string text = rs.record_count() > 0 ? rs.read_field(common::schema::t_fxjl::letter_text) : std::string();
  rs.close_recordset();
  编辑框1->set_text(q(text));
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
