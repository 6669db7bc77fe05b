#include "correspondence/sent_log_window.h"

#include <QGroupBox>
#include <QLabel>

#include "common/schema.h"
#include "common/usage_log.h"
#include "platform/ui/messages.h"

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
  // Newest first; letters logged within the same second keep the order they were logged in. The log
  // is counted now and read a page at a time as the grid shows it, the letters' texts never.
  auto log = std::make_shared<platform::PagedQuery>(database_.connection);
  if (!log->open({.table = f::table,
                  .columns = {f::columns[f::mid], f::columns[f::mrq], f::columns[f::recipient],
                              f::columns[f::letter_kind_text], f::columns[f::replier],
                              f::columns[f::reply_method]},
                  .order_column = f::columns[f::mrq],
                  .descending = true})) {
    // A log that cannot be read is not an empty one.
    标签2->hide_busy();
    platform::show_message("数据库没有连接！", platform::MB_ERROR, "提示：");
    return;
  }
  const int n = static_cast<int>(log->row_count());
  if (n < 1) {
    标签2->hide_busy();
    platform::show_message("没有发信记录！", platform::MB_INFORMATION, "提示：");
    return;
  }
  log_ = log;
  auto fetch = [log](int first, int count, std::vector<QStringList>& rows) {
    std::vector<platform::PagedQuery::Row> read;
    if (!log->read_rows(first, count, read)) return false;
    for (const auto& row : read) {
      if (row.empty()) {  // removed by the maintenance meanwhile
        rows.emplace_back();
        continue;
      }
      const auto when = platform::to_date_time(row[1]);
      rows.push_back({when ? q(platform::date_time_text(*when, true)) : QString(), q(row[2]), q(row[3]),
                      q(row[4]), q(row[5]), QStringLiteral("点击查看")});
    }
    return true;
  };
  g->page_rows(1, n, fetch,
               [] { platform::show_message("数据库没有连接！", platform::MB_ERROR, "提示："); });
  g->set_region_colour(0, 5, n, 5, pure_blue);
  标签2->hide_busy();
}

std::optional<long long> sent_log_window::letter_of_row(int row, bool& failed) {
  failed = false;
  // The title row and the empty rows of an empty log hold no letter.
  if (!log_ || row < 1 || row > log_->row_count()) return std::nullopt;
  std::vector<platform::PagedQuery::Row> read;
  if (!log_->read_rows(row - 1, 1, read)) {
    failed = true;
    return std::nullopt;
  }
  if (read.empty() || read[0].empty()) return std::nullopt;
  return std::stoll(read[0][0]);
}

void sent_log_window::show_sent_letter() {
  if (高级表格1->grid_cursor_column() != 5) return;
  bool failed = false;
  const auto mid = letter_of_row(高级表格1->grid_cursor_row(), failed);
  auto& rs = database_.recordset;
  if (failed || (mid && !rs.open_recordset(common::schema::t_fxjl::table, "mid=?", {*mid}))) {
    platform::show_message("数据库没有连接！", platform::MB_ERROR, "提示：");
    return;
  }
  if (!mid) return;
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
