#include "manuscripts/history_window.h"

#include <QLabel>

#include <memory>

#include "common/schema.h"
#include "manuscripts/manuscript_window.h"
#include "platform/db/database.h"
#include "platform/ui/messages.h"
#include "platform/core/text.h"

namespace manuscripts {

namespace {

constexpr qint32 blue = 0xFF0000;  // BGR

QString q(const std::string& s) { return QString::fromStdString(s); }

// "YYYY-MM-DD HH:MM:SS", digits where digits belong.
bool in_stored_form(std::string_view t) {
  constexpr std::string_view form = "0000-00-00 00:00:00";
  if (t.size() != form.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (form[i] == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != form[i]) return false;
  return true;
}

}  // namespace

std::optional<int> typed_retention_days(std::string_view text) {
  const QString typed = q(platform::trim_text(text));
  if (typed.isEmpty() || typed.size() > 7) return std::nullopt;
  int days = 0;
  for (QChar c : typed) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c.unicode() - u'0';
    else if (c >= u'０' && c <= u'９') digit = c.unicode() - u'０';  // full-width digits
    if (digit < 0) return std::nullopt;
    days = days * 10 + digit;
  }
  if (days > longest_retention_days) return std::nullopt;
  return days;
}

bool show_usage_log(platform::Connection& connection, platform::Grid& grid, std::function<void()> on_failure) {
  namespace syjl = common::schema::t_syjl;
  auto log = std::make_shared<platform::PagedQuery>(connection);
  // Rows of one second keep the order in which they were appended (the rowid after the time).
  if (!log->open({.table = syjl::table,
                  .columns = {syjl::columns[syjl::r_sj], syjl::columns[syjl::r_czz],
                              syjl::columns[syjl::r_sf], syjl::columns[syjl::r_cz]},
                  .order_column = syjl::columns[syjl::r_sj]})) {
    grid.set_grid_row_count(1);
    return false;
  }
  auto fetch = [log](int first, int n, std::vector<QStringList>& rows) {
    std::vector<platform::PagedQuery::Row> read;
    if (!log->read_rows(first, n, read)) return false;
    for (const auto& row : read) {
      if (row.empty()) {  // deleted meanwhile
        rows.emplace_back();
        continue;
      }
      // The stored form of a date-time is already the one shown; anything else is read as a date.
      std::string when = row[0];
      if (!in_stored_form(when)) {
        const auto date = platform::to_date_time(when);
        when = date ? platform::date_time_text(*date) : std::string();
      }
      rows.push_back({q(when), q(row[1]), q(row[2]), q(row[3])});
    }
    return true;
  };
  grid.page_rows(1, static_cast<int>(log->row_count()), fetch, std::move(on_failure));
  return true;
}

history_window::history_window(manuscript_window& main) : main_(main) {
  setObjectName("history_window");
  setWindowTitle("历史记录");
  setFixedSize(537, 370);
  QWidget* area = client();

  标签1 = new QLabel(area);
  platform::set_control_name(标签1, "标签1");
  标签1->setGeometry(0, 0, 536, 344);
  高级表格1 = new platform::Grid(1, 4, area);
  platform::set_control_name(高级表格1, "高级表格1");
  高级表格1->setAccessibleName("历史记录");
  高级表格1->setGeometry(24, 16, 488, 256);
  高级表格1->set_grid_editable(false);
  透明标签1 = new QLabel("保留记录规则：最近", area);
  platform::set_control_name(透明标签1, "透明标签1");
  透明标签1->setGeometry(56, 288, 128, 32);
  编辑框1 = new platform::LineEdit(area);
  platform::set_control_name(编辑框1, "编辑框1");
  编辑框1->setGeometry(192, 292, 40, 24);
  透明标签1->setBuddy(编辑框1);
  透明标签2 = new QLabel("天", area);
  platform::set_control_name(透明标签2, "透明标签2");
  透明标签2->setGeometry(240, 288, 24, 32);
  按钮1 = new platform::Button("确  定", area);
  platform::set_control_name(按钮1, "按钮1");
  按钮1->setGeometry(344, 292, 64, 24);

  on_created = [this] { on_history_window_created(); };
  按钮1->on_clicked = [this] { save_log_retention(); };
}

void history_window::on_history_window_created() {
  auto& g = *高级表格1;
  g.set_column_width(0, 180);
  g.set_column_width(3, 120);
  g.set_region_colour(0, 0, 0, 3, blue);
  g.set_cell(0, 0, "时间");
  g.set_cell(0, 1, "操作者");
  g.set_cell(0, 2, "身份");
  g.set_cell(0, 3, "操作");

  auto& rs = main_.database().recordset;
  namespace regist = common::schema::t_regist;
  bool read = main_.writable_database() &&
              rs.open_recordset(regist::table, "t_id=?", {regist::journal_parameter_row});
  if (read) 编辑框1->set_text_silently(q(rs.read_field(regist::t_sn)));
  rs.close_recordset();
  auto unreadable = [] { platform::show_message("数据库没有连接！", platform::MB_ERROR, "提示："); };
  read = read && show_usage_log(main_.database().connection, g, unreadable);
  if (!read) unreadable();
}

void history_window::save_log_retention() {
  const std::string typed = 编辑框1->text().toStdString();
  const auto days = typed_retention_days(typed);
  if (!days) {
    platform::show_message(retention_refused_message, platform::MB_WARNING, "提示：");
    编辑框1->setFocus();
    return;
  }
  auto& rs = main_.database().recordset;
  namespace regist = common::schema::t_regist;
  if (!main_.writable_database() ||
      !rs.open_recordset(regist::table, "t_id=?", {regist::journal_parameter_row})) {
    platform::show_message("数据保存失败！", platform::MB_ERROR, "提示：");
    return;
  }
  if (rs.record_count() < 1) {
    rs.close_recordset();
    platform::show_message(no_journal_parameters_message, platform::MB_WARNING, "提示：");
    return;
  }
  // Stored as a plain number, whatever digits it was typed in.
  const bool stored = rs.write_field(regist::t_sn, std::to_string(*days)) && rs.update_record();
  rs.close_recordset();
  if (!stored) {
    platform::show_message("数据保存失败！", platform::MB_ERROR, "提示：");
    return;
  }
  platform::destroy_window(this);
}

}  // namespace manuscripts
