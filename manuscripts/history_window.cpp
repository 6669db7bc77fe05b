/*
 * Builds the history window: a read-only grid of the usage log under a blue header row, and a box
 * for the days of log kept, saved with the OK button. On creation it reads the stored days and
 * lists the log only when the database is writable and the days were read; failing either shows
 * the not-connected message. The log is counted once, and its pages are fetched on demand through
 * a shared PagedQuery kept alive by the grid's fetch callback. Saving checks the typed days first,
 * then stores them, and closes the window only on success.
 */
#include "manuscripts/history_window.h"

#include <QLabel>

#include <memory>

#include "common/texts.h"
#include "manuscripts/history_data.h"
#include "manuscripts/manuscript_window.h"
#include "platform/db/database.h"
#include "platform/ui/messages.h"
#include "platform/core/text.h"

namespace manuscripts {

namespace {

constexpr qint32 blue = common::colours::blue;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::optional<int> typed_retention_days(std::string_view text) {
  const QString typed = q(platform::trim_text(text));
  // Seven characters at most keep days below 10 000 000 before the range check, so the int cannot
  // overflow.
  if (typed.isEmpty() || typed.size() > 7) return std::nullopt;
  int days = 0;
  for (QChar c : typed) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c.unicode() - u'0';
    else if (c >= u'０' && c <= u'９') digit = c.unicode() - u'０';  // full-width digits
    // Any other character, a sign included, refuses the whole text.
    if (digit < 0) return std::nullopt;
    days = days * 10 + digit;
  }
  // 0 and 1000000 pass; 1000001 is refused.
  if (days > longest_retention_days) return std::nullopt;
  return days;
}

bool show_usage_log(platform::Connection& connection, platform::Grid& grid, std::function<void()> on_failure) {
  // Shared so that the fetch callback keeps the query open for as long as the grid holds it.
  auto log = std::make_shared<platform::PagedQuery>(connection);
  if (!open_usage_log(*log)) {
    // Only the header row remains.
    grid.set_grid_row_count(1);
    return false;
  }
  auto fetch = [log](int first, int n, std::vector<QStringList>& rows) {
    std::vector<platform::PagedQuery::Row> read;
    // A page that cannot be read returns false before any row is added.
    if (!log->read_rows(first, n, read)) return false;
    for (const auto& row : read) {
      QStringList cells;  // empty for a row deleted meanwhile
      for (const auto& cell : usage_log_cells(row)) cells << q(cell);
      rows.push_back(std::move(cells));
    }
    return true;
  };
  // Data rows start at grid row 1, under the header. The row count is taken once, when the log is
  // opened.
  grid.page_rows(1, static_cast<int>(log->row_count()), fetch, std::move(on_failure));
  return true;
}

history_window::history_window(manuscript_window& main) : main_(main) {
  setObjectName("history_window");
  setWindowTitle("历史记录");
  setFixedSize(537, 370);
  QWidget* area = client();

  background = new QLabel(area);
  platform::set_control_name(background, "标签1");
  background->setGeometry(0, 0, 536, 344);
  log_grid = new platform::Grid(1, 4, area);
  platform::set_control_name(log_grid, "高级表格1");
  log_grid->setAccessibleName("历史记录");
  log_grid->setGeometry(24, 16, 488, 256);
  log_grid->set_grid_editable(false);
  retention_caption = new QLabel("保留记录规则：最近", area);
  platform::set_control_name(retention_caption, "透明标签1");
  retention_caption->setGeometry(56, 288, 128, 32);
  retention_box = new platform::LineEdit(area);
  platform::set_control_name(retention_box, "编辑框1");
  retention_box->setGeometry(192, 292, 40, 24);
  retention_caption->setBuddy(retention_box);
  days_caption = new QLabel("天", area);
  platform::set_control_name(days_caption, "透明标签2");
  days_caption->setGeometry(240, 288, 24, 32);
  ok_button = new platform::Button("确  定", area);
  platform::set_control_name(ok_button, "按钮1");
  ok_button->setGeometry(344, 292, 64, 24);

  // The grid's header and the first listing wait for the created event.
  on_created = [this] { on_history_window_created(); };
  ok_button->on_clicked = [this] { save_log_retention(); };
}

void history_window::on_history_window_created() {
  auto& g = *log_grid;
  g.set_column_width(0, 180);
  g.set_column_width(3, 120);
  // Paints the header row, columns 0 to 3, in blue.
  g.set_region_colour(0, 0, 0, 3, blue);
  g.set_cell(0, 0, "时间");
  g.set_cell(0, 1, "操作者");
  g.set_cell(0, 2, "身份");
  g.set_cell(0, 3, "操作");

  std::optional<std::string> days;
  // The days are read only from a writable database; otherwise days stays empty and the log is not
  // listed.
  if (main_.writable_database()) days = read_log_retention(main_.database().recordset);
  if (days) retention_box->set_text_silently(q(*days));
  auto unreadable = [] { platform::show_message(common::texts::database_not_connected, platform::MB_ERROR, common::texts::notice_title); };
  // show_usage_log runs only when the days were read, so the error is shown once for either
  // failure. A later page failure calls unreadable again through the grid.
  const bool read = days && show_usage_log(main_.database().connection, g, unreadable);
  if (!read) unreadable();
}

void history_window::save_log_retention() {
  const std::string typed = retention_box->text().toStdString();
  const auto days = typed_retention_days(typed);
  if (!days) {
    // The window stays open, with focus back in the box for a correction.
    platform::show_message(retention_refused_message, platform::MB_WARNING, common::texts::notice_title);
    retention_box->setFocus();
    return;
  }
  // Without a writable database nothing is tried, and the save-failed message follows.
  const RetentionStore stored = main_.writable_database()
                                    ? store_log_retention(main_.database().recordset, *days)
                                    : RetentionStore::failed;
  if (stored == RetentionStore::no_journal_parameters) {
    platform::show_message(no_journal_parameters_message, platform::MB_WARNING, common::texts::notice_title);
    return;
  }
  if (stored != RetentionStore::stored) {
    platform::show_message(common::texts::save_failed, platform::MB_ERROR, common::texts::notice_title);
    return;
  }
  // The window closes only once the days are stored.
  platform::destroy_window(this);
}

}  // namespace manuscripts
