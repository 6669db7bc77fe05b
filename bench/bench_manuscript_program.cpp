// mavrel through its real windows, on the empty delivered database and on the office of several
// years (500,000 usage rows and 80,000 manuscripts in ten): the usage-log history opened and scrolled
// to its newest row, the first save of a registration after the program starts (each in a process
// of its own, as the first save of a day is) and a later save, and the two honest long tasks of the
// tools menu (数据备份, 数据恢复), each against the same work on the raw sqlite3 API. Then the peak
// memory of the windows' actions on the office.
#include <sys/wait.h>

#include <QApplication>

#include <thread>

#include "bench/office_bench.h"
#include "common/backup.h"
#include "manuscripts/history_window.h"
#include "manuscripts/manuscript_window.h"
#include "manuscripts/registration_window.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"

namespace {

using bench::Folder;
using bench::Raw;

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

manuscripts::history_window* open_history(manuscripts::manuscript_window& main) {
  auto* w = new manuscripts::history_window(main);
  platform::show_window(w, false);
  w->repaint();
  return w;
}

void close_window(QWidget* w) {
  platform::destroy_window(w);
  settle();
}

void save_sheet(manuscripts::registration_window& reg, int i) {
  reg.toolbar->click(1);  // 新建
  auto& sheet = *reg.sheet;
  sheet.set_cell(0, 7, "综述");
  sheet.set_cell(1, 1, "一篇稿件的题目 " + QString::number(i));
  sheet.set_cell(2, 1, "欧阳明华");
  sheet.set_cell(5, 5, "ouyang@example.cn");
  reg.toolbar->click(3);  // 保存
}

// The first save after mavrel starts, in a process of its own: the main window, a clerk's half
// minute of typing shortened to a second, the save. Milliseconds of the save.
double first_save(const Folder& f) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    bench::answer_every_message();
    bench::as_fresh_process(f);  // a forked process keeps its parent's keys
    f.use();
    manuscripts::manuscript_window main("王主任", "管理员");
    platform::show_window(&main, false);
    main.open_registration();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double ms = bench::time_ms([&] { save_sheet(*main.registration(), 0); });
    if (::write(pipe_ends[1], &ms, sizeof ms) != sizeof ms) std::_Exit(1);
    std::_Exit(0);
  }
  ::close(pipe_ends[1]);
  double ms = -1;
  if (::read(pipe_ends[0], &ms, sizeof ms) != sizeof ms) ms = -1;
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return ms;
}

void raw_history(const Folder& f) {
  Raw raw(f.database());
  raw.scalar("SELECT count(*) FROM t_syjl");
  raw.each("SELECT r_sj,r_czz,r_sf,r_cz FROM t_syjl ORDER BY r_sj, r_id LIMIT 128");
}

}  // namespace

int main(int argc, char** argv) {
  // Each first save in a process of its own, forked before this one has an application.
  std::vector<double> first_empty, first_full;
  bench::Run run(argc, argv, "mavrel", [&](const Folder& empty, const Folder& full) {
    for (int i = 0; i < 3; ++i) {
      first_empty.push_back(first_save(empty));
      first_full.push_back(first_save(full));
    }
    std::sort(first_empty.begin(), first_empty.end());
    std::sort(first_full.begin(), first_full.end());
  });
  const Folder &empty = run.empty, &full = run.full;
  auto raw = [&](const std::function<void()>& action) { return bench::median_ms(bench::Run::kRuns, action); };
  empty.use();
  auto main_empty = std::make_unique<manuscripts::manuscript_window>("王主任", "管理员");
  platform::show_window(main_empty.get(), false);
  full.use();
  auto main_full = std::make_unique<manuscripts::manuscript_window>("王主任", "管理员");
  platform::show_window(main_full.get(), false);
  auto main_of = [&](const Folder& f) -> manuscripts::manuscript_window& {
    f.use();
    return &f == &empty ? *main_empty : *main_full;
  };

  auto m = run.both([&](const Folder& f) { close_window(open_history(main_of(f))); });
  run.report.add("历史记录 opened", m.first, m.second, raw([&] { raw_history(full); }));

  manuscripts::history_window* history = nullptr;
  m = run.both([&](const Folder&) { bench::show_end(*history->log_grid); },
               [&](const Folder& f) {
                 if (history) close_window(history);
                 history = open_history(main_of(f));
               });
  if (history) close_window(history);
  Raw r(full.database());
  run.report.add("历史记录 dragged to the newest row", m.first, m.second,
                 raw([&] { r.each("SELECT r_sj,r_czz,r_sf,r_cz FROM t_syjl ORDER BY r_sj DESC, r_id DESC LIMIT 128"); }));

  run.report.add("first save after mavrel starts", first_empty[1], first_full[1], 0);
  int sheet = 1;
  m = run.both([&](const Folder& f) {
    auto& main = main_of(f);
    if (!main.registration()) main.open_registration();
    save_sheet(*main.registration(), sheet++);
  });
  run.report.add("a later save", m.first, m.second, 0);

  m = run.both([&](const Folder& f) { main_of(f).backup_database(); }, {}, 3);
  run.report.add("数据备份 (backup)", m.first, m.second, 0, false);
  m = run.both([&](const Folder& f) { main_of(f).restore_database(); }, {}, 3);
  run.report.add("数据恢复 (restore)", m.first, m.second, 0, false);
  main_empty.reset();
  main_full.reset();
  run.finish();
  return 0;
}
