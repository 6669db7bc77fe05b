// hublo through its real windows, on the empty delivered database and on the office of several
// years (500,000 usage rows and 80,000 manuscripts in ten): the steps of a login after the password
// check (the last operator's file, the pruning of the usage log, the usage row, the console shown;
// the password hash aside), the author list of 作者信息, and the two honest long tasks of the
// maintenance (the backup, the clean-up of manuscripts older than five years), each against the
// same work on the raw sqlite3 API. Then the peak memory of all of it on the office.
#include <QApplication>
#include <QListWidget>

#include <optional>

#include "bench/office_bench.h"
#include "common/backup.h"
#include "common/usage_log.h"
#include "console/console_window.h"
#include "console/hublo.h"
#include "console/maintenance.h"
#include "console/office_data.h"
#include "console/personnel_window.h"
#include "platform/ui/controls.h"
#include "platform/core/dates.h"

namespace {

using bench::Folder;
using bench::Raw;

void close_windows() {
  for (QWidget* w : QApplication::topLevelWidgets()) platform::destroy_window(w);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows a window of the console as the operator opens it, painted; then closes every window and
// the program's database.
void show_then_close(QWidget* window, console::Hublo& program) {
  platform::show_window(window, false);
  window->repaint();
  close_windows();
  common::close_database(program.database);
}

// log_in after the password check.
void login_to_console(const Folder& f) {
  f.use();
  console::Hublo program;
  program.current_operator = bench::office_administrator;
  program.current_rights = "管理员";
  if (!common::open_database(program.database, common::mode_read_write)) std::exit(2);
  if (!console::write_last_operator(program.current_operator)) std::exit(5);
  auto& rs = program.database.recordset;
  if (!console::prune_usage_log(rs, platform::current_time())) std::exit(3);
  if (!common::append_usage_row(rs, program.current_operator, "", common::usage_actions::login)) std::exit(4);
  show_then_close(new console::console_window(program), program);
}

void raw_login(const Folder& f) {
  Raw raw(f.database());
  raw.each("SELECT t_sn FROM t_regist WHERE t_id='qkcs'");
  raw.each("DELETE FROM t_syjl WHERE r_sj<?", {"1990-01-01"});
  raw.each("INSERT INTO t_syjl (r_sj,r_czz,r_sf,r_cz) VALUES (datetime('now'),'王主任','','登陆系统')");
}

// 作者信息 on a console whose database is open: in the program the login opens it and the console
// keeps it open until it closes (the personnel window opens it only when it is not connected), so
// opening it, and deriving its key, are no part of opening the window. Each run gets a fresh
// program with its database opened in the untimed step before it.
std::optional<console::Hublo> console_program;

void open_console(const Folder& f) {
  if (console_program) common::close_database(console_program->database);
  f.use();
  console_program.emplace();
  console_program->person_mode = console::PersonMode::authors;
  if (!common::open_database(console_program->database, common::mode_read_write)) std::exit(2);
}

// The window counts as open once the first names of its list are placed (the list lays out its
// items in batches while events are processed) and painted.
void authors(const Folder&) {
  auto* window = new console::personnel_window(*console_program);
  platform::show_window(window, false);
  const auto* list = window->findChild<QListWidget*>("对象列表");
  while (list->count() > 0 && !list->visualItemRect(list->item(0)).isValid()) QCoreApplication::processEvents();
  window->repaint();
  close_windows();
}

// The same read on a connection already open: each pair once with its lowest id, from the index
// that holds the pairs.
void raw_authors(Raw& raw) {
  std::vector<std::tuple<long long, std::string, std::string>> rows;
  raw.each("SELECT min(a_id), a_lianxiren, a_danwei2 FROM t_gjxx GROUP BY a_lianxiren, a_danwei2", {},
           [&](sqlite3_stmt* st) {
             rows.emplace_back(sqlite3_column_int64(st, 0), bench::text_of(st, 1), bench::text_of(st, 2));
           });
}

}  // namespace

int main(int argc, char** argv) {
  bench::Run run(argc, argv, "hublo");
  const std::string& office = run.office();
  auto& report = run.report;
  auto both = [&](const bench::Run::Action& action, int n = bench::Run::kRuns) { return run.both(action, {}, n); };
  auto raw = [&](const bench::Run::Action& action, int n = bench::Run::kRuns) { return run.raw(action, n); };

  auto m = run.both(login_to_console, bench::as_fresh_process);
  report.add("login -> console (password hash aside)", m.first, m.second, raw(raw_login));
  m = run.both(authors, open_console);
  common::close_database(console_program->database);
  console_program.reset();
  {
    Raw held(run.full.database());
    held.scalar("SELECT count(*) FROM sqlite_master");  // the key derived before the timing
    report.add("作者信息 (the author list)", m.first, m.second, raw([&](const Folder&) { raw_authors(held); }));
  }

  m = both([](const Folder& f) {
    f.use();
    if (!common::backup_database(common::Program::hublo)) std::exit(4);
  }, 3);
  const double raw_backup = raw([](const Folder& f) {
    Raw from(f.database());
    const std::string path = f.path() + "/backup/raw.mdb";
    std::filesystem::remove(path);
    sqlite3* to = nullptr;
    const std::string key = platform::setting(platform::settings::database_key);
    sqlite3_open_v2(path.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_key(to, key.data(), static_cast<int>(key.size()));
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from.handle(), "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_close(to);
  }, 3);
  report.add("数据库备份 (backup)", m.first, m.second, raw_backup, false);

  // The clean-up deletes: each run on a fresh copy of the database.
  auto cleanup = [&](const std::string& database) {
    const Folder copy(database);
    return bench::median_ms(1, [&] {
      copy.use();
      common::DatabasePair pair(common::Program::hublo);
      if (!common::open_database(pair, common::mode_read_write) ||
          !console::delete_old_manuscript_records(pair, platform::current_time()))
        std::exit(5);
      common::close_database(pair);
    });
  };
  const double cleanup_empty = cleanup(OFFICE_DELIVERED_DB), cleanup_full = cleanup(office);
  const Folder raw_copy(office);
  const double cleanup_raw = bench::time_ms([&] {
    Raw r(raw_copy.database());
    const std::string last = platform::date_time_text(
        platform::add_to_date(platform::current_time(), platform::DateUnit::Years, -5), true);
    r.each("BEGIN IMMEDIATE");
    r.each("DELETE FROM t_fxjl WHERE mrq<date(?, '+1 day')", {last});
    r.each("DELETE FROM t_fyjl WHERE riqi<date(?, '+1 day')", {last});
    r.each("DELETE FROM t_gjxx WHERE a_riqi<date(?, '+1 day')", {last});
    r.each("DELETE FROM t_kqlmlb WHERE substr(kqbh,1,4)<=?", {last.substr(0, 4)});
    r.each("DELETE FROM t_sgjl WHERE t_songshenriqi<date(?, '+1 day')", {last});
    r.each("COMMIT");
  });
  report.add("删除5年前稿件相关记录 (clean-up)", cleanup_empty, cleanup_full, cleanup_raw, false);

  // The first login after an update on a file of the earlier version: the later indexes are made.
  const Folder earlier(office);
  {
    Raw r(earlier.database());
    for (const auto& index : common::later_indexes) r.each("DROP INDEX " + std::string(index.name));
  }
  const double indexes = bench::time_ms([&] {
    earlier.use();
    common::DatabasePair pair(common::Program::hublo);
    if (!common::open_database(pair, common::mode_read_write) || !common::complete_indexes(pair)) std::exit(6);
    common::close_database(pair);
  });
  report.add("first login after the update: indexes made", 0, indexes, 0, false);

  run.finish();
  return 0;
}
