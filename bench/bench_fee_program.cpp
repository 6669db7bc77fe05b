// tollux through its real window, on the empty delivered database and on the office of several
// years (80,000 manuscripts and 200,000 fee records in ten): the start, the year choices of the
// query page, the query of every income record and the four kinds of statistics, each against the
// same reads on the raw sqlite3 API (open with the key, the queries, close). Then the peak memory
// of all of it on the office.
#include <QApplication>

#include <map>

#include "bench/office_bench.h"
#include "fees/fee_window.h"
#include "platform/ui/controls.h"
#include "platform/core/dates.h"
#include "platform/ui/grid/grid.h"
#include "platform/core/text.h"

namespace {

using bench::Folder;
using bench::Raw;

// Evaluated once, when the program starts, from the current time.
const int this_year = platform::year_of(platform::current_time());
const std::string last_year = std::to_string(this_year - 1);

// Show and repaint happen inside the call, so a timed start includes the first paint. The caller
// owns the returned window and deletes it.
fees::fee_window* start(const Folder& folder) {
  folder.use();
  auto* w = new fees::fee_window("王主任");
  w->show();
  w->repaint();
  return w;
}

// Looks up a child by object name; returns null when no child of that type has the name.
template <class T>
T* control(QWidget* w, const char* name) {
  return w->findChild<T*>(name);
}

// The year's item of a year combo; added where the empty database gives no year list.
void choose(platform::ComboBox* combo, const std::string& text) {
  // On the empty database the combo has no year list, so find_exact gives -1. The text is then
  // appended and selected at index item_count()-1.
  int i = combo->find_exact(QString::fromStdString(text));
  if (i < 0) {
    combo->add_item(QString::fromStdString(text));
    i = combo->item_count() - 1;
  }
  combo->select_index(i);
}

// The selection handler is called directly after the item is picked.
void choose_year(fees::fee_window* w, const std::string& year) {
  choose(control<platform::ComboBox>(w, "组合框1"), year);
  w->on_query_year_selected();
}

void query_incomes(fees::fee_window* w) {
  w->run_fee_query();
  control<platform::Grid>(w, "高级表格2")->repaint();
}

// Both radio buttons are set, so exactly one of them is checked whatever the earlier state was.
void statistics(fees::fee_window* w, const std::string& year, bool by_submission) {
  choose(control<platform::ComboBox>(w, "组合框4"), year);
  control<platform::RadioButton>(w, "单选框3")->set_checked(by_submission);
  control<platform::RadioButton>(w, "单选框4")->set_checked(!by_submission);
  w->run_fee_statistics();
}

// ---- the same reads on the raw API ----------------------------------------------------------------

void raw_start(const Folder& f) {
  Raw raw(f.database());
  raw.each("INSERT INTO t_syjl (r_sj,r_czz,r_sf,r_cz) VALUES (datetime('now'),'王主任','','进行费用管理')");
  raw.each("SELECT t_dh FROM t_regist WHERE t_id='qkcs'");
  // Walks down from this year and stops at the first earlier year with no manuscript number in the
  // text range [y, y+1). This year never stops the loop, even when it is empty. For example, if
  // only this year and last year have manuscripts, three years are checked. The LIMIT 1 makes each
  // count 0 or 1.
  for (int y = this_year;; --y) {
    const std::string from = std::to_string(y), to = std::to_string(y + 1);
    if (raw.scalar("SELECT count(*) FROM (SELECT 1 FROM t_gjxx WHERE a_bianhao>=? AND a_bianhao<? LIMIT 1)",
                   {from, to}) == 0 &&
        y < this_year)
      break;
  }
  raw.each("SELECT pnm FROM t_jbr ORDER BY pnm");
}

void raw_authors(const Folder& f, const std::string& year) {
  Raw raw(f.database());
  std::vector<std::pair<std::string, std::string>> rows;
  auto keep = [&](sqlite3_stmt* st) { rows.emplace_back(bench::text_of(st, 0), bench::text_of(st, 1)); };
  // An empty year stands for 不限: distinct first authors only. Otherwise, rows whose number falls
  // in the year or whose status lies in the text range 已刊登于year to 已刊登于year+1.
  if (year.empty()) {
    raw.each("SELECT DISTINCT a_diyizuozhe, '' FROM t_gjxx", {}, keep);
  } else {
    const std::string next = std::to_string(std::stoi(year) + 1);
    raw.each("SELECT a_diyizuozhe, a_zhuangtai FROM t_gjxx WHERE (a_bianhao>=? AND a_bianhao<?) OR "
             "(a_zhuangtai>=? AND a_zhuangtai<?)",
             {year, next, "已刊登于" + year, "已刊登于" + next}, keep);
  }
  // A stable sort keeps rows with equal names in the order they were read.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return platform::compare_text(a.first, b.first) < 0; });
}

void raw_query(const Folder& f) {
  Raw raw(f.database());
  raw.scalar("SELECT count(*) FROM t_fyjl WHERE shouzhi='收入'");
  // NOT INDEXED makes the first 128 income rows come from a table scan in rowid order.
  raw.each("SELECT riqi,gjbh,dw,zz,fylb,sl,jbr,bz FROM t_fyjl NOT INDEXED WHERE shouzhi='收入' ORDER BY rowid LIMIT 128");
}

void raw_statistics(const Folder& f, const std::string& year, bool by_submission) {
  Raw raw(f.database());
  std::map<std::string, double> sums;
  auto add = [&](sqlite3_stmt* st) { sums[bench::text_of(st, 0)] += sqlite3_column_double(st, 1); };
  // next stays empty when year is empty, because the two all-years branches do not use it.
  const std::string next = year.empty() ? std::string() : std::to_string(std::stoi(year) + 1);
  // The four branches match the four Kind entries in main: by submission groups by number prefix,
  // by publication joins manuscripts through their status.
  if (by_submission && year.empty())
    raw.each("SELECT substr(gjbh,1,4)||shouzhi, sum(sl) FROM t_fyjl GROUP BY 1", {}, add);
  else if (by_submission)
    raw.each("SELECT shouzhi, sl FROM t_fyjl WHERE gjbh>=? AND gjbh<?", {year, next}, add);
  else if (year.empty())
    raw.each("SELECT g.a_zhuangtai||f.shouzhi, f.sl FROM t_gjxx g JOIN t_fyjl f ON f.gjbh=g.a_bianhao "
             "WHERE g.a_zhuangtai>='已刊登' AND g.a_zhuangtai<'已刊登于~'",
             {}, add);
  else
    raw.each("SELECT g.a_zhuangtai||f.shouzhi, f.sl FROM t_gjxx g JOIN t_fyjl f ON f.gjbh=g.a_bianhao "
             "WHERE g.a_zhuangtai>=? AND g.a_zhuangtai<?",
             {"已刊登于" + year, "已刊登于" + next}, add);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Run run(argc, argv, "tollux");
  const Folder &empty = run.empty, &full = run.full;
  auto raw = [&](const bench::Run::Action& action) { return run.raw(action); };

  // as_fresh_process marks the start as measured the way a newly launched program would be.
  auto m = run.both([](const Folder& f) { delete start(f); }, bench::as_fresh_process);
  run.report.add("start -> fee window", m.first, m.second, raw(raw_start));

  // Two windows stay open across all later steps, one on each folder. on() calls use() on the
  // folder first, then picks that folder's window by comparing the folder's address.
  fees::fee_window* windows[2] = {start(empty), start(full)};
  auto on = [&](const Folder& f) {
    f.use();
    return &f == &empty ? windows[0] : windows[1];
  };
  // The year steps act on the query page, so it is shown once before they run.
  for (auto* w : windows) w->show_query_tab();
  m = run.both([&](const Folder& f) { choose_year(on(f), last_year); });
  run.report.add("query: choose a year (" + last_year + ")", m.first, m.second,
                 raw([](const Folder& f) { raw_authors(f, last_year); }));
  m = run.both([&](const Folder& f) { choose_year(on(f), fees::any_choice); });
  run.report.add("query: choose 不限", m.first, m.second, raw([](const Folder& f) { raw_authors(f, ""); }));
  m = run.both([&](const Folder& f) { query_incomes(on(f)); });
  run.report.add("query: every income record", m.first, m.second, raw(raw_query));

  for (auto* w : windows) w->show_statistics_tab();
  struct Kind {
    const char* name;
    std::string year;
    bool by_submission;
  };
  const Kind kinds[] = {{"statistics by publication, one year", last_year, false},
                        {"statistics by submission, one year", last_year, true},
                        {"statistics by publication, all years", "", false},
                        {"statistics by submission, all years", "", true}};
  for (const Kind& k : kinds) {
    // The window is given fees::any_choice for all years, while the raw reads get an empty year.
    const std::string choice = k.year.empty() ? std::string(fees::any_choice) : k.year;
    // Five runs per statistics kind instead of the default count.
    m = run.both([&](const Folder& f) { statistics(on(f), choice, k.by_submission); }, {}, 5);
    run.report.add(k.name, m.first, m.second,
                   raw([&](const Folder& f) { raw_statistics(f, k.year, k.by_submission); }));
  }
  // The windows are deleted before finish reports the results.
  for (auto* w : windows) delete w;
  run.finish();
  return 0;
}
